// File entries of the NTFS volume: from index entries, from records, and from entry keys.
#include <cstdio>
#include <cstring>

#include "app/volumes/ntfs_volume.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_index.h"
#include "fs/ntfs/ntfs_record.h"
#include "platform/memblock.h"
#include "platform/text/codepage.h"

namespace {

// Index entry fields: the $FILE_NAME key starts at 10h.
constexpr uint32_t ieLength = 0x08;
constexpr uint32_t ieKeyLength = 0x0A;
constexpr uint32_t ieCreation = 0x18;
constexpr uint32_t ieModification = 0x20;
constexpr uint32_t ieAccess = 0x30;
constexpr uint32_t ieRealSize = 0x40;
constexpr uint32_t ieFlags = 0x48;
constexpr uint32_t ieNameLength = 0x50;
constexpr uint32_t ieName = 0x52;
constexpr uint32_t KeyStart = 0x10;
// $FILE_NAME value fields.
constexpr uint32_t fnNameLength = 0x40;
constexpr uint32_t fnName = 0x42;
constexpr uint32_t FileNameIsFolder = 0x10000000;
// Read-only, hidden, system and archive (1, 2, 4 and 20h): the other DOS bits, volume label and
// directory among them, are dropped, and folders get faEntryFolder instead.
constexpr uint32_t DosAttributeBits = 0x27;
constexpr uint32_t RecordInUse = 0x0001;
constexpr uint32_t RecordIsFolder = 0x0002;
constexpr uint32_t NameRoom = sizeof(TFileEntry::Name) - 1;
// A file reference keeps the record number in its low 48 bits and the sequence number in the top
// 16.
constexpr int64_t ReferenceMask = 0xFFFFFFFFFFFF;

// Copies the UTF-16 units to a local array, then converts them to the OEM code page. Count is cut
// twice: to 255 for the local array, then to NameRoom so that the terminating zero still fits in
// Out.
void ConvertName(const uint8_t* Units, uint32_t Count, char* Out) {
  uint16_t Name[255];
  if (Count > 255) Count = 255;
  for (uint32_t i = 0; i < Count; i++) Name[i] = uint16_t(NtLoad16(Units + 2 * i));
  if (Count > NameRoom) Count = NameRoom;
  Utf16ToOem(Name, Out, int(Count));
  Out[Count] = '\0';
}

// Strips the sequence number: 0005000000000005h gives record 5. A number too large for int32_t
// gives -1, never a wrapped value.
int32_t RecordOf(int64_t Reference) {
  Reference &= ReferenceMask;
  return Reference > INT32_MAX ? -1 : int32_t(Reference);
}

}  // namespace

bool IndexEntryHoldsName(const uint8_t* Entry, uint32_t Length) {
  // Comes first, because the length fields read below lie before offset 52h; an entry of exactly
  // 82 bytes is refused too.
  if (Length <= ieName) return false;
  const uint32_t EntryLength = NtLoad16(Entry + ieLength);
  const uint32_t End = ieName + 2 * uint32_t(Entry[ieNameLength]);
  // A damaged index may give a name longer than its entry: such an entry is no item.
  return End <= Length && End <= EntryLength && End <= NtLoad16(Entry + ieKeyLength) + KeyStart;
}

// Out is cleared before the checks, so a refused entry leaves zeros and not the values of an
// earlier call. The times, size and attributes are the index's copy; the record itself is not
// read.
bool FileEntryFromIndexEntry(const uint8_t* IndexEntry, uint32_t Length, TNtfsFileEntry& Out) {
  std::memset(&Out, 0, sizeof Out);
  if (IndexEntry == nullptr || !IndexEntryHoldsName(IndexEntry, Length)) return false;
  const uint32_t Flags = NtLoad32(IndexEntry + ieFlags);
  uint32_t Attributes = Flags & DosAttributeBits;
  if ((Flags & FileNameIsFolder) != 0) Attributes |= faEntryFolder;
  Out.Entry.Attributes = TFileAttr(Attributes);
  Out.Entry.CreationTime = NtLoad64(IndexEntry + ieCreation);
  Out.Entry.ModificationTime = NtLoad64(IndexEntry + ieModification);
  Out.Entry.AccessTime = NtLoad64(IndexEntry + ieAccess);
  Out.Entry.Size = NtLoad64(IndexEntry + ieRealSize);
  ConvertName(IndexEntry + ieName, IndexEntry[ieNameLength], Out.Entry.Name);
  Out.MftNumber = RecordOf(NtLoad64(IndexEntry));
  Out.Sequence = uint16_t(NtLoad16(IndexEntry + 6));
  // -1 marks an item known by its record number and not by a sector; TNtfsVolume::Accept takes
  // other values for raw records.
  Out.RecordSector = -1;
  return true;
}

// Returns the chosen descriptor with its value left in Buffer, which must hold 1024 bytes. A
// negative Parent, or a folder in which the file has no name, leaves the choice to ChooseFileName.
TAttrDesc* ChooseFileNameIn(TNtfsFile& File, int32_t Parent, uint8_t* Buffer) {
  if (Parent >= 0) {
    // Of the names in that folder, the one ChooseFileName would rank first: Win32 before DOS
    // before POSIX.
    int32_t Chosen = -1;
    uint32_t ChosenSpace = 0;
    for (int32_t i = 0; i < File.DescCount; i++) {
      const TAttrDesc& d = File.Descs[i];
      // Relies on the descriptors being sorted by type: nothing after the first larger type is
      // looked at.
      if (d.Type > atFileName) break;
      if (d.Type != atFileName || d.NameLength != 0 || d.Continuation != 0) continue;
      TTransferBuffer Read{0, Buffer, 1024};
      if (LoadAttrDesc(File, i) != 0 || ReadAttrValue(File, File.Descs[i], 0, Read) != 0 || Read.Count < fnName)
        continue;
      if (RecordOf(NtLoad64(Buffer)) != Parent) continue;
      const uint32_t Space = Buffer[0x41];
      // Name space 0 is POSIX, 1 Win32, 2 DOS, 3 both Win32 and DOS. Names met in the order 0, 2,
      // 1 replace each other in turn; a later 3 does not replace the 1, since both have the Win32
      // bit.
      if (Chosen < 0 || (ChosenSpace == 0 && Space != 0) || ((ChosenSpace & 1) == 0 && (Space & 1) != 0)) {
        Chosen = i;
        ChosenSpace = Space;
      }
    }
    if (Chosen >= 0) {
      // Buffer holds the last name tried, which need not be the chosen one, so the value is read
      // again.
      TTransferBuffer Read{0, Buffer, 1024};
      ReadAttrValue(File, File.Descs[Chosen], 0, Read);
      return &File.Descs[Chosen];
    }
  }
  return ChooseFileName(File, Buffer);
}

// Fails for a record without a usable name. With Attribute given, the entry describes that
// attribute: its size, and a folder only if it is the $I30 index root. With null it describes the
// whole record.
bool FileEntryFromMftRecord(TNtfsFile& File, const TAttrDesc* Attribute, int32_t Parent, TNtfsFileEntry& Out) {
  std::memset(&Out, 0, sizeof Out);
  if (File.RecordBuffer == nullptr || File.RecordSize < 0x30) return false;
  uint8_t Value[1024];
  if (ChooseFileNameIn(File, Parent, Value) == nullptr) return false;
  const uint32_t Length = Value[fnNameLength];
  const uint32_t Units = fnName + 2 * Length <= sizeof Value ? Length : 0;
  ConvertName(Value + fnName, Units, Out.Entry.Name);
  const uint8_t* Record = File.RecordBuffer;
  const uint32_t RecordFlags = NtLoad16(Record + 0x16);
  // The first 36 bytes of $STANDARD_INFORMATION: times and the file attributes.
  uint8_t Std[36] = {};
  const uint8_t* Cursor = Record;
  uint32_t Bytes = File.RecordSize;
  for (const uint8_t* a = FirstAttrRecord(Cursor, Bytes); Cursor != nullptr; a = NextAttrRecord(Cursor, Bytes)) {
    if (a == nullptr || !IsStdInfoAttr(a) || a[8] != 0) continue;
    const uint32_t ValueLength = NtLoad32(a + 0x10), ValueOffset = NtLoad16(a + 0x14);
    const uint32_t AttrLength = NtLoad32(a + 4);
    // The length is compared with what remains after the offset, so a damaged value cannot wrap a
    // sum. A value shorter than 36 bytes leaves the rest of Std zero.
    if (ValueOffset < AttrLength && ValueLength <= AttrLength - ValueOffset)
      std::memcpy(Std, a + ValueOffset, ValueLength < sizeof Std ? ValueLength : sizeof Std);
    break;
  }
  uint32_t Attributes = NtLoad32(Std + 32) & DosAttributeBits;
  if ((RecordFlags & RecordInUse) == 0) Attributes |= faDeleted;
  if (File.RecordSector != -1) Attributes |= faVirtual;
  bool Folder = (RecordFlags & RecordIsFolder) != 0;
  if (Attribute != nullptr) {
    static const uint16_t I30[] = {'$', 'I', '3', '0'};
    // The record's own folder flag no longer counts here: a named data stream of a folder is shown
    // as a file.
    Folder = Attribute->Type == atIndexRoot && Attribute->NameLength == 4 && Attribute->Name != nullptr &&
             std::memcmp(Attribute->Name, I30, sizeof I30) == 0;
  }
  if (Folder) Attributes |= faEntryFolder;
  Out.Entry.Attributes = TFileAttr(Attributes);
  Out.Entry.CreationTime = NtLoad64(Std);
  Out.Entry.ModificationTime = NtLoad64(Std + 8);
  Out.Entry.AccessTime = NtLoad64(Std + 24);
  if (!Folder) {
    if (Attribute != nullptr) {
      Out.Entry.Size = Attribute->DataSize;
    } else {
      int32_t Index = -1;
      if (const TAttrDesc* Data = FindAttrDesc(File, atData, nullptr, 0, Index); Data != nullptr)
        Out.Entry.Size = Data->DataSize;
    }
  }
  Out.NotInUse = (RecordFlags & RecordInUse) == 0 ? 1 : 0;
  Out.MftNumber = File.RecordNumber;
  Out.Sequence = File.SequenceNumber;
  Out.RecordSector = File.RecordSector;
  // An extension record of a file that has no names of its own stands for its base record.
  const int64_t Base = NtLoad64(Record + 0x20);
  if (Base != 0 && NtLoad16(Record + 0x12) == 0) {
    Out.MftNumber = RecordOf(Base);
    Out.Sequence = uint16_t(uint64_t(Base) >> 48);
  }
  return true;
}

void VirtualFolderName(int32_t Number, char* Name) { std::snprintf(Name, 256, "$Folder_%ld_$", long(Number)); }

// Each branch turns one sort of key into an entry: a virtual folder gets a made-up name, an index
// position is read from the held folder, other kinds are located as records. Parent picks the
// folder whose name is wanted: -2 stands for CurrentMft, -1 for no preference.
bool TNtfsVolume::GetEntryByKey(int32_t KeyKind, int32_t Number, TNtfsFileEntry& Out, int32_t Parent) {
  std::memset(&Out, 0, sizeof Out);
  bool Done = false;
  if (KeyKind == nkVirtualFolder) {
    Out.Entry.Attributes = faVirtual | faEntryFolder;
    VirtualFolderName(Number, Out.Entry.Name);
    Out.MftNumber = Number;
    Out.RecordSector = -1;
    Done = true;
  } else if (KeyKind == nkIndexPosition) {
    if (!HeldFolderOpen || Number < 0) return false;
    const uint32_t RecordSize = Fs->BytesPerMftRecord;
    const bool InRoot = uint32_t(Number) < RecordSize;
    const uint32_t Size = InRoot ? RecordSize : HeldBlockSize;
    if (Size == 0) return false;
    auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Size)));
    if (Buffer == nullptr) return false;
    uint32_t Offset = uint32_t(Number);
    int32_t Error = 0;
    if (InRoot) {
      Error = ReadIndexRoot(HeldFolder, Buffer);
    } else {
      // Positions count through the root's record first, then through the index blocks. With
      // records of 1024 and blocks of 4096 bytes, 5184 gives block 1, offset 64.
      // TNtfsVolume::IndexPosition makes these numbers.
      const uint32_t Block = (uint32_t(Number) - RecordSize) / Size;
      Offset = (uint32_t(Number) - RecordSize) % Size;
      Error = ReadIndxBlock(HeldFolder, int32_t(Block) * HeldVcnStep, HeldVcnStep, Size, Buffer);
    }
    if (Error == 0 && Offset < Size) Done = FileEntryFromIndexEntry(Buffer + Offset, Size - Offset, Out);
    FreeBlock(Buffer);
  } else {
    int32_t Mft = -1, Sector = -1;
    LocateFragmentRecord(KeyKind, Number, Mft, Sector);
    if (Mft == -1 && Sector == -1) return false;
    TNtfsFile File;
    if (LoadRecordFile(File, Mft, Sector) != 0) return false;
    Done = FileEntryFromMftRecord(File, nullptr, Parent == -2 ? CurrentMft : Parent, Out);
    FreeNtfsFile(File);
  }
  if (!Done) return false;
  // The key is stored last because the functions that build the entry clear Out first.
  Out.KeyKind = KeyKind;
  Out.KeyNumber = Number;
  return true;
}
