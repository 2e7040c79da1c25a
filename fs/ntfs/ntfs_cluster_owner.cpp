#include "disk/disk.h"
#include "fs/ntfs/ntfs_cluster_owner.h"

#include "disk/engine_reports.h"
#include "fs/extent_map.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_fs.h"
#include "fs/ntfs/ntfs_record.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "platform/memblock.h"
#include "platform/text/format_args.h"

const char NtfsOwnerScanText[] = " MFT record: %11ld %ld%%  Press <ESC> to cancel";

namespace {

constexpr int32_t ScanBatch = 16;  // records read at once by the scan
constexpr int32_t ScanProgressStep = 64;

// The instance of the first non-resident attribute of a record that maps Lcn, or -1.
int32_t MappingInstance(const uint8_t* Buffer, uint32_t Size, int32_t Lcn) {
  const uint8_t* Cursor = Buffer;
  uint32_t Bytes = Size;
  for (const uint8_t* a = FirstAttrRecord(Cursor, Bytes); Cursor != nullptr; a = NextAttrRecord(Cursor, Bytes))
    if (a != nullptr && a[8] != 0 && LcnToVcnInExtent(a, Lcn) >= 0) return int32_t(NtLoad16(a + 0x0E));
  return -1;
}

// The base record of record Number held in Buffer.
int32_t BaseRecordOf(const uint8_t* Buffer, int32_t Number) {
  const int32_t Base = int32_t(NtLoad32(Buffer + 0x20));
  return Base != 0 ? Base : Number;
}

// The answer of the cluster map: the owner, or -1 when the map names no record that maps Lcn.
int32_t OwnerFromMap(TNtfsFs& Fs, const TExtentMap& Map, int32_t Lcn, int32_t& Record, int32_t& Instance) {
  const int32_t Entry = Map.EntryAtPos(Map.FindFloorLast(Lcn));
  const int32_t Start = Map.GetField(Entry, emStart);
  if (Entry < 0 || Lcn < Start || Lcn - Start >= Map.GetField(Entry, emLength)) return -1;
  const int32_t Value = Map.GetField(Entry, emValue) & emNumberMask;
  if (Value == 0) return -1;
  const int32_t Number = Value == emNumberMask ? 0 : Value;
  auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Fs.BytesPerMftRecord)));
  int32_t Owner = -1;
  if (Buffer != nullptr && ReadMftRecord(Fs, Number, Buffer) == 0) {
    Instance = MappingInstance(Buffer, Fs.BytesPerMftRecord, Lcn);
    if (Instance >= 0) {
      Record = Number;
      Owner = BaseRecordOf(Buffer, Number);
    }
  }
  FreeBlock(Buffer);
  return Owner;
}

// Every record read in turn, with progress; -1 when none maps Lcn or the user stops it.
int32_t OwnerFromScan(TNtfsFs& Fs, int32_t Lcn, int32_t& Record, int32_t& Instance) {
  const uint32_t Size = Fs.BytesPerMftRecord;
  int32_t Batch = ScanBatch;
  auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Size) * Batch));
  if (Buffer == nullptr) Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Size))), Batch = 1;
  if (Buffer == nullptr) return -1;
  const int32_t Count = int32_t(Fs.MftRecordCount);
  int32_t Owner = -1, Spare = -1, SpareRecord = -1, SpareInstance = -1;
  int32_t Held = 0, HeldFirst = 0;  // good records HeldFirst.. in Buffer
  for (int32_t n = 0; n < Count; n++) {
    if (n % ScanProgressStep == 0) {
      TFormatArgs Args;
      Args.AddLong(uint32_t(n));
      Args.AddLong(uint32_t(int64_t{n} * 100 / Count));
      Fs.Disk->Reports->Progress(NtfsOwnerScanText, &Args);
      if (Fs.Disk->Reports->Break() != 0) {
        Spare = -1;
        break;
      }
    }
    if (n >= HeldFirst + Held) {
      HeldFirst = n;
      Held = ReadMftRecords(Fs, n, Batch, Buffer);
      if (Held == 0) continue;  // a record that does not read is stepped over
    }
    const uint8_t* r = Buffer + size_t(n - HeldFirst) * Size;
    const int32_t Found = MappingInstance(r, Size, Lcn);
    if (Found < 0) continue;
    if ((NtLoad16(r + 0x16) & 1) != 0) {
      Record = n;
      Instance = Found;
      Owner = BaseRecordOf(r, n);
      break;
    }
    if (Spare < 0) Spare = BaseRecordOf(r, n), SpareRecord = n, SpareInstance = Found;
  }
  Fs.Disk->Reports->Progress(nullptr, nullptr);
  FreeBlock(Buffer);
  if (Owner < 0 && Spare >= 0) Owner = Spare, Record = SpareRecord, Instance = SpareInstance;
  return Owner;
}

}  // namespace

int32_t MftClusterToRecord(TNtfsFs* Fs, int32_t Lcn, uint32_t Offset, int32_t& Record, int32_t& Instance, bool Scan) {
  Record = Instance = -1;
  if (Fs == nullptr || Fs->Mft == nullptr || Lcn < 0) return -1;
  int32_t Index = -1;
  const TAttrDesc* Data = FindAttrDesc(*Fs->Mft, atData, nullptr, 0, Index);
  if (Data == nullptr) return -1;
  for (int32_t e = 0; Data->NonResident != 0 && e < Data->LoadedExtents; e++) {
    const int32_t Vcn = LcnToVcnInExtent(Data[e].Record, Lcn);
    if (Vcn < 0) continue;
    const uint32_t B = Fs->BytesPerCluster, R = Fs->BytesPerMftRecord;
    const int64_t Number = R < B ? int64_t{Vcn} * (B / R) + Offset / R : int64_t{Vcn} * B / R;
    Record = Number > INT32_MAX ? INT32_MAX : int32_t(Number);
    Instance = Data[e].Instance;
    return 0;
  }
  int32_t Owner = -1;
  const TExtentMap* Map = Fs->MftClusterMap;
  // A map holds clusters up to FFFFFFh, and all of them unless it ran full.
  const bool MapHolds = Map != nullptr && Lcn <= ExtentMapFieldLimit;
  if (MapHolds && Map->Count > 0) Owner = OwnerFromMap(*Fs, *Map, Lcn, Record, Instance);
  if (Owner < 0 && Scan && !(MapHolds && Map->Count < ExtentMapCapacity))
    Owner = OwnerFromScan(*Fs, Lcn, Record, Instance);
  if (Owner < 0) Record = Instance = -1;
  return Owner;
}
