// Fuzz target: a sequence of writes (copy in, create folder, remove, rebuild an index) on a
// small NTFS volume in memory, each checked through the read engine: every file the writes
// made so far reads back as written, every folder made is a folder, and the root's index is
// in order.
//
// The input is a list of operations: a kind byte (put, mkdir, rm, reindex), a folder byte (one
// of the folders made so far, 0 the root), two size bytes (put), a name length byte and the
// name's bytes (code page 866; separators become '_').
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_index.h"
#include "fs/ntfs/ntfs_write_index.h"
#include "fs/ntfs/ntfs_write_tools.h"
#include "fuzz/ntfs_fuzz_volume.h"
#include "platform/memblock.h"
#include "platform/text/codepage.h"

namespace {

using namespace ntfsfuzz;

constexpr size_t kMaxOperations = 48;
constexpr uint32_t kMaxNameBytes = 40;

struct TBytes {
  const std::vector<uint8_t>* Data;
  size_t At;
};

int64_t ReadBytes(void* Context, uint8_t* Data, uint32_t Count) {
  auto* b = static_cast<TBytes*>(Context);
  size_t n = 0;
  for (; n < Count && b->At < b->Data->size(); n++) Data[n] = (*b->Data)[b->At++];
  return int64_t(n);
}

std::vector<uint8_t> Contents(size_t Operation, uint32_t Size) {
  std::vector<uint8_t> v(Size);
  for (uint32_t i = 0; i < Size; i++) v[i] = uint8_t(i * 7 + Operation * 13 + i / 4096);
  return v;
}

// The record a path names, through the write tools' own lookup, or -1.
int32_t Resolve(TNtfsFs& Fs, const std::string& Path) {
  int32_t Folder = -1;
  uint16_t Name[255];
  uint32_t Length = 0;
  if (ResolveNtfsParent(Fs, Path.c_str(), Folder, Name, Length) != 0) return -1;
  TNtfsFile Dir{};
  if (OpenNtfsFile(Dir, Fs, Folder) != 0) return -1;
  int32_t Error = 0;
  const int64_t Reference = FindNtfsName(Dir, Name, Length, Error);
  FreeNtfsFile(Dir);
  return Reference < 0 ? -1 : int32_t(Reference & 0xFFFFFFFF);
}

// A path as the volume tells names apart: letter case ignored, as its lookups do.
std::u16string KeyOf(const std::string& Path) {
  std::u16string Key(Path.size(), u'\0');
  if (!Path.empty()) OemToUtf16(Path.data(), reinterpret_cast<uint16_t*>(Key.data()), int(Path.size()));
  for (char16_t& Unit : Key) Unit = char16_t(UpCaseUtf16Unit(uint16_t(Unit)));
  return Key;
}

void Check(bool Condition) {
  if (!Condition) std::abort();
}

// The files written so far by the key of their path: the path they were written as, and their
// bytes.
using TFiles = std::map<std::u16string, std::pair<std::string, std::vector<uint8_t>>>;

void CheckVolume(TNtfsFs& Fs, const TFiles& Files, const std::vector<std::string>& Folders) {
  for (const auto& [Key, File_] : Files) {
    const auto& [Path, Bytes] = File_;
    const int32_t Record = Resolve(Fs, Path);
    Check(Record >= 0);
    TNtfsFile File{};
    Check(OpenNtfsFile(File, Fs, Record) == 0);
    std::vector<uint8_t> Read(Bytes.size() + 1);
    TTransferBuffer Buffer{0, Read.data(), uint32_t(Read.size())};
    Check(ReadAttrByName(File, atData, nullptr, 0, 0, Buffer) == 0);
    Check(Buffer.Count == Bytes.size());
    Read.resize(Bytes.size());
    Check(Read == Bytes);
    FreeNtfsFile(File);
  }
  for (const std::string& Path : Folders) {
    if (Path.empty()) continue;
    const int32_t Record = Resolve(Fs, Path);
    Check(Record >= 0);
    TNtfsFile File{};
    Check(OpenNtfsFile(File, Fs, Record) == 0);
    Check((NtLoad16(File.RecordBuffer + 0x16) & 2) != 0);
    FreeNtfsFile(File);
  }
  // The root's entries in index order, as the cursor walks them.
  TNtfsFile Root{};
  Check(OpenNtfsFile(Root, Fs, 5) == 0);
  TNtfsIndexCursor c{};
  int32_t Error = 0;
  std::vector<uint16_t> Last;
  bool First = true;
  if (NtfsIndexOpen(c, Root, nullptr, 0, Error)) {
    do {
      if (c.NotLast == 0) continue;
      std::vector<uint16_t> Name(c.Entry[0x50]);
      for (size_t i = 0; i < Name.size(); i++) Name[i] = uint16_t(NtLoad16(c.Entry + 0x52 + 2 * i));
      if (!First)
        Check(CompareNtfsNames(Last.data(), uint32_t(Last.size()), Name.data(), uint32_t(Name.size()), nullptr) < 0);
      Last = Name;
      First = false;
    } while (NtfsIndexNext(c, Error));
    NtfsIndexClose(c);
  }
  Check(Error == 0);
  FreeNtfsFile(Root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TNtfsImage Image;
  TOpenVolume Volume(Image.Bytes);
  if (Volume.Fs == nullptr || Volume.Fs->Mft == nullptr) return 0;
  TNtfsFs& Fs = *Volume.Fs;
  TFiles Files;
  std::vector<std::string> Folders{""};
  size_t At = 0;
  for (size_t Operation = 0; Operation < kMaxOperations && At + 5 <= Size; Operation++) {
    const uint8_t Kind = Data[At] % 4;
    const std::string Folder = Folders[Data[At + 1] % Folders.size()];
    const uint32_t Bytes = (uint32_t(Data[At + 2]) | uint32_t(Data[At + 3]) << 8) % 40000;
    const uint32_t Length = Data[At + 4] % kMaxNameBytes + 1;
    At += 5;
    std::string Name;
    for (uint32_t i = 0; i < Length && At < Size; i++, At++) {
      const char Byte = char(Data[At]);
      Name += Byte == '/' || Byte == '\\' || Byte == 0 ? '_' : Byte;
    }
    if (Name.size() < Length) break;  // the input ended inside the name
    const std::string Path = Folder + "/" + Name;
    if (Kind == 0) {
      const std::vector<uint8_t> Contents_ = Contents(Operation, Bytes);
      TBytes Source{&Contents_, 0};
      TNtfsSource From{&Source, ReadBytes, int64_t(Contents_.size())};
      const int32_t Error = NtfsCopyIn(Fs, Path.c_str(), From);
      if (Error == 0) Files[KeyOf(Path)] = {Path, Contents_};
      else if (Error != fseNoSpace && Error != fseNotFound && Error != fseNotSupported && Error != fseExists)
        Files.erase(KeyOf(Path));  // a copy cut short leaves the file in an unknown state
    } else if (Kind == 1) {
      if (NtfsMakeFolder(Fs, Path.c_str()) == 0) Folders.push_back(Path);
    } else if (Kind == 2) {
      if (NtfsRemove(Fs, Path.c_str()) == 0) {
        Files.erase(KeyOf(Path));
        for (size_t i = 1; i < Folders.size(); i++)
          if (KeyOf(Folders[i]) == KeyOf(Path)) Folders.erase(Folders.begin() + long(i));
      }
    } else {
      NtfsReindexFolder(Fs, Folder.empty() ? "/" : Folder.c_str());
    }
    CheckVolume(Fs, Files, Folders);
  }
  return 0;
}
