/*
 * Serves folder searches from a snapshot: Collect resolves the mask's folder, matches names,
 * filters by attributes and leaves the entries in a TSearch, which both find-first calls start
 * from. WriteDta and WriteFindData then lay out one entry per call in the program's memory. A
 * short search has its position in the program's own block and its entries in a map here, joined
 * by the number in that block. A long search has both here, under its handle. The maps and the DTA
 * address are globals that last between calls until ResetDosFind.
 */
#include "host/dos/dos_find.h"

#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/cpu/memory.h"
#include "host/dos/dos_call.h"
#include "host/dos/dos_errors.h"
#include "host/dos/dos_folder_cache.h"
#include "host/dos/dos_names.h"
#include "host/dos/dos_paths.h"
#include "host/dos/dos_times.h"

namespace host {
namespace {

constexpr size_t kShortSearchesKept = 64;
constexpr size_t kLongSearchesOpen = 32;
constexpr uint16_t kFirstLongHandle = 0x100;
// WriteDta puts these bytes in its block and ServeFindNext demands them, so a number and index are
// not taken from unrelated memory.
constexpr uint8_t kDtaMagic[2] = {'H', 'S'};

struct TFound {
  std::string Long, Short;
  uint8_t Attributes = 0;
  uint64_t Size = 0;
  struct stat Info = {};
};

struct TSearch {
  int Drive = 0;
  std::vector<TFound> Matches;
  // Used by long searches alone; a short search reads its index from the DTA.
  size_t Next = 0;
};

uint32_t Dta = Physical(0x0050, 0x0000);
std::map<uint32_t, TSearch> ShortSearches;
// Counts upward, so the first key in ShortSearches belongs to the oldest search, the one dropped
// when the map is full.
uint32_t NextShortId = 1;
std::map<uint16_t, TSearch> LongSearches;

// Gives 10h for a folder, 20h for a file its owner may write and 21h for one he may not.
uint8_t AttributesOf(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return 0x10;
  return uint8_t(0x20 | ((info.st_mode & S_IWUSR) == 0 ? 0x01 : 0));
}

// An entry of Folder (Entry, a host name, or nullptr for "." and ".."). A link is described by
// what it leads to, unless that is missing or outside the drive's folder: then by itself.
TFound Describe(const TDosPath& folder, const std::string& hostPath, const std::string* entry,
                const std::string& longName, const std::string& shortName) {
  TFound f;
  f.Long = longName;
  f.Short = shortName;
  if (lstat(hostPath.c_str(), &f.Info) == 0 && S_ISLNK(f.Info.st_mode)) {
    std::vector<std::string> names = folder.Names;
    if (entry) names.push_back(*entry);
    struct stat target;
    // The target goes into its own variable, so a failed stat leaves the link's own status in
    // Info.
    if (StaysBeneath(folder.Drive, names) && stat(hostPath.c_str(), &target) == 0) f.Info = target;
  }
  f.Attributes = AttributesOf(f.Info);
  f.Size = S_ISDIR(f.Info.st_mode) || f.Info.st_size < 0 ? 0 : uint64_t(f.Info.st_size);
  return f;
}

// The matching entries of the folder a mask path names: 0, or a DOS error.
uint16_t Collect(const std::string& maskPath, uint16_t allowed, uint16_t required, bool longNames, TSearch& search) {
  TDosPath folder;
  std::string mask;
  if (const uint16_t error = ResolveDosFolder(maskPath, folder, mask); error != 0) return error;
  if (mask.empty()) return dePathNotFound;
  // A long search accepts either name, so LONGFI~1.TXT also finds the long-named file; a short
  // search looks at the short name alone.
  const auto named = [&](const std::string& longName, const std::string& shortName) {
    return longNames ? MatchLongMask(mask, longName) || MatchLongMask(mask, shortName)
                     : MatchShortMask(mask, shortName);
  };
  // Names first: only the entries they match need their status read.
  std::vector<TFound> all;
  // No names means the drive's root, which has neither "." nor ".."; it also keeps pop_back off an
  // empty list.
  if (!folder.Names.empty()) {
    if (named(".", ".")) all.push_back(Describe(folder, folder.Host, nullptr, ".", "."));
    std::vector<std::string> parent = folder.Names;
    parent.pop_back();
    if (named("..", "..")) all.push_back(Describe(folder, HostPathOf(folder.Drive, parent), nullptr, "..", ".."));
  }
  int error;
  TFolderView* view = FolderView(folder.Host, error);
  if (!view) return DosErrorFromErrno(error, TDosOp::Other);
  for (const TDosEntry& e : view->Entries()) {
    if (named(e.Long, e.Short))
      all.push_back(Describe(folder, folder.Host + (folder.Host == "/" ? "" : "/") + e.Host, &e.Host, e.Long, e.Short));
  }
  search.Drive = folder.Drive;
  // With allowed 0, a folder gives 10h & 16h = 10h and is dropped. Read-only and archive lie
  // outside 16h, so they hide nothing.
  for (TFound& f : all) {
    // Hidden, system and folder entries come only when the mask allows them.
    if (f.Attributes & 0x16 & ~allowed) continue;
    // All required bits must be there: with 10h required, a plain file's 20h & 10h is 0 and it is
    // dropped.
    if ((f.Attributes & required) != required) continue;
    search.Matches.push_back(std::move(f));
  }
  return 0;
}

// Stores byte by byte, low byte first, because the blocks have dwords at odd offsets such as 3 and
// 7.
void StoreWord(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void StoreDword(uint8_t* p, uint32_t v) {
  StoreWord(p, uint16_t(v));
  StoreWord(p + 2, uint16_t(v >> 16));
}
uint32_t LoadDword(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Writes entry index but stores index + 1, the one ServeFindNext is to return: the block for entry
// 0 holds 1.
bool WriteDta(uint32_t id, const TSearch& search, size_t index) {
  uint8_t dta[kDtaSize] = {};
  const TFound& f = search.Matches[index];
  dta[0] = uint8_t(search.Drive + 1);
  dta[1] = kDtaMagic[0];
  dta[2] = kDtaMagic[1];
  StoreDword(dta + 3, id);
  StoreDword(dta + 7, uint32_t(index + 1));
  dta[0x15] = f.Attributes;
  StoreDword(dta + 0x16, DosDateTimeOf(f.Info.st_mtim.tv_sec));
  // Larger sizes are capped, so a 5 GiB file shows FFFFFFFEh instead of its low 32 bits.
  StoreDword(dta + 0x1A, f.Size > 0xFFFFFFFEull ? 0xFFFFFFFEu : uint32_t(f.Size));
  // The field has 13 bytes (43 - 1Eh); copying at most 12 leaves a zero from the cleared block to
  // end the name.
  std::memcpy(dta + 0x1E, f.Short.data(), f.Short.size() < 12 ? f.Short.size() : 12);
  return WriteDosBytes(Dta, dta, sizeof dta);
}

void StoreTime(uint8_t* p, const struct timespec& t, bool dosTimes) {
  if (dosTimes) {
    StoreDword(p, DosDateTimeOf(t.tv_sec));
    StoreDword(p + 4, 0);
  } else {
    const uint64_t ft = FileTimeOf(t);
    StoreDword(p, uint32_t(ft));
    StoreDword(p + 4, uint32_t(ft >> 32));
  }
}

bool WriteFindData(uint32_t address, const TFound& f, bool dosTimes) {
  uint8_t data[kFindDataSize] = {};
  StoreDword(data, f.Attributes);
  // Linux keeps no creation time to hand out; the write time stands in for it.
  StoreTime(data + 0x04, f.Info.st_mtim, dosTimes);
  StoreTime(data + 0x0C, f.Info.st_atim, dosTimes);
  StoreTime(data + 0x14, f.Info.st_mtim, dosTimes);
  StoreDword(data + 0x1C, uint32_t(f.Size >> 32));  // the high dword first, as DOS has it
  StoreDword(data + 0x20, uint32_t(f.Size));
  // The field runs from 2Ch to 130h, 260 bytes, so a cut at 259 keeps the ending zero.
  std::memcpy(data + 0x2C, f.Long.data(), f.Long.size() < 259 ? f.Long.size() : 259);
  // The short name is left empty when the long name is that name already.
  if (f.Short != f.Long) std::memcpy(data + 0x130, f.Short.data(), f.Short.size() < 13 ? f.Short.size() : 13);
  return WriteDosBytes(address, data, sizeof data);
}

}  // namespace

void ResetDosFind() {
  Dta = Physical(0x0050, 0x0000);
  ShortSearches.clear();
  NextShortId = 1;
  LongSearches.clear();
}

void ServeSetDta(TRmRegs& regs) {
  Dta = Physical(regs.DS, regs.DX());
  DosSucceed(regs);
}

void ServeFindFirst(TRmRegs& regs) {
  std::string mask;
  if (!ReadDosText(Physical(regs.DS, regs.DX()), kDosMaxPath - 1, mask)) return DosFail(regs, dePathNotFound);
  TSearch search;
  if (const uint16_t error = Collect(mask, regs.CL(), 0, false, search); error != 0) return DosFail(regs, error);
  if (search.Matches.empty()) return DosFail(regs, deNoMoreFiles);
  const uint32_t id = NextShortId++;
  if (!WriteDta(id, search, 0)) return DosFail(regs, deGeneralFailure);
  // A single match is not stored: the next call finds no such number and answers deNoMoreFiles, as
  // at any search's end.
  if (search.Matches.size() > 1) {
    if (ShortSearches.size() >= kShortSearchesKept) ShortSearches.erase(ShortSearches.begin());
    ShortSearches[id] = std::move(search);
  }
  DosSucceed(regs);
}

void ServeFindNext(TRmRegs& regs) {
  uint8_t head[11];
  if (!ReadDosBytes(Dta, head, sizeof head) || head[1] != kDtaMagic[0] || head[2] != kDtaMagic[1])
    return DosFail(regs, deNoMoreFiles);
  const uint32_t id = LoadDword(head + 3), index = LoadDword(head + 7);
  const auto it = ShortSearches.find(id);
  // The index comes from the program's memory, so it is checked against the list before use. The
  // number is unknown once the search was dropped or finished.
  if (it == ShortSearches.end() || index >= it->second.Matches.size()) return DosFail(regs, deNoMoreFiles);
  if (!WriteDta(id, it->second, index)) return DosFail(regs, deGeneralFailure);
  if (index + 1 == it->second.Matches.size()) ShortSearches.erase(it);
  DosSucceed(regs);
}

void ServeFindFirstLong(TRmRegs& regs) {
  std::string mask;
  if (!ReadDosText(Physical(regs.DS, regs.DX()), kDosMaxPath - 1, mask)) return DosFail(regs, dePathNotFound);
  if (LongSearches.size() >= kLongSearchesOpen) return DosFail(regs, deTooManyFiles);
  TSearch search;
  // CL holds the attributes allowed and CH those required: CX = 1010h lists folders only.
  if (const uint16_t error = Collect(mask, regs.CL(), regs.CH(), true, search); error != 0) return DosFail(regs, error);
  if (search.Matches.empty()) return DosFail(regs, deFileNotFound);
  if (!WriteFindData(Physical(regs.ES, regs.DI()), search.Matches[0], regs.SI() == 1))
    return DosFail(regs, deGeneralFailure);
  // Takes the lowest free handle. With at most 31 others open here, the loop stops by 11Fh.
  uint16_t handle = kFirstLongHandle;
  while (LongSearches.count(handle)) ++handle;
  search.Next = 1;
  LongSearches[handle] = std::move(search);
  regs.SetAX(handle);
  regs.SetCX(0);  // no character of the names had to be replaced
  DosSucceed(regs);
}

void ServeFindNextLong(TRmRegs& regs) {
  const auto it = LongSearches.find(regs.BX());
  if (it == LongSearches.end()) return DosFail(regs, deInvalidHandle);
  TSearch& search = it->second;
  // Reaching the end leaves the search open; its handle counts against the limit until
  // ServeFindCloseLong.
  if (search.Next >= search.Matches.size()) return DosFail(regs, deNoMoreFiles);
  if (!WriteFindData(Physical(regs.ES, regs.DI()), search.Matches[search.Next], regs.SI() == 1))
    return DosFail(regs, deGeneralFailure);
  // Moves on only after a successful write, so a failed call can be repeated without losing an
  // entry.
  ++search.Next;
  regs.SetCX(0);
  DosSucceed(regs);
}

void ServeFindCloseLong(TRmRegs& regs) {
  if (LongSearches.erase(regs.BX()) == 0) return DosFail(regs, deInvalidHandle);
  DosSucceed(regs);
}

}  // namespace host
