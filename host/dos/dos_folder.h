#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace host {

// A host folder as DOS sees it: each entry with its long and its 8.3 name. Names are given
// per folder and depend only on what the folder holds, so they are the same in every call
// and every run while it holds the same names.
struct TDosEntry {
  std::string Host;   // the name in the host folder
  std::string Long;   // the DOS long name (code page 866); the alias when DOS cannot hold Host
  std::string Short;  // the 8.3 name, unique in the folder
};

// Names entries whose Host is set, and sorts them in host-name order. Priority, so that a real
// 8.3 name is never displaced by a generated one: names that are already upper-case 8.3 keep
// themselves; then 8.3 names in other cases take their upper-case form when it is free; then
// long names get NAME~N.EXT and names DOS cannot hold get their alias, N counting up from 1 in
// host-name order. Taken comes back with the index of each 8.3 name, folded.
void NameFolderEntries(std::vector<TDosEntry>& entries, std::unordered_map<std::string, uint32_t>& taken);

// The names of one folder, changed name by name as the folder changes. Lookups of long names
// and of 8.3 names that hold no '~' need only each entry's own long name; the 8.3 names of the
// whole folder are given in one pass when first asked for after a change.
class TFolderView {
 public:
  void Assign(const std::vector<std::string>& hosts);
  void Add(const std::string& host);
  void Remove(const std::string& host);

  // The host name a DOS name stands for, or nullptr: the long name exactly, then ignoring
  // case, then the 8.3 name ignoring case; among equals the first in host-name order.
  const std::string* Find(const std::string& dosName);
  // Whether the folder holds the host name.
  bool Has(const std::string& host) const { return ByHost.count(host) != 0; }
  // The entry of a host name, or nullptr.
  const TDosEntry* EntryOf(const std::string& host);
  // Every entry, named, in host-name order.
  const std::vector<TDosEntry>& Entries();

 private:
  struct TItem {
    std::string Host;  // "" for a free place
    bool Held = false;
  };
  void Name();

  std::deque<TItem> Items;  // a deque, so that the views of its names stay put
  std::vector<uint32_t> Free;
  std::unordered_map<std::string_view, uint32_t> ByHost;
  std::unordered_multimap<uint64_t, uint32_t> ByFolded;  // held names by a hash of the folded long name
  // Sorted is in host-name order as of the last naming; names added since wait in Added and a
  // removal is noted, so that the next naming merges them in rather than sorting everything.
  std::vector<TDosEntry> Sorted;
  std::vector<std::string> Added;
  bool Removed = false;
  bool Named = false;
  std::unordered_map<std::string, uint32_t> ByShort;  // folded 8.3 name -> index in Sorted, when Named
};

}  // namespace host
