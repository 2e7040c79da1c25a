#include "host/dos/dos_folder.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "host/dos/dos_names.h"

namespace host {

int ReadFolderView(const std::string& hostFolder, std::vector<TDosEntry>& entries) {
  entries.clear();
  DIR* dir = opendir(hostFolder.c_str());
  if (!dir) return errno;
  errno = 0;
  while (const dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) entries.push_back({e->d_name, {}, {}});
    errno = 0;
  }
  const int error = errno;
  closedir(dir);
  if (error != 0) return entries.clear(), error;
  NameFolderEntries(entries);
  return 0;
}

void NameFolderEntries(std::vector<TDosEntry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const TDosEntry& a, const TDosEntry& b) { return a.Host < b.Host; });
  std::set<std::string> taken;  // short names, folded
  std::vector<bool> named(entries.size(), false), held(entries.size(), false);
  for (size_t i = 0; i < entries.size(); ++i) {
    TDosEntry& e = entries[i];
    e.Short.clear();
    held[i] = HostNameToDos(e.Host, e.Long);
    if (!held[i]) e.Long.clear();
    if (held[i] && IsShortName(e.Long) && FoldDosName(e.Long) == e.Long) {
      e.Short = e.Long;
      taken.insert(e.Short);
      named[i] = true;
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    TDosEntry& e = entries[i];
    if (named[i] || !held[i] || !IsShortName(e.Long)) continue;
    const std::string upper = FoldDosName(e.Long);
    if (taken.insert(upper).second) {
      e.Short = upper;
      named[i] = true;
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (named[i]) continue;
    TDosEntry& e = entries[i];
    for (uint32_t n = 1;; ++n) {
      const std::string candidate = held[i] ? MakeShortName(e.Long, n) : MakeAliasName(e.Host, n);
      if (taken.insert(FoldDosName(candidate)).second) {
        e.Short = candidate;
        break;
      }
    }
    if (!held[i]) e.Long = e.Short;
  }
}

int FindFolderEntry(const std::vector<TDosEntry>& entries, const std::string& dosName) {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].Long == dosName) return int(i);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (EqualDosNames(entries[i].Long, dosName)) return int(i);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (EqualDosNames(entries[i].Short, dosName)) return int(i);
  }
  return -1;
}

}  // namespace host
