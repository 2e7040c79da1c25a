/*
 * Changes an NTFS volume by path: copies a file in, makes a folder, removes an item or rebuilds a
 * folder's index. The first three walk the path from the root record to the parent folder, open
 * that folder and work on the last part; reindexing resolves the whole path instead.
 * PrepareNtfsWrite must succeed before the path is looked up. Results are 0 or an fse code, and
 * opened files live in stack objects, so early returns free them.
 */
#include "fs/ntfs/ntfs_write_tools.h"

#include <cstring>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_write_attr.h"
#include "fs/ntfs/ntfs_write_bitmap.h"
#include "fs/ntfs/ntfs_write_delete.h"
#include "fs/ntfs/ntfs_write_file.h"
#include "fs/ntfs/ntfs_write_index.h"
#include "fs/ntfs/ntfs_write_record.h"
#include "platform/memblock.h"
#include "platform/text/codepage.h"

namespace {

constexpr int32_t RootRecord = 5;
constexpr uint32_t CopyPiece = 1 << 16;
// Room kept for the records and index blocks a change may need besides the data.
constexpr int64_t SpareClusters = 16;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// An open file freed on every way out.
struct TOpen {
  TNtfsFile File{};
  bool IsOpen = false;
  // IsOpen is set only when the open gave 0, so the destructor skips a failed one. Negative
  // results become fseNotFound; positive codes pass through.
  int32_t Load(TNtfsFs& Fs, int32_t Record) {
    const int32_t Error = OpenNtfsFile(File, Fs, Record);
    IsOpen = Error == 0;
    return Error < 0 ? fseNotFound : Error;
  }
  ~TOpen() {
    if (IsOpen) FreeNtfsFile(File);
  }
};

bool IsFolderRecord(const TNtfsFile& File) { return (NtLoad16(File.RecordBuffer + 0x16) & 2) != 0; }

// The entry of Name in folder Folder: its reference, -1 when absent.
int64_t FindIn(TNtfsFs& Fs, int32_t Folder, const uint16_t* Name, uint32_t Length, int32_t& Error) {
  TOpen Dir;
  Error = Dir.Load(Fs, Folder);
  if (Error != 0) return -1;
  return FindNtfsName(Dir.File, Name, Length, Error);
}

// A file reference has the record number in its low part and a sequence number in its top 16 bits:
// 0x0003000000000040 gives record 64 and sequence 3. A sequence that differs from the record's
// shows that the entry no longer names that file.
int32_t RecordOf(int64_t Reference) { return int32_t(Reference & 0xFFFFFFFF); }
uint16_t SequenceOf(int64_t Reference) { return uint16_t(uint64_t(Reference) >> 48); }

// The folder or file a whole path names: its record, -1 when absent.
int32_t ResolvePath(TNtfsFs& Fs, const char* Path, int32_t& Error) {
  Error = 0;
  while (IsSeparator(*Path)) Path++;
  // The root has no name to look up and ResolveNtfsParent refuses an empty part, so an empty path
  // or one of separators alone is answered here.
  if (*Path == 0) return RootRecord;
  int32_t Folder = -1;
  uint16_t Name[255];
  uint32_t Length = 0;
  Error = ResolveNtfsParent(Fs, Path, Folder, Name, Length);
  if (Error != 0) return -1;
  const int64_t Reference = FindIn(Fs, Folder, Name, Length, Error);
  if (Reference < 0 && Error == 0) Error = fseNotFound;
  return Reference < 0 ? -1 : RecordOf(Reference);
}

// Where a path's last part goes: its folder, opened, and the part's name.
struct TPlace {
  int32_t Folder = -1;
  uint16_t Name[255];
  uint32_t Length = 0;
  TOpen Parent;
};

int32_t OpenPlace(TNtfsFs& Fs, const char* Path, TPlace& Place) {
  if (!PrepareNtfsWrite(Fs)) return fseNotFound;
  const int32_t Error = ResolveNtfsParent(Fs, Path, Place.Folder, Place.Name, Place.Length);
  return Error != 0 ? Error : Place.Parent.Load(Fs, Place.Folder);
}

}  // namespace

// Record 30 is the volume's own in folder 11 but not in folder 5. Passing -1 as Parent tests the
// number alone.
bool IsNtfsSystemRecord(int32_t Number, int32_t Parent) {
  return Number < NtfsFirstUserRecord || Parent == NtfsExtendRecord;
}

int32_t ResolveNtfsParent(TNtfsFs& Fs, const char* Path, int32_t& Folder, uint16_t* Name, uint32_t& Length) {
  Folder = RootRecord;
  Length = 0;
  while (IsSeparator(*Path)) Path++;
  // Each turn takes one part. For a\b\c.txt, Folder goes from 5 to the record of a, then of b, and
  // c.txt is left in Name without a search, so the last part need not exist. Name also serves as
  // the buffer for the parts on the way.
  for (;;) {
    const char* End = Path;
    while (*End != 0 && !IsSeparator(*End)) End++;
    const size_t Part = size_t(End - Path);
    // "." and ".." name the folders themselves: no file may take them.
    if (Part == 0 || Part > 255 || (Path[0] == '.' && (Part == 1 || (Part == 2 && Path[1] == '.')))) return fseNotFound;
    const char* Next = End;
    while (IsSeparator(*Next)) Next++;
    OemToUtf16(Path, Name, int(Part));
    if (*Next == 0) {
      Length = uint32_t(Part);
      return 0;
    }
    int32_t Error = 0;
    const int64_t Reference = FindIn(Fs, Folder, Name, uint32_t(Part), Error);
    if (Reference < 0) return Error != 0 ? Error : fseNotFound;
    TOpen Sub;
    Error = Sub.Load(Fs, RecordOf(Reference));
    if (Error != 0) return Error;
    if (!IsFolderRecord(Sub.File)) return fseNotFound;
    Folder = RecordOf(Reference);
    Path = Next;
  }
}

int32_t NtfsCopyIn(TNtfsFs& Fs, const char* Path, TNtfsSource& Source) {
  if (Source.Size < 0 || Source.Size >= (int64_t{1} << 32)) return fseNotSupported;
  TPlace Place;
  int32_t Error = OpenPlace(Fs, Path, Place);
  if (Error != 0) return Error;
  // The root's own number is below NtfsFirstUserRecord, so it needs this exception; the other
  // folders in that range, $Extend among them, take no files.
  if (IsNtfsSystemRecord(Place.Folder, -1) && Place.Folder != RootRecord) return fseNotSupported;
  const int64_t Reference = FindNtfsName(Place.Parent.File, Place.Name, Place.Length, Error);
  if (Error != 0) return Error;
  TOpen Target;
  int64_t Have = 0;
  if (Reference >= 0) {
    if (IsNtfsSystemRecord(RecordOf(Reference), Place.Folder)) return fseNotSupported;
    Error = Target.Load(Fs, RecordOf(Reference));
    if (Error != 0) return Error;
    if (IsFolderRecord(Target.File) || Target.File.SequenceNumber != SequenceOf(Reference)) return fseNotFound;
    int32_t Index = -1;
    const TAttrDesc* Data = GetAttrDesc(Target.File, atData, nullptr, 0, Index);
    if (Data == nullptr) return fseNotFound;
    if (Data->Flags != 0) return fseNotSupported;
    // Clusters the old data already holds count as available to the new data; resident data holds
    // none.
    if (Data->NonResident != 0) Have = Data->AllocatedSize / Fs.BytesPerCluster;
  }
  // Refused before anything is written when the clusters cannot be found.
  int64_t Longest = 0;
  const int64_t Free = CountFreeClusters(*Fs.Bitmap, Longest) + Have;
  // Rounded up to whole clusters: 10000 bytes in 4096-byte clusters need (10000 + 4095) / 4096 =
  // 3, so with the spare 16 at least 19 must be available.
  const int64_t Need = (Source.Size + Fs.BytesPerCluster - 1) / Fs.BytesPerCluster;
  if (Need + SpareClusters > Free) return fseNoSpace;
  const bool Created = Reference < 0;
  if (Created) {
    Error = CreateNtfsFile(Place.Parent.File, Target.File, Place.Name, Place.Length);
    if (Error != 0) return Error;
    // CreateNtfsFile filled Target.File without going through Load, so the flag is set by hand for
    // the destructor to free it.
    Target.IsOpen = true;
  }
  int32_t Index = -1;
  if (GetAttrDesc(Target.File, atData, nullptr, 0, Index) == nullptr) return fseNotFound;
  if (Target.File.Descs[Index].DataSize > Source.Size) Error = SetNtfsAttrSize(Target.File, Index, Source.Size);
  // One allocation for the whole file, so that it is as few runs as the free space allows.
  if (Error == 0 && Source.Size > Target.File.Descs[Index].DataSize)
    Error = SetNtfsAttrSize(Target.File, Index, Source.Size);
  auto* Piece = static_cast<uint8_t*>(AllocBlock(CopyPiece));
  if (Piece == nullptr && Error == 0) Error = fseNoMemory;
  for (int64_t Done = 0; Error == 0 && Done < Source.Size;) {
    // 100000 bytes go as 65536 and then 34464. A short read moves Done on by what came, and the
    // next turn asks for the rest.
    const uint32_t Want = Source.Size - Done < CopyPiece ? uint32_t(Source.Size - Done) : CopyPiece;
    const int64_t Got = Source.Read(Source.Context, Piece, Want);
    // A source that ends before Size bytes is an error too, because the file has already been
    // given its full size.
    if (Got <= 0) {
      Error = fseIoError;
      break;
    }
    TTransferBuffer Write{1, Piece, uint32_t(Got)};
    Error = WriteNtfsAttrValue(Target.File, Index, Done, Write);
    if (Error == 0 && Write.Count < Got) Error = fseIoError;
    Done += Got;
  }
  FreeBlock(Piece);
  if (Error == 0) Error = FlushNtfsFileRecords(Target.File);
  if (Error == 0) Error = UpdateNtfsParentEntries(Target.File);
  // A new file that could not be filled goes again, with its name and clusters.
  if (Error != 0 && Created) DeleteFile(Target.File);
  return Error;
}

int32_t NtfsMakeFolder(TNtfsFs& Fs, const char* Path) {
  TPlace Place;
  int32_t Error = OpenPlace(Fs, Path, Place);
  if (Error != 0) return Error;
  if (IsNtfsSystemRecord(Place.Folder, -1) && Place.Folder != RootRecord) return fseNotSupported;
  int64_t Longest = 0;
  if (CountFreeClusters(*Fs.Bitmap, Longest) < SpareClusters) return fseNoSpace;
  TOpen Made;
  Error = CreateFolder(Place.Parent.File, Place.Name, Place.Length, Made.File);
  Made.IsOpen = Error == 0;
  return Error;
}

int32_t NtfsRemove(TNtfsFs& Fs, const char* Path) {
  TPlace Place;
  int32_t Error = OpenPlace(Fs, Path, Place);
  if (Error != 0) return Error;
  const int64_t Reference = FindNtfsName(Place.Parent.File, Place.Name, Place.Length, Error);
  if (Reference < 0) return Error != 0 ? Error : fseNotFound;
  const int32_t Record = RecordOf(Reference);
  if (IsNtfsSystemRecord(Record, Place.Folder)) return fseNotSupported;
  TOpen Target;
  Error = Target.Load(Fs, Record);
  // To count as current, the record must load, be in use (flag 1), carry the entry's sequence and
  // have no base record at 0x20, which would make it an extension of another file. The load error
  // is tested first, so the buffer is read only after a successful open.
  const bool Stale = Error != 0 || (NtLoad16(Target.File.RecordBuffer + 0x16) & 1) == 0 ||
                     Target.File.SequenceNumber != SequenceOf(Reference) ||
                     NtLoad64(Target.File.RecordBuffer + 0x20) != 0;
  // The entry no longer names this file: only the entry goes.
  if (Stale) return RemoveIndexName(Place.Parent.File, Place.Name, Place.Length, Reference);
  if (IsFolderRecord(Target.File)) {
    uint16_t* Upcase = LoadNtfsUpcase(Fs);
    TIndexEntryList List;
    Error = ReadFolderEntries(Target.File, Upcase, List);
    // Taken before the list is freed. Error is tested ahead of it, so that a failed read does not
    // pass for an empty folder.
    const bool Empty = List.Count == 0;
    FreeIndexEntryList(List);
    FreeBlock(Upcase);
    if (Error != 0) return Error;
    if (!Empty) return fseExists;
  }
  return DeleteFile(Target.File);
}

int32_t NtfsReindexFolder(TNtfsFs& Fs, const char* Path) {
  if (!PrepareNtfsWrite(Fs)) return fseNotFound;
  int32_t Error = 0;
  // The whole path is resolved rather than its parent, so that the root, which has no last part,
  // can be reindexed too.
  const int32_t Record = ResolvePath(Fs, Path, Error);
  if (Record < 0) return Error != 0 ? Error : fseNotFound;
  TOpen Folder;
  Error = Folder.Load(Fs, Record);
  if (Error != 0) return Error;
  if (!IsFolderRecord(Folder.File)) return fseNotFound;
  return RebuildFolderIndex(Folder.File);
}
