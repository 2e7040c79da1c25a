#include "host/dos/dos_folder.h"

#include <algorithm>

#include "host/dos/dos_names.h"

namespace host {
namespace {

uint64_t FoldedHash(const std::string& dos) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (char c : dos) hash = (hash ^ FoldDosChar(uint8_t(c))) * 1099511628211ull;
  return hash;
}

}  // namespace

void NameFolderEntries(std::vector<TDosEntry>& entries, std::unordered_map<std::string, uint32_t>& taken) {
  const auto byHost = [](const TDosEntry& a, const TDosEntry& b) { return a.Host < b.Host; };
  if (!std::is_sorted(entries.begin(), entries.end(), byHost)) std::sort(entries.begin(), entries.end(), byHost);
  taken.clear();
  taken.reserve(entries.size());
  std::vector<bool> named(entries.size(), false), held(entries.size(), false);
  for (size_t i = 0; i < entries.size(); ++i) {
    TDosEntry& e = entries[i];
    e.Short.clear();
    held[i] = HostNameToDos(e.Host, e.Long);
    if (!held[i]) e.Long.clear();
    if (held[i] && IsShortName(e.Long) && FoldDosName(e.Long) == e.Long) {
      e.Short = e.Long;
      taken.emplace(e.Short, uint32_t(i));
      named[i] = true;
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    TDosEntry& e = entries[i];
    if (named[i] || !held[i] || !IsShortName(e.Long)) continue;
    const std::string upper = FoldDosName(e.Long);
    if (taken.emplace(upper, uint32_t(i)).second) {
      e.Short = upper;
      named[i] = true;
    }
  }
  // The ~N names of one name follow from its ~1 name alone (the tail only ever cuts the same
  // six characters shorter), and names only become taken: so each ~1 name's count goes on
  // where the last one of its kind stopped, and N is still the lowest free one.
  std::unordered_map<std::string, uint32_t> nextTail;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (named[i]) continue;
    TDosEntry& e = entries[i];
    const TShortStem stem = held[i] ? ShortStemOf(e.Long) : AliasStemOf(e.Host);
    const std::string first = WithTail(stem, 1);
    uint32_t& n = nextTail.try_emplace(first, 1).first->second;
    for (;; ++n) {
      std::string candidate = n == 1 ? first : WithTail(stem, n);
      if (taken.emplace(FoldDosName(candidate), uint32_t(i)).second) {
        e.Short = std::move(candidate);
        ++n;
        break;
      }
    }
    if (!held[i]) e.Long = e.Short;
  }
}

void TFolderView::Assign(const std::vector<std::string>& hosts) {
  Items.clear();
  Free.clear();
  ByHost.clear();
  ByFolded.clear();
  Sorted.clear();
  Added.clear();
  Removed = false;
  ByHost.reserve(hosts.size());
  ByFolded.reserve(hosts.size());
  Added.reserve(hosts.size());
  for (const std::string& h : hosts) Add(h);
  Named = false;
}

void TFolderView::Add(const std::string& host) {
  if (host.empty() || ByHost.count(host)) return;
  std::string dos;
  const bool held = HostNameToDos(host, dos);
  uint32_t i;
  if (Free.empty()) {
    i = uint32_t(Items.size());
    Items.push_back({host, held});
  } else {
    i = Free.back();
    Free.pop_back();
    Items[i] = {host, held};
  }
  ByHost.emplace(Items[i].Host, i);
  if (held) ByFolded.emplace(FoldedHash(dos), i);
  Added.push_back(host);
  Named = false;
}

void TFolderView::Remove(const std::string& host) {
  const auto it = ByHost.find(host);
  if (it == ByHost.end()) return;
  const uint32_t i = it->second;
  ByHost.erase(it);
  std::string dos;
  if (Items[i].Held && HostNameToDos(Items[i].Host, dos)) {
    const auto [from, to] = ByFolded.equal_range(FoldedHash(dos));
    for (auto f = from; f != to; ++f) {
      if (f->second == i) {
        ByFolded.erase(f);
        break;
      }
    }
  }
  Items[i] = {};
  Free.push_back(i);
  Removed = true;
  Named = false;
}

void TFolderView::Name() {
  if (Named) return;
  std::sort(Added.begin(), Added.end());
  Added.erase(std::unique(Added.begin(), Added.end()), Added.end());
  // Without a removal every name added since is still there.
  const auto live = [this](const std::string& host) { return !Removed || ByHost.count(host) != 0; };
  std::vector<TDosEntry> merged;
  merged.reserve(ByHost.size());
  size_t a = 0;
  for (TDosEntry& e : Sorted) {
    for (; a < Added.size() && Added[a] < e.Host; ++a) {
      if (live(Added[a])) merged.push_back({std::move(Added[a]), {}, {}});
    }
    if (a < Added.size() && Added[a] == e.Host) ++a;  // removed and made again
    if (live(e.Host)) merged.push_back(std::move(e));
  }
  for (; a < Added.size(); ++a) {
    if (live(Added[a])) merged.push_back({std::move(Added[a]), {}, {}});
  }
  Sorted = std::move(merged);
  Added.clear();
  Removed = false;
  NameFolderEntries(Sorted, ByShort);
  Named = true;
}

const std::string* TFolderView::Find(const std::string& dosName) {
  // A held long name is the host name it came from, so the exact one is found by that.
  if (const auto it = ByHost.find(DosNameToHost(dosName)); it != ByHost.end() && Items[it->second].Held)
    return &Items[it->second].Host;
  const std::string* first = nullptr;
  const auto [from, to] = ByFolded.equal_range(FoldedHash(dosName));
  for (auto it = from; it != to; ++it) {
    const std::string& host = Items[it->second].Host;
    std::string dos;
    if (HostNameToDos(host, dos) && EqualDosNames(dos, dosName) && (!first || host < *first)) first = &host;
  }
  if (first) return first;
  // Every 8.3 name without '~' is the upper-case form of its entry's own long name, which the
  // folded lookup has tried; only generated names (aliases as well) need the folder named.
  if (dosName.find('~') == std::string::npos || !IsShortName(dosName)) return nullptr;
  Name();
  const auto it = ByShort.find(FoldDosName(dosName));
  return it == ByShort.end() ? nullptr : &Sorted[it->second].Host;
}

const TDosEntry* TFolderView::EntryOf(const std::string& host) {
  Name();
  const auto it = std::lower_bound(Sorted.begin(), Sorted.end(), host,
                                   [](const TDosEntry& e, const std::string& h) { return e.Host < h; });
  return it != Sorted.end() && it->Host == host ? &*it : nullptr;
}

const std::vector<TDosEntry>& TFolderView::Entries() {
  Name();
  return Sorted;
}

}  // namespace host
