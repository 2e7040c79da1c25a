#pragma once

#include <string>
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

// Lists a host folder (without "." and ".."), named and in host-name order: 0 or an errno.
int ReadFolderView(const std::string& hostFolder, std::vector<TDosEntry>& entries);

// Names entries whose Host is set. Priority, so that a real 8.3 name is never displaced by a
// generated one: names that are already upper-case 8.3 keep themselves; then 8.3 names in
// other cases take their upper-case form when it is free; then long names get NAME~N.EXT and
// names DOS cannot hold get their alias, N counting up from 1 in host-name order.
void NameFolderEntries(std::vector<TDosEntry>& entries);

// The entry a DOS name stands for, or -1: the long name exactly, then ignoring case, then the
// short name ignoring case.
int FindFolderEntry(const std::vector<TDosEntry>& entries, const std::string& dosName);

}  // namespace host
