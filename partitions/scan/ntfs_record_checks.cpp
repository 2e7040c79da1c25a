/*
 * Judges single NTFS FILE and INDX records on their own evidence. ReadScanRecord brings a record
 * into the caller's buffer and applies its fixups there; the analysing functions then work on that
 * memory alone, so fixups have to come first. AnalyseFileRecord walks the attributes once:
 * resident values yield the record number and index size, run lists yield cluster positions and
 * the cluster size. FirstIndexRunLcn and IndxParentReference answer narrower questions for a
 * caller following one folder. Unusable input ends in -1, 0, nullptr or false.
 */
#include "partitions/scan/ntfs_record_checks.h"

#include <cstring>

#include "disk/sector_io.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_record.h"
#include "fs/ntfs/ntfs_runlist.h"

// The count includes the update sequence number itself, so a record spans u - 1 sectors. Dividing
// the limit avoids an overflowing product: with 512-byte sectors 65536 / 512 = 128, so u may reach
// 129. A sector larger than the limit divides to 0 and rejects every count.
uint32_t ScanRecordSequenceCount(const uint8_t* Sector, uint32_t BytesPerSector) {
  const uint32_t u = NtLoad16(Sector + 6);
  if (BytesPerSector == 0 || u < 2 || u - 1 > NtfsScanRecordMax / BytesPerSector) return 0;
  return u;
}

// NTFS raises the sequence number when a record is freed, while entries written earlier still hold
// the previous one. With the in-use bit clear the step is therefore undone: 5 gives 4, and 1 gives
// 0xFFFF because 0 is skipped as a sequence number.
uint16_t ReferenceSequence(const uint8_t* Record) {
  uint32_t s = NtLoad16(Record + 0x10);
  if ((NtLoad16(Record + 0x16) & 1) == 0 && s != 0) s = s == 1 ? 0xFFFF : s - 1;
  return uint16_t(s);
}

namespace {

// Zero is refused first because 0 & (0 - 1) is 0 and would pass the power-of-two test.
bool IsSectorsPerCluster(uint32_t n) { return n == 256 || (n != 0 && n <= 128 && (n & (n - 1)) == 0); }

struct TSystemName {
  const char* Name;
  int32_t Number;
};
const TSystemName SystemNames[] = {{"$MFT", 0},     {"$MFTMirr", 1}, {"$LogFile", 2}, {"$Volume", 3},
                                   {"$AttrDef", 4}, {"$Bitmap", 6},  {"$Boot", 7}};

// A resident attribute's value, nil when it does not lie inside the attribute.
const uint8_t* ResidentValue(const uint8_t* Attr, uint32_t& Length) {
  const uint32_t AttrLength = NtLoad32(Attr + 4);
  if (AttrLength < 0x18) return nullptr;
  Length = NtLoad32(Attr + 0x10);
  const uint32_t Offset = NtLoad16(Attr + 0x14);
  // Offset is tested first so that AttrLength - Offset cannot wrap below zero.
  if (Offset > AttrLength || Length > AttrLength - Offset) return nullptr;
  return Attr + Offset;
}

// The number of a system file named in an unnamed $FILE_NAME value in the root, else -1.
int32_t SystemNameNumber(const uint8_t* Value, uint32_t Length) {
  // The caller must have checked Length > 0x43: the fields up to the first name character are read
  // before the name is measured against Length.
  if (NtLoad32(Value) != 5) return -1;
  const uint32_t NameLength = Value[0x40];
  if (0x42 + 2 * NameLength > Length || NameLength == 0 || Value[0x42] != '$') return -1;
  for (const TSystemName& S : SystemNames)
    if (CompareUtf16WithAscii(Value + 0x42, NameLength, S.Name) == 0) return S.Number;
  return -1;
}

// The parent shared by every entry of an $INDEX_ROOT value, -1 when they differ or none.
int32_t RootEntriesParent(const uint8_t* Value, uint32_t Length) {
  uint32_t p = 0x10 + NtLoad32(Value + 0x10);
  // Summed in 64 bits so that a huge stored size cannot wrap to a small end; it is then cut to the
  // value's length.
  const uint64_t End = 0x10 + uint64_t(NtLoad32(Value + 0x14));
  const uint32_t Stop = End < Length ? uint32_t(End) : Length;
  int32_t Parent = -1;
  while (p + 0x10 <= Stop) {
    const uint32_t EntryLength = NtLoad16(Value + p + 8);
    // The last-entry marker carries no file name, so its parent field must not be compared.
    if (Value[p + 12] & 2) break;
    // A length below 0x10 could leave p standing still, and the parent field needs 8 bytes behind
    // the entry header.
    if (EntryLength < 0x10 || p + 0x18 > Stop) return -1;
    const int32_t This = int32_t(NtLoad32(Value + p + 0x10));
    if (Parent != -1 && This != Parent) return -1;
    Parent = This;
    p += EntryLength;
  }
  return Parent;
}

// The runs of a non-resident attribute: the first run's LCN (when VCN 0 starts it), the highest
// cluster of its non-sparse runs and the clusters decoded.
void WalkRuns(const uint8_t* Attr, int32_t& FirstLcn, int32_t& Highest, int64_t& Clusters) {
  // Highest is deliberately not reset: it accumulates over the attributes of a record, so the
  // caller sets its starting value.
  FirstLcn = -1;
  Clusters = 0;
  const uint32_t AttrLength = NtLoad32(Attr + 4);
  const uint32_t Offset = NtLoad16(Attr + 0x20);
  if (AttrLength < 0x40 || Offset >= AttrLength) return;
  const uint8_t* Cursor = Attr + Offset;
  int32_t Left = int32_t(AttrLength - Offset);
  int32_t Length = 0, Lcn = 0;
  bool Sparse = false;
  const int64_t StartVcn = NtLoad64(Attr + 0x10), LastVcn = NtLoad64(Attr + 0x18);
  int64_t Vcn = StartVcn;
  bool First = true;
  // A last VCN of 0 or less sets no limit; decoding then goes on until DecodeRunPair returns
  // something other than 0.
  while ((LastVcn <= 0 || Vcn <= LastVcn) && DecodeRunPair(Cursor, Left, Length, Lcn, Sparse) == 0) {
    if (First && StartVcn == 0 && !Sparse) FirstLcn = Lcn;
    First = false;
    if (!Sparse && Length > 0 && Lcn >= 0) {
      // Two clusters at LCN 100 end at 100 + 2 - 1 = 101. The 64-bit sum can exceed INT32_MAX, in
      // which case the run is ignored for Highest.
      const int64_t Last = int64_t(Lcn) + Length - 1;
      if (Last > Highest && Last <= INT32_MAX) Highest = int32_t(Last);
    }
    Vcn += Length;
    Clusters += Length;
  }
}

}  // namespace

bool AnalyseFileRecord(const uint8_t* Record, uint32_t BytesPerSector, TFileRecordFacts& Facts) {
  std::memset(&Facts, 0, sizeof Facts);
  Facts.MftNumber = -1;
  Facts.FirstLcn = -1;
  const uint32_t u = ScanRecordSequenceCount(Record, BytesPerSector);
  if (u == 0) return false;
  Facts.RecordSectors = u - 1;
  const uint32_t Size = Facts.RecordSectors * BytesPerSector;
  // Only headers whose update sequence starts at 0x30 or later have room for the record number at
  // 0x2C; in older ones those bytes may belong to the sequence array.
  if (NtLoad16(Record + 4) >= 0x30) Facts.MftNumber = int32_t(NtLoad32(Record + 0x2C));
  // A nonzero base reference marks an extension record. Its runs still raise HighestCluster, but
  // names, index size, cluster size and first LCN are taken from base records only.
  const bool Base = NtLoad64(Record + 0x20) == 0;
  const uint8_t* Remembered = nullptr;
  const uint8_t* Cursor = Record;
  uint32_t Bytes = Size;
  for (const uint8_t* a = FirstAttrRecord(Cursor, Bytes); Cursor != nullptr; a = NextAttrRecord(Cursor, Bytes)) {
    // The walk ends when Cursor becomes null, not when a does, so a null attribute is only stepped
    // over.
    if (a == nullptr) continue;
    if (a[8] == 0) {
      if (!Base) continue;
      uint32_t Length = 0;
      const uint8_t* Value = ResidentValue(a, Length);
      if (Value == nullptr) continue;
      if (IsAttrOfType(a, 0x30, nullptr, 0) && Length > 0x43) {
        if (Facts.MftNumber == -1) Facts.MftNumber = SystemNameNumber(Value, Length);
      } else if (IsIndexRootI30(a) && Length > 0x2F && (Facts.IndexSectors == 0 || Facts.MftNumber == -1)) {
        if (Facts.MftNumber == -1) Facts.MftNumber = RootEntriesParent(Value, Length);
        const uint32_t IndexBytes = NtLoad32(Value + 8);
        if (IndexBytes % BytesPerSector == 0 && IndexBytes / BytesPerSector <= NtfsScanRecordMax / BytesPerSector)
          Facts.IndexSectors = IndexBytes / BytesPerSector;
      }
      continue;
    }
    const int64_t Allocated = NtLoad64(a + 0x28);
    if (Allocated <= 0 || Allocated >= (int64_t(1) << 32)) continue;
    const bool Remember = Base && (IsDataAttr(a) || IsIndexAllocI30(a));
    if (Remember) {
      Remembered = a;
      // Data and IndexAlloc point into Record and are valid only as long as the caller's buffer is
      // left alone.
      if (IsDataAttr(a)) Facts.Data = a;
      else Facts.IndexAlloc = a;
    }
    int32_t FirstLcn = -1;
    int64_t Clusters = 0;
    WalkRuns(a, FirstLcn, Facts.HighestCluster, Clusters);
    if (Remember && a == Remembered) Facts.FirstLcn = FirstLcn;
    if (!Base || NtLoad64(a + 0x10) != 0) continue;
    const int64_t LastVcn = NtLoad64(a + 0x18);
    // Allocated bytes over clusters gives the cluster size: 8192 bytes with last VCN 1 make 8192 /
    // 2 = 4096, or 8 sectors of 512. A last VCN of 0 is not relied on; the decoded cluster count
    // divides instead.
    const int64_t Divisor = LastVcn > 0 ? LastVcn + 1 : Clusters;
    // A damaged record may give no runs at all: no estimate then rather than a division by 0.
    if (Divisor <= 0) continue;
    const int64_t ClusterBytes = Allocated / Divisor;
    if (ClusterBytes % BytesPerSector != 0) continue;
    const int64_t Sectors = ClusterBytes / BytesPerSector;
    Facts.ClusterSectors = IsSectorsPerCluster(uint32_t(Sectors)) && Sectors <= 256 ? uint32_t(Sectors) : 0;
  }
  return true;
}

const uint8_t* FindNonResidentAttr(const uint8_t* Record, uint32_t Size, int32_t Which) {
  const uint8_t* Cursor = Record;
  uint32_t Bytes = Size;
  for (const uint8_t* a = FirstAttrRecord(Cursor, Bytes); Cursor != nullptr; a = NextAttrRecord(Cursor, Bytes))
    if (a != nullptr && a[8] != 0 && (Which == frnData ? IsDataAttr(a) : IsIndexAllocI30(a)) && NtLoad64(a + 0x10) == 0)
      return a;
  return nullptr;
}

// Sequence is filled in even when no attribute is found and -1 is returned.
int32_t FirstIndexRunLcn(const uint8_t* Record, uint32_t Size, int32_t Which, uint16_t& Sequence) {
  Sequence = ReferenceSequence(Record);
  const uint8_t* a = FindNonResidentAttr(Record, Size, Which);
  if (a == nullptr) return -1;
  int32_t FirstLcn = -1, Highest = 0;
  int64_t Clusters = 0;
  WalkRuns(a, FirstLcn, Highest, Clusters);
  return FirstLcn;
}

namespace {

// The record at Sector whose first sector says Signature, read whole and fixed up.
bool ReadScanRecord(TDisk& Disk, uint32_t Sector, uint8_t* Buffer, uint32_t Signature, uint32_t& Size) {
  const uint32_t Bps = Disk.Geometry.BytesPerSector;
  const uint32_t Total = Disk.Geometry.TotalSectors;
  if (Bps == 0 || Bps > NtfsScanRecordMax || Sector >= Total) return false;
  if (ReadSectors(Disk, Sector, 0, Buffer, Bps) != deOk || NtLoad32(Buffer) != Signature) return false;
  const uint32_t u = ScanRecordSequenceCount(Buffer, Bps);
  // Compared by subtraction, which cannot wrap because Sector < Total was checked above; the rest
  // of the record then lies on the device.
  if (u == 0 || u - 1 > Total - Sector) return false;
  Size = (u - 1) * Bps;
  if (Size > Bps && ReadSectors(Disk, Sector + 1, 0, Buffer + Bps, Size - Bps) != deOk) return false;
  // Buffer is altered in place, and it may hold a partial or rejected record after false.
  return CheckAndApplyFixups(Bps, Buffer, Signature, Size);
}

}  // namespace

int32_t ReadFirstRunLcn(TDisk& Disk, uint32_t Sector, uint8_t* Buffer, int32_t Which, uint16_t& Sequence) {
  uint32_t Size = 0;
  Sequence = 0;
  if (!ReadScanRecord(Disk, Sector, Buffer, NtfsFileSignature, Size)) return -1;
  return FirstIndexRunLcn(Buffer, Size, Which, Sequence);
}

bool ReadIndxAt(TDisk& Disk, uint32_t Sector, uint8_t* Buffer, uint32_t& Size) {
  return ReadScanRecord(Disk, Sector, Buffer, NtfsIndxSignature, Size);
}

int32_t IndxRecordVcn(const uint8_t* Record) { return int32_t(NtLoad32(Record + 0x10)); }

int32_t IndxParentReference(const uint8_t* Record, uint32_t Size, uint16_t& Sequence) {
  Sequence = 0;
  if (Size < 0x20) return -1;
  // The entry offset counts from the node header at 0x18. The 64-bit sum keeps 0xFFFFFFF0 from
  // wrapping to 8 and passing the size check.
  const uint64_t e = 0x18 + uint64_t(NtLoad32(Record + 0x18));
  if (e + 0x52 > Size) return -1;
  const uint8_t* Entry = Record + e;
  if (Entry[12] & 2) return -1;
  if ((NtLoad64(Entry) & 0xFFFFFFFFFFFF) == 0) return -1;
  const int32_t Parent = int32_t(NtLoad32(Entry + 0x10));
  if (Parent < 0) return -1;
  const uint32_t NameLength = Entry[0x50];
  const uint32_t KeyLength = NtLoad16(Entry + 10);
  // The name must fit both the key and the record: an entry at 0x40 with 4 name units needs a key
  // of 0x42 + 8 bytes and a Size of at least 0x40 + 0x52 + 8 = 0x9A.
  if (NameLength == 0 || KeyLength < 0x42 + 2 * NameLength || e + 0x52 + 2 * NameLength > Size) return -1;
  Sequence = uint16_t(NtLoad16(Entry + 0x16));
  return Parent;
}
