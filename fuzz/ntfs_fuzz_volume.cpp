/*
 * Builds a small NTFS volume in memory and runs the NTFS reader over one of its files.
 * TRecordBuilder gathers attributes and lays them out as an unsealed file record; TNtfsImage
 * starts as a sound volume, into which a target puts its own records and data. TOpenVolume copies
 * that image to the shared memory disk and opens the file system, so changes to the image must
 * come before it. ExerciseVolumeFile then opens one record, and ExerciseFile reads its attributes,
 * names and folder index.
 */
#include "fuzz/ntfs_fuzz_volume.h"

#include <cstring>

#include "disk/disk.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_boot.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_index.h"
#include "fs/ntfs/ntfs_record.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "fs/ntfs/ntfs_testing.h"
#include "fs/ntfs/ntfs_volume.h"
#include "fuzz/fuzz_disk.h"
#include "platform/memblock.h"

namespace ntfsfuzz {

namespace {

using ntfstest::Store16;
using ntfstest::Store32;
using ntfstest::Store64;

// The fewest bytes that hold v as a signed little-endian number.
uint32_t SignedWidth(int64_t v) {
  // The top bit of the last byte is the sign: 127 and -128 fit in one byte, 128 needs two. Testing
  // n first keeps the shift at 55 bits or less.
  uint32_t n = 1;
  while (n < 8 && (v < -(int64_t{1} << (8 * n - 1)) || v >= (int64_t{1} << (8 * n - 1)))) n++;
  return n;
}

// Lowest byte first. The unsigned cast gives a negative value its two's complement bytes, so -10
// in one byte is 0xF6.
void Append(std::vector<uint8_t>& Out, int64_t v, uint32_t Width) {
  for (uint32_t i = 0; i < Width; i++) Out.push_back(uint8_t(uint64_t(v) >> (8 * i)));
}

// Pads with zeros to a multiple of 8: 0x1A bytes become 0x20.
void Align8(std::vector<uint8_t>& v) { v.resize((v.size() + 7) & ~size_t{7}, 0); }

void AppendName(std::vector<uint8_t>& v, const std::u16string& Name) {
  for (char16_t c : Name) Append(v, c, 2);
}

}  // namespace

// Each run is a byte with the two field widths, the length, then the distance from the last run
// that had clusters. {100, 2}, {90, 3} gives 11 02 64, 11 03 F6, 00 in hex. A negative LCN makes a
// hole, which has no distance and leaves the base for the next run unchanged.
std::vector<uint8_t> EncodeRuns(const std::vector<std::pair<int32_t, int32_t>>& Runs) {
  std::vector<uint8_t> Out;
  int64_t Lcn = 0;
  for (const auto& [RunLcn, Length] : Runs) {
    const uint32_t L = SignedWidth(Length) > 4 ? 4 : SignedWidth(Length);
    // A distance of zero still takes one byte, because a width of 0 marks a hole.
    const uint32_t O = RunLcn < 0 ? 0 : SignedWidth(RunLcn - Lcn);
    Out.push_back(uint8_t(O << 4 | L));
    Append(Out, Length, L);
    if (RunLcn >= 0) {
      Append(Out, RunLcn - Lcn, O);
      Lcn = RunLcn;
    }
  }
  Out.push_back(0);
  return Out;
}

TRecordBuilder::TRecordBuilder(uint16_t RecordFlags, int64_t BaseRecord) : Flags(RecordFlags), Base(BaseRecord) {}

// Finishes both attribute forms. The length is stored after the padding and so includes it, which
// lets a reader step straight to the next attribute on an 8-byte boundary.
void TRecordBuilder::Add(std::vector<uint8_t> Attr) {
  Align8(Attr);
  Store32(Attr.data() + 4, uint32_t(Attr.size()));
  Store16(Attr.data() + 0x0E, NextInstance++);
  Attrs.insert(Attrs.end(), Attr.begin(), Attr.end());
}

TRecordBuilder& TRecordBuilder::Resident(uint32_t Type, const std::u16string& Name, const std::vector<uint8_t>& Value) {
  std::vector<uint8_t> a(0x18, 0);
  Store32(a.data(), Type);
  a[9] = uint8_t(Name.size());
  Store16(a.data() + 0x0A, 0x18);
  AppendName(a, Name);
  Align8(a);
  Store32(a.data() + 0x10, uint32_t(Value.size()));
  // Taken after the name is aligned: the value starts at 0x18 without a name and at 0x20 behind
  // "$I30".
  Store16(a.data() + 0x14, uint32_t(a.size()));
  // The indexed flag, which NTFS sets on file names because folders index them.
  if (Type == atFileName) a[0x16] = 1;
  a.insert(a.end(), Value.begin(), Value.end());
  Add(a);
  return *this;
}

// Both VCNs are inclusive: two clusters from VCN 4 end at LastVcn 5. The caller keeps them in step
// with Runs, which are stored as given.
TRecordBuilder& TRecordBuilder::NonResident(uint32_t Type, const std::u16string& Name, const std::vector<uint8_t>& Runs,
                                            int64_t StartVcn, int64_t LastVcn, int64_t DataSize, uint16_t AttrFlags,
                                            uint16_t CompressionUnit) {
  // A compressed attribute has 8 more header bytes, for the compressed size at 0x40.
  const uint32_t Header = CompressionUnit != 0 ? 0x48 : 0x40;
  std::vector<uint8_t> a(Header, 0);
  Store32(a.data(), Type);
  a[8] = 1;
  a[9] = uint8_t(Name.size());
  Store16(a.data() + 0x0A, Header);
  Store16(a.data() + 0x0C, AttrFlags);
  Store64(a.data() + 0x10, StartVcn);
  Store64(a.data() + 0x18, LastVcn);
  Store16(a.data() + 0x22, CompressionUnit);
  // Only the extent that starts at VCN 0 carries the sizes; in a later extent they stay zero.
  if (StartVcn == 0) {
    Store64(a.data() + 0x28, (LastVcn + 1) * kClusterSize);
    Store64(a.data() + 0x30, DataSize);
    Store64(a.data() + 0x38, DataSize);
    if (CompressionUnit != 0) Store64(a.data() + 0x40, (LastVcn + 1) * kClusterSize);
  }
  AppendName(a, Name);
  Align8(a);
  Store16(a.data() + 0x20, uint32_t(a.size()));
  a.insert(a.end(), Runs.begin(), Runs.end());
  Add(a);
  return *this;
}

std::vector<uint8_t> TRecordBuilder::Build() const {
  std::vector<uint8_t> r(kRecordSize, 0);
  std::memcpy(r.data(), "FILE", 4);
  Store16(r.data() + 4, 0x30);
  Store16(r.data() + 6, kRecordSize / 512 + 1);
  Store16(r.data() + 0x10, 1);
  Store16(r.data() + 0x12, 1);
  Store16(r.data() + 0x14, 0x38);
  Store16(r.data() + 0x16, Flags);
  Store32(r.data() + 0x1C, kRecordSize);
  Store64(r.data() + 0x20, Base);
  Store16(r.data() + 0x28, NextInstance);
  Store16(r.data() + 0x30, 1);  // the update sequence number
  // Keeps 8 bytes back for the end mark. Attributes beyond Room are cut, possibly inside one,
  // rather than written past the record.
  const size_t Room = kRecordSize - 0x38 - 8;
  const size_t n = Attrs.size() < Room ? Attrs.size() : Room;
  if (n > 0) std::memcpy(r.data() + 0x38, Attrs.data(), n);
  Store32(r.data() + 0x38 + n, atEnd);
  Store32(r.data() + 0x18, uint32_t(0x38 + n + 8));
  return r;
}

// The parent reference holds the record number in its low 48 bits and sequence number 1 above
// them, the same number Build gives each record. The name follows without a terminator.
std::vector<uint8_t> FileNameValue(const std::u16string& Name, int64_t Parent, uint8_t Space) {
  std::vector<uint8_t> v(0x42, 0);
  Store64(v.data(), Parent | int64_t{1} << 48);
  v[0x40] = uint8_t(Name.size());
  v[0x41] = Space;
  AppendName(v, Name);
  return v;
}

// The root holds just its end entry. With SubnodeVcn >= 0 that entry grows from 0x10 to 0x18
// bytes, and its last 8 bytes point to the child node.
std::vector<uint8_t> IndexRootValue(int32_t SubnodeVcn) {
  const uint32_t Entry = SubnodeVcn >= 0 ? 0x18 : 0x10;
  std::vector<uint8_t> v(0x20 + Entry, 0);
  Store32(v.data(), atFileName);
  Store32(v.data() + 4, 1);
  Store32(v.data() + 8, kIndexRecordSize);
  Store32(v.data() + 0x0C, kIndexRecordSize / kClusterSize);
  // Offsets here count from the index header at 0x10, so 0x10 means the entry at 0x20 of the
  // value.
  Store32(v.data() + 0x10, 0x10);
  Store32(v.data() + 0x14, 0x10 + Entry);
  Store32(v.data() + 0x18, 0x10 + Entry);
  v[0x1C] = SubnodeVcn >= 0 ? 1 : 0;
  uint8_t* e = v.data() + 0x20;
  Store16(e + 8, Entry);
  Store16(e + 0x0C, IndexEntryLast | (SubnodeVcn >= 0 ? IndexEntryHasSubnode : 0));
  if (SubnodeVcn >= 0) Store64(e + 0x10, SubnodeVcn);
  return v;
}

// Applies the update sequence: the last two bytes of each stride move into the array, and the
// sequence number takes their place. A 1024-byte record with Count 3 changes at 510 and 1022. Seal
// a finished record once; a second pass would save the number over the real bytes.
void SealRecord(uint8_t* Record, uint32_t Size) {
  const uint32_t Offset = NtLoad16(Record + 4), Count = NtLoad16(Record + 6);
  // A target's record may carry any header. One without a usable array stays unsealed; otherwise
  // Count 1 would divide by zero and a large Offset would write outside the record.
  if (Count < 2 || (Offset & 1) != 0 || Offset < 0x28 || Offset + 2 * Count > Size || Size % (Count - 1) != 0) return;
  const uint32_t Stride = Size / (Count - 1);
  if (Stride < 2) return;
  for (uint32_t i = 0; i + 1 < Count; i++) {
    uint8_t* End = Record + i * Stride + Stride - 2;
    Record[Offset + 2 + 2 * i] = End[0];
    Record[Offset + 3 + 2 * i] = End[1];
    End[0] = Record[Offset];
    End[1] = Record[Offset + 1];
  }
}

namespace {

std::vector<uint8_t> StdInfo() { return std::vector<uint8_t>(0x48, 0); }

std::vector<uint8_t> SystemRecord(int32_t n) {
  static const char16_t* const Names[16] = {u"$MFT",    u"$MFTMirr", u"$LogFile", u"$Volume", u"$AttrDef", u".",
                                            u"$Bitmap", u"$Boot",    u"$BadClus", u"$Secure", u"$UpCase",  u"$Extend",
                                            u"",        u"",         u"",         u""};
  // Record 5, the root folder, has the directory flag beside the in-use flag.
  TRecordBuilder r(n == 5 ? 3 : 1);
  r.Resident(atStandardInformation, u"", StdInfo());
  if (Names[n][0] != 0) r.Resident(atFileName, u"", FileNameValue(Names[n], 5, 3));
  switch (n) {
    case 0:
      r.NonResident(atData, u"", EncodeRuns({{kMftCluster, kMftRecords * kRecordSize / kClusterSize}}), 0,
                    kMftRecords * kRecordSize / kClusterSize - 1, kMftRecords * kRecordSize);
      // Marks all records in use, even those whose own flags say free, so a target can fill one
      // without touching this bitmap.
      r.Resident(atBitmap, u"", std::vector<uint8_t>(kMftRecords / 8, 0xFF));
      break;
    case 1: r.NonResident(atData, u"", EncodeRuns({{kMirrCluster, 1}}), 0, 0, 4 * kRecordSize); break;
    case 3: {
      std::vector<uint8_t> Label;
      AppendName(Label, u"Fuzz");
      r.Resident(atVolumeName, u"", Label);
      break;
    }
    case 5: r.Resident(atIndexRoot, u"$I30", IndexRootValue(-1)); break;
    // Must name the same cluster that TNtfsImage fills as the volume bitmap.
    case 6: r.NonResident(atData, u"", EncodeRuns({{kDataCluster - 4, 1}}), 0, 0, kClusterCount / 8); break;
    default: break;
  }
  return r.Build();
}

}  // namespace

TNtfsImage::TNtfsImage() {
  // Built on first use and then copied, so no input sees the changes of an earlier one.
  static const std::vector<uint8_t> Base = [] {
    // The extra sector behind the last cluster takes the copy of the boot sector.
    std::vector<uint8_t> b(size_t(kClusterCount) * kClusterSize + 512, 0);
    uint8_t* Boot = b.data();
    std::memcpy(Boot + 3, "NTFS    ", 8);
    Store16(Boot + 0x0B, 512);
    Boot[0x0D] = kClusterSize / 512;
    Store64(Boot + 0x28, int64_t{kClusterCount} * (kClusterSize / 512));
    Store64(Boot + 0x30, kMftCluster);
    Store64(Boot + 0x38, kMirrCluster);
    Boot[0x40] = 0xF6;  // 2^10-byte records
    Boot[0x44] = 1;     // one cluster per index record
    Boot[0x1FE] = 0x55;
    Boot[0x1FF] = 0xAA;
    std::memcpy(b.data() + b.size() - 512, Boot, 512);
    for (int32_t n = 0; n < int32_t(kMftRecords); n++) {
      std::vector<uint8_t> r = n < kFirstRecord ? SystemRecord(n) : TRecordBuilder(0).Build();
      // Sealed before it is copied, so the first four records are identical in the mirror.
      SealRecord(r.data(), kRecordSize);
      std::memcpy(b.data() + size_t(kMftCluster) * kClusterSize + size_t(n) * kRecordSize, r.data(), kRecordSize);
      if (n < 4)
        std::memcpy(b.data() + size_t(kMirrCluster) * kClusterSize + size_t(n) * kRecordSize, r.data(), kRecordSize);
    }
    // One bit a cluster: the clusters in front of the data area count as used, while the data
    // clusters stay free even after PutData.
    std::memset(b.data() + size_t(kDataCluster - 4) * kClusterSize, 0xFF, kDataCluster / 8);
    return b;
  }();
  Bytes = Base;
}

// Takes an unsealed record, as Build returns it, and a Number below kMftRecords. The mirror is not
// updated, so a new record below 4 differs from its copy there.
void TNtfsImage::PutRecord(int32_t Number, const std::vector<uint8_t>& Record) {
  uint8_t* At = Cluster(kMftCluster) + size_t(Number) * kRecordSize;
  const size_t n = Record.size() < kRecordSize ? Record.size() : kRecordSize;
  std::memset(At, 0, kRecordSize);
  std::memcpy(At, Record.data(), n);
  SealRecord(At, kRecordSize);
}

void TNtfsImage::PutData(const uint8_t* Data, size_t Size) {
  const size_t Room = size_t(kDataClusters) * kClusterSize;
  // Data beyond the data clusters is dropped. An empty input is skipped, as its pointer may be
  // null.
  if (Size > 0) std::memcpy(Cluster(kDataCluster), Data, Size < Room ? Size : Room);
}

// All volumes share one disk buffer and device, so only one may be open at a time.
TOpenVolume::TOpenVolume(const std::vector<uint8_t>& Image, bool NoMft) {
  fuzzdisk::DiskBytes() = Image;
  Disk = fuzzdisk::OpenMemoryDisk();
  if (Disk == nullptr || Image.size() < 512) return;
  TNtfsBootParams Params{};
  ParseNtfsBoot(0, Image.data(), true, Params);
  Fs = OpenNtfsFs(*Disk, Params, NoMft);
}

TOpenVolume::~TOpenVolume() {
  // The file system goes first, since it was opened on the disk.
  CloseNtfsFs(Fs);
  if (Disk != nullptr) FreeDisk(Disk);
}

namespace {

constexpr uint32_t kReadBytes = 16384;  // of each value, so that a huge size stays cheap

void WalkAttrRecords(const TNtfsFile& File) {
  const uint8_t* Cursor = File.RecordBuffer;
  uint32_t Bytes = File.RecordSize;
  // The walk ends when Cursor becomes null; a null record alone is just passed over.
  for (const uint8_t* a = FirstAttrRecord(Cursor, Bytes); Cursor != nullptr; a = NextAttrRecord(Cursor, Bytes)) {
    if (a == nullptr) continue;
    IsStdInfoAttr(a);
    IsAttrListAttr(a);
    IsFileNameAttr(a);
    IsDataAttr(a);
    IsIndexRootI30(a);
    IsIndexAllocI30(a);
    CompareUtf16WithAscii(a + NtLoad16(a + 0x0A), a[9], "$I30");
  }
}

void ReadAttr(TNtfsFile& File, int32_t Index, std::vector<uint8_t>& Buffer) {
  const TAttrDesc& d = File.Descs[Index];
  // Sizes come from the disk: near the bottom of the range they are taken as they are.
  const int64_t Places[3] = {0, d.DataSize > INT64_MIN + 10 ? d.DataSize - 10 : d.DataSize,
                             d.InitializedSize > INT64_MIN ? d.InitializedSize - 1 : 0};
  // The later reads cross a boundary: with DataSize 5000 the second starts at 4990 and asks for 90
  // bytes past the end. The third starts one byte before the initialized size.
  for (int64_t At : Places) {
    TTransferBuffer Read{0, Buffer.data(), At == 0 ? kReadBytes : 100};
    ReadAttrValue(File, File.Descs[Index], At, Read);
  }
  if (d.NonResident != 0) {
    int32_t Lcn = -1, Left = 0;
    const int64_t End = AttrEndVcn(&d);
    // Looks up both sides of the end as well as the start; an end of 0 makes these 0, -1 and 0.
    for (const int64_t Vcn : {int64_t{0}, End - 1, End}) {
      FindRunOfVcn(&d, int32_t(Vcn), Lcn, Left);
      LcnToVcn(&d, Lcn);
    }
  }
  if (d.Type == atBitmap)
    for (int64_t Bit = 0; Bit < 16; Bit++) TestBitmapBit(File, File.Descs[Index], Bit);
}

}  // namespace

// Walks the index in order, then searches by name for up to three entries it met and one name
// meant to be absent. Steps bounds the walk, so nodes that lead in a circle still let it end.
void WalkFolderIndex(TNtfsFile& File, int32_t Steps) {
  std::vector<std::u16string> Names;
  TNtfsIndexCursor c;
  int32_t Error = 0;
  if (NtfsIndexOpen(c, File, nullptr, 0, Error)) {
    do {
      // The end entry has no name to take. After the first name, entries with index 3, 10, 17 and
      // so on are chosen.
      if (c.NotLast != 0 && Names.size() < 3 && (Names.empty() || c.EntryIndex % 7 == 3)) {
        // The file name value starts at 0x10 of the entry, which puts its length at 0x50 and its
        // text at 0x52.
        std::u16string Name(c.Entry[0x50], u'\0');
        std::memcpy(Name.data(), c.Entry + 0x52, 2 * Name.size());
        Names.push_back(Name);
      }
    } while (--Steps > 0 && NtfsIndexNext(c, Error));
    NtfsIndexClose(c);
  }
  Names.push_back(u"no such name");
  for (const std::u16string& Name : Names) {
    int32_t Node = -1, Entry = -1;
    LocateIndexEntry(File, reinterpret_cast<const uint16_t*>(Name.data()), uint32_t(Name.size()), Node, Entry);
  }
}

// The target must leave the system records usable, or this traps. Failing to open the record
// itself is a normal result.
void ExerciseVolumeFile(TOpenVolume& Volume, int32_t Number) {
  if (Volume.Fs == nullptr || Volume.Fs->Mft == nullptr) __builtin_trap();  // the volume is sound
  TNtfsFile File;
  if (OpenNtfsFile(File, *Volume.Fs, Number) != 0) return;
  ExerciseFile(File);
  FreeNtfsFile(File);
}

void ExerciseFile(TNtfsFile& File) {
  WalkAttrRecords(File);
  std::vector<uint8_t> Buffer(kReadBytes);
  for (int32_t i = 0; i < File.DescCount; i++) {
    // A copy, because the call may change it and the loop still needs i.
    int32_t Base = i;
    FindAttrBaseDesc(File, Base);
    // Continuation extents are not read on their own, and an attribute that fails to load is
    // passed over.
    if (File.Descs[i].Continuation != 0 || LoadAttrDesc(File, i) != 0) continue;
    ReadAttr(File, i, Buffer);
    int32_t Found = -1;
    FindAttrByInstance(File, File.Descs[i].HoldingRecord, File.Descs[i].Instance, Found);
    UnloadAttrDesc(File.Descs[i]);
  }
  // Buffer holds kReadBytes, so a larger record would not fit.
  if (File.RecordSize <= kReadBytes) ReadAttrOwnerRecord(File, nullptr, Buffer.data());
  ChooseFileName(File, Buffer.data());
  WalkFolderIndex(File, 4096);
  TNtfsFile Copy;
  if (CopyNtfsFile(Copy, File)) FreeNtfsFile(Copy);
}

}  // namespace ntfsfuzz
