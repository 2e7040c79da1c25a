// fsprobe's commands on an NTFS volume: listings through the folder-index cursor, file data
// and attribute values through ReadAttrByName, and the label from $Volume.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "disk/disk.h"
#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_boot.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_index.h"
#include "fs/ntfs/ntfs_raw.h"
#include "fs/ntfs/ntfs_volume.h"
#include "platform/text/codepage.h"
#include "platform/text/utf16_text.h"
#include "tests/fsprobe/probe_common.h"
#include "tests/probe_support.h"

namespace {

constexpr uint32_t kPieceBytes = 1 << 20;  // bytes per ReadAttrByName call of cat
constexpr int32_t RootRecord = 5;
constexpr uint32_t SpaceDos = 2;             // $FILE_NAME namespace of a name that is DOS only
constexpr uint32_t RecordIsFolder = 0x0002;  // FILE record flags at +16h

// One entry of a folder's index: the record it names and its $FILE_NAME's name.
struct TEntry {
  int32_t Record;
  uint32_t Space;
  std::vector<uint16_t> Name;
};

std::vector<uint16_t> UnitsAt(const uint8_t* p, uint32_t Count) {
  std::vector<uint16_t> Units(Count);
  for (uint32_t i = 0; i < Count; i++) Units[i] = uint16_t(NtLoad16(p + 2 * i));
  return Units;
}

// Code page 866 text (as the virtual PC passes arguments) as UTF-16 units.
std::vector<uint16_t> OemUnits(const std::string& Text) {
  std::vector<uint16_t> Units(Text.size());
  if (!Text.empty()) OemToUtf16(Text.data(), Units.data(), int(Text.size()));
  return Units;
}

// A damaged index may hold an entry whose name has no characters. It is shown as "_", the
// character that stands for what a name cannot show, so that no path has an empty part.
constexpr char EmptyNameText[] = "_";

std::string ShownName(const std::vector<uint16_t>& Name) {
  return Name.empty() ? std::string(EmptyNameText) : Utf16ToUtf8(Name.data(), Name.size());
}

struct TNtfsProbe {
  TNtfsFs* Fs = nullptr;
  ~TNtfsProbe() { CloseNtfsFs(Fs); }
};

// An open file that is freed on every way out.
struct TOpenFile {
  TNtfsFile File{};
  bool IsOpen = false;
  int32_t Load(TNtfsFs& Fs, int32_t Record) {
    const int32_t Error = OpenNtfsFile(File, Fs, Record);
    IsOpen = Error == 0;
    return Error;
  }
  ~TOpenFile() {
    if (IsOpen) FreeNtfsFile(File);
  }
};

// The entries of folder Folder in index order, end entries and the folder's entry for itself
// left out: 0 or the engine's error (the entries before it are kept).
int32_t ReadFolder(TNtfsFs& Fs, int32_t Folder, std::vector<TEntry>& Entries) {
  TOpenFile Dir;
  int32_t Error = Dir.Load(Fs, Folder);
  if (Error != 0) return Error < 0 ? fseBadStructure : Error;
  TNtfsIndexCursor c;
  if (!NtfsIndexOpen(c, Dir.File, nullptr, 0, Error)) return Error;
  do {
    // A reference's record number is its low 48 bits; the engine's numbers are 32-bit.
    const int64_t Reference = NtLoad64(c.Entry) & 0xFFFFFFFFFFFF;
    if (c.NotLast == 0 || Reference == Folder) continue;
    Entries.push_back(
        {Reference > INT32_MAX ? -1 : int32_t(Reference), c.Entry[0x51], UnitsAt(c.Entry + 0x52, c.Entry[0x50])});
  } while (NtfsIndexNext(c, Error));
  NtfsIndexClose(c);
  return Error;
}

// How many entries of a folder name each record in the DOS namespace and in the others, counted
// once per folder: a folder of many files is listed without comparing every pair of entries.
class TNameSpaces {
 public:
  explicit TNameSpaces(const std::vector<TEntry>& Entries) {
    for (const TEntry& e : Entries) {
      TCounts& c = Counts[e.Record];
      (e.Space == SpaceDos ? c.Dos : c.Other)++;
    }
  }
  // Whether a DOS-only name stands beside another name of the same file in the folder: the two
  // are one file shown under one name.
  bool PairedWithLongName(const TEntry& Entry) const { return Entry.Space == SpaceDos && Of(Entry).Other > 0; }
  bool HasDosPartner(const TEntry& Entry) const { return Of(Entry).Dos > (Entry.Space == SpaceDos ? 1 : 0); }

 private:
  struct TCounts {
    int32_t Dos = 0;
    int32_t Other = 0;
  };
  std::unordered_map<int32_t, TCounts> Counts;
  // Every entry was counted: the lookup always finds its record.
  const TCounts& Of(const TEntry& Entry) const { return Counts.find(Entry.Record)->second; }
};

struct TLister {
  TNtfsFs& Fs;
  std::vector<int32_t> Open;  // the folders of the current path, against a cycle in a damaged tree

  int32_t ListFolder(int32_t Folder, const std::string& Prefix) {
    std::vector<TEntry> Entries;
    const int32_t Error = ReadFolder(Fs, Folder, Entries);
    if (Error != 0) return Error;
    Open.push_back(Folder);
    const TNameSpaces Spaces(Entries);
    for (const TEntry& e : Entries) {
      if (Spaces.PairedWithLongName(e)) continue;
      TOpenFile f;
      if (e.Record < 0) return fseBadStructure;
      const int32_t FileError = f.Load(Fs, e.Record);
      if (FileError != 0) return FileError < 0 ? fseBadStructure : FileError;
      std::vector<uint16_t> Name = e.Name;
      if (Spaces.HasDosPartner(e)) {
        uint8_t Value[1024];
        if (ChooseFileName(f.File, Value) != nullptr && (NtLoad64(Value) & 0xFFFFFFFFFFFF) == Folder)
          Name = UnitsAt(Value + 0x42, Value[0x40]);
      }
      const bool IsFolder = (NtLoad16(f.File.RecordBuffer + 0x16) & RecordIsFolder) != 0;
      int64_t Size = 0;
      int32_t Index = -1;
      if (!IsFolder) {
        if (const TAttrDesc* Data = GetAttrDesc(f.File, atData, nullptr, 0, Index); Data != nullptr)
          Size = Data->DataSize;
      }
      const std::string Path = Prefix + ShownName(Name);
      std::printf("%s\t%ld\t%lld\t%s\n", IsFolder ? "d" : "f", (long)e.Record, (long long)Size, Path.c_str());
      bool Cycle = false;
      for (const int32_t o : Open) Cycle = Cycle || o == e.Record;
      if (IsFolder && !Cycle) {
        const int32_t SubError = ListFolder(e.Record, Path + "/");
        if (SubError != 0) return SubError;
      }
    }
    Open.pop_back();
    return 0;
  }
};

int List(TNtfsFs& Fs) {
  TLister Lister{Fs, {}};
  const int32_t Error = Lister.ListFolder(RootRecord, "");
  std::fflush(stdout);
  return Error == 0 ? 0 : EngineFail(Error);
}

// The record of the file at Path (code page 866, "/" between names), each name matched exactly, as
// NTFS keeps names that differ only in case apart. -1 when there is none.
int32_t FindPath(TNtfsFs& Fs, const std::string& Path, int32_t& Error) {
  Error = 0;
  int32_t Record = RootRecord;
  bool Folder = true;
  for (size_t At = 0; At <= Path.size();) {
    size_t End = Path.find('/', At);
    if (End == std::string::npos) End = Path.size();
    const std::vector<uint16_t> Wanted = OemUnits(Path.substr(At, End - At));
    At = End + 1;
    if (Wanted.empty()) continue;
    if (!Folder) return -1;
    std::vector<TEntry> Entries;
    Error = ReadFolder(Fs, Record, Entries);
    if (Error != 0) return -1;
    const TEntry* Hit = nullptr;
    for (const TEntry& e : Entries)
      if (Hit == nullptr && e.Name == Wanted) Hit = &e;
    // The listing's name of an empty one, when no entry has it as its own.
    const bool MayBeEmpty = Wanted == OemUnits(EmptyNameText);
    for (const TEntry& e : Entries)
      if (Hit == nullptr && MayBeEmpty && e.Name.empty()) Hit = &e;
    if (Hit == nullptr || Hit->Record < 0) return -1;
    Record = Hit->Record;
    TOpenFile f;
    Error = f.Load(Fs, Record);
    if (Error != 0) return -1;
    Folder = (NtLoad16(f.File.RecordBuffer + 0x16) & RecordIsFolder) != 0;
  }
  return Folder ? -1 : Record;
}

// TYPE[:NAME] with TYPE in hex.
bool ParseAttr(const char* Text, uint32_t& Type, std::vector<uint16_t>& Name) {
  const char* Colon = std::strchr(Text, ':');
  const char* End = Colon != nullptr ? Colon : Text + std::strlen(Text);
  const auto [Rest, Error] = std::from_chars(Text, End, Type, 16);
  if (Error != std::errc() || Rest != End || Rest == Text) return false;
  Name = Colon != nullptr ? OemUnits(Colon + 1) : std::vector<uint16_t>();
  return Name.size() <= 255;
}

int Cat(TNtfsFs& Fs, const TProbeCommand& Command) {
  uint32_t Type = atData;
  std::vector<uint16_t> Name;
  if (Command.Attr != nullptr && !ParseAttr(Command.Attr, Type, Name))
    return Fail("--attr takes TYPE[:NAME], TYPE in hex");
  int32_t Record = int32_t(Command.Number);
  if (!Command.ById) {
    int32_t Error = 0;
    Record = FindPath(Fs, Command.Rest[0], Error);
    if (Record < 0) return EngineFail(Error != 0 ? Error : fseNotFound);
  } else if (Command.Number > INT32_MAX) {
    return EngineFail(fseNotFound);
  }
  TOpenFile f;
  const int32_t OpenError = f.Load(Fs, Record);
  if (OpenError != 0) return EngineFail(OpenError < 0 ? fseBadStructure : OpenError);
  // Little-endian units, as the descriptors hold names.
  std::vector<uint8_t> Stored(Name.size() * 2);
  for (size_t i = 0; i < Name.size(); i++) NtStore16(Stored.data() + 2 * i, Name[i]);
  std::vector<uint8_t> Piece(kPieceBytes);
  int32_t Result = 0;
  for (int64_t Done = 0;;) {
    TTransferBuffer Read{0, Piece.data(), kPieceBytes};
    const int32_t Error =
        ReadAttrByName(f.File, Type, Name.empty() ? nullptr : Stored.data(), uint32_t(Name.size()), Done, Read);
    if (Error != 0 && Result == 0) Result = Error;
    if (!WriteAll(Piece.data(), Read.Count)) return Fail("cannot write the data");
    Done += Read.Count;
    if (Read.Count < kPieceBytes) break;
  }
  return Result == 0 ? 0 : EngineFail(Result);
}

int Label(TDisk& Disk, const TNtfsBootParams& Params) {
  char Text[33];
  if (!ReadNtfsVolumeLabel(Disk, Params, Text)) return EngineFail(fseNotFound);
  std::printf("%s\n", Utf8(Text).c_str());
  return 0;
}

}  // namespace

int RunNtfsProbe(TDisk& Disk, const uint8_t* Boot, const TProbeCommand& Command) {
  const std::string& Name = Command.Name;
  if (Name != "ls" && Name != "cat" && Name != "label" && !IsNtfsWriteCommand(Name)) return Usage();
  TNtfsBootParams Params{};
  ParseNtfsBoot(Command.Offset, Boot, true, Params);
  if (Name == "label") return Label(Disk, Params);
  TNtfsProbe Probe;
  Probe.Fs = OpenNtfsFs(Disk, Params, false);
  if (Probe.Fs == nullptr) return EngineFail(fseNoMemory);
  if (Probe.Fs->Mft == nullptr) return EngineFail(fseBadStructure);
  if (Name == "ls") return List(*Probe.Fs);
  if (IsNtfsWriteCommand(Name)) return RunNtfsWrite(*Probe.Fs, Command);
  return Cat(*Probe.Fs, Command);
}
