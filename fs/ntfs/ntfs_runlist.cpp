/*
 * Turns the packed run lists of non-resident NTFS attributes into cluster positions and moves
 * attribute data through them. AddAttrExtent must take the extents in VCN order; the lookups then
 * see just those loaded so far. The first descriptor of an attribute carries the state they share,
 * the loaded extent count and the run total, until UnloadAttrExtents resets it. Runs are not
 * stored decoded: each lookup walks the record again from the extent's first run.
 * TransferAttrClusters splits a transfer by runs and hands each piece that has clusters to
 * ClusterIo, which checks it against the volume's end.
 */
#include "fs/ntfs/ntfs_runlist.h"

#include <cstring>

#include "disk/engine_reports.h"
#include "disk/volume_sectors.h"
#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_fs.h"
#include "platform/memblock.h"

const char NtfsRunlistErrorText[] = "Extended record runlist error";
const char NtfsBeyondVolumeText[] = "read/write beyond the end of volume";

// The low half of the first byte counts the length bytes, the high half the bytes of a signed LCN
// delta; no delta bytes means a sparse run. Lcn is both input and output: with Lcn 100, the bytes
// 11 08 F0 give length 8 and delta -16, so Lcn becomes 84. A zero byte or a pair that does not fit
// returns -1 with the cursor unmoved.
int32_t DecodeRunPair(const uint8_t*& Cursor, int32_t& BytesLeft, int32_t& Length, int32_t& Lcn, bool& Sparse) {
  if (BytesLeft <= 1 || Cursor[0] == 0) return -1;
  const uint32_t L = Cursor[0] & 0x0F, O = Cursor[0] >> 4;
  if (int32_t(1 + L + O) > BytesLeft) return -1;
  const uint8_t* p = Cursor + 1;
  Cursor += 1 + L + O;
  BytesLeft -= int32_t(1 + L + O);
  if (L == 0 || L > 4 || O > 4) return -1;
  uint32_t Len = 0;
  for (uint32_t i = 0; i < L; i++) Len |= uint32_t(p[i]) << (8 * i);
  Sparse = O == 0;
  if (!Sparse) {
    uint32_t Delta = 0;
    for (uint32_t i = 0; i < O; i++) Delta |= uint32_t(p[L + i]) << (8 * i);
    // Extends the sign of a short delta. Four bytes already fill the word, and a shift by 32 would
    // be undefined.
    if (O < 4 && (Delta & (1u << (8 * O - 1))) != 0) Delta |= ~0u << (8 * O);
    Lcn = int32_t(uint32_t(Lcn) + Delta);
  }
  Length = int32_t(Len);
  // A four-byte length with its top bit set turns negative here and is refused together with zero.
  return Length >= 1 ? 0 : -1;
}

int32_t AttrRecordStartVcn(const uint8_t* Record) { return int32_t(NtLoad32(Record + 0x10)); }
int32_t AttrRecordLastVcn(const uint8_t* Record) { return int32_t(NtLoad32(Record + 0x18)); }

namespace {

// A walk over the runs of one extent; the filler run ends it when the list gives out before
// the last VCN.
struct TRunWalk {
  const uint8_t* Cursor;
  int32_t Left;
  int64_t Vcn;
  int64_t Last;
  // Sum of the deltas so far. A sparse run leaves it alone, so the next delta counts from the last
  // run that had clusters.
  int32_t Lcn = 0;
  bool Done = false;

  explicit TRunWalk(const uint8_t* Record) : Vcn(AttrRecordStartVcn(Record)), Last(AttrRecordLastVcn(Record)) {
    const uint32_t Length = NtLoad32(Record + 4), Offset = NtLoad16(Record + 0x20);
    Cursor = Record + Offset;
    // An offset at or past the record's end leaves nothing to decode, and the filler then covers
    // the whole extent.
    Left = Offset < Length ? int32_t(Length - Offset) : 0;
  }

  // The next run: its first VCN, LCN (-1 without clusters) and length.
  bool Next(int64_t& RunVcn, int32_t& RunLcn, int64_t& RunLength) {
    if (Done || Vcn > Last) return false;
    int32_t Length = 0;
    bool Sparse = false;
    RunVcn = Vcn;
    if (DecodeRunPair(Cursor, Left, Length, Lcn, Sparse) != 0) {
      Done = true;
      RunLcn = -1;
      // The filler takes all VCNs up to Last: at Vcn 10 with Last 15 it is 6 clusters long,
      // without an LCN.
      RunLength = Last + 1 - Vcn;
    } else {
      RunLcn = Sparse ? -1 : Lcn;
      RunLength = Length;
    }
    Vcn += RunLength;
    return true;
  }
};

int32_t CountExtentRuns(const uint8_t* Record) {
  TRunWalk Walk(Record);
  int64_t Vcn = 0, Length = 0;
  int32_t Lcn = 0, Runs = 0;
  while (Walk.Next(Vcn, Lcn, Length)) Runs++;
  return Runs;
}

}  // namespace

// On success the descriptor keeps Record until UnloadAttrExtents; on false nothing is stored. A
// non-resident attribute's first extent must start at VCN 0, and each later one right after the
// last VCN loaded.
bool AddAttrExtent(TAttrDesc* First, uint8_t* Record, TEngineReports& Reports) {
  if (First == nullptr || Record == nullptr || First->LoadedExtents >= First->ExtentCount) return false;
  const int32_t Size = GetBlockSize(Record);
  // The header is read only from a block large enough to hold it; the zero given otherwise fails
  // the next check.
  const uint32_t Length = Size >= 0x40 ? NtLoad32(Record + 4) : 0;
  if (Length < 0x40 || Length > 0xFFFF || Length > uint32_t(Size)) return false;
  if (AttrRecordStartVcn(Record) != AttrEndVcn(First)) {
    Reports.Status(NtfsRunlistErrorText, nullptr);
    return false;
  }
  // Its clusters must be a count, and the VCN after them a 32-bit VCN.
  const int32_t Last = AttrRecordLastVcn(Record);
  // Last may be one below the start: start 0 with last -1 passes as an extent without clusters.
  // INT32_MAX would overflow the + 1 in AttrEndVcn.
  if (Last == INT32_MAX || int64_t{Last} < int64_t{AttrRecordStartVcn(Record)} - 1) return false;
  TAttrDesc& Extent = First[First->LoadedExtents];
  Extent.Record = Record;
  Extent.State = 1;
  Extent.RunCount = CountExtentRuns(Record);
  First->LoadedExtents++;
  // The total over all loaded extents is kept in the first descriptor, beside each extent's own
  // RunCount.
  First->ValueOffsetOrRuns += Extent.RunCount;
  return true;
}

int32_t RunlistRunCount(const TAttrDesc* First) { return First->NonResident ? First->ValueOffsetOrRuns : 0; }

// One past the last VCN loaded so far, which is short of the attribute's end while extents are
// still to be added.
int32_t AttrEndVcn(const TAttrDesc* First) {
  if (First->LoadedExtents <= 0 || !First->NonResident) return 0;
  return AttrRecordLastVcn(First[First->LoadedExtents - 1].Record) + 1;
}

// N counts across extents: with 3 and 2 runs, N = 4 is the second run of the second extent. A
// sparse run returns true with Lcn -1.
bool RunlistGetRun(const TAttrDesc* First, int32_t N, int32_t& Lcn, int32_t& Length) {
  Lcn = -1;
  Length = 0;
  if (N < 0 || N >= RunlistRunCount(First)) return false;
  for (int32_t e = 0; e < First->LoadedExtents; e++) {
    const TAttrDesc& Extent = First[e];
    if (N >= Extent.RunCount) {
      N -= Extent.RunCount;
      continue;
    }
    TRunWalk Walk(Extent.Record);
    int64_t RunVcn = 0, RunLength = 0;
    int32_t RunLcn = -1;
    for (int32_t i = 0; i <= N; i++)
      if (!Walk.Next(RunVcn, RunLcn, RunLength)) return false;
    Lcn = RunLcn;
    Length = int32_t(RunLength);
    return true;
  }
  return false;
}

// Returns the run's index across extents, as RunlistGetRun counts it, or -1 outside the loaded
// range. For a run at VCN 10, LCN 100, length 8, Vcn 13 gives Lcn 103 and Left 5. A hole gives a
// valid index with Lcn -1.
int32_t FindRunOfVcn(const TAttrDesc* First, int32_t Vcn, int32_t& Lcn, int32_t& Left) {
  Lcn = -1;
  Left = 0;
  if (Vcn < 0 || Vcn >= AttrEndVcn(First)) return -1;
  int32_t Index = 0;
  for (int32_t e = 0; e < First->LoadedExtents; e++) {
    const TAttrDesc& Extent = First[e];
    if (AttrRecordLastVcn(Extent.Record) < Vcn) {
      Index += Extent.RunCount;
      continue;
    }
    TRunWalk Walk(Extent.Record);
    int64_t RunVcn = 0, RunLength = 0;
    int32_t RunLcn = -1;
    while (Walk.Next(RunVcn, RunLcn, RunLength)) {
      if (Vcn < RunVcn + RunLength) {
        if (Vcn < RunVcn) return -1;
        Lcn = RunLcn < 0 ? -1 : int32_t(RunLcn + (Vcn - RunVcn));
        Left = int32_t(RunVcn + RunLength - Vcn);
        return Index;
      }
      Index++;
    }
    return -1;
  }
  return -1;
}

// A hole and a VCN out of range both give -1; FindRunOfVcn tells them apart.
int32_t VcnToLcn(const TAttrDesc* First, int32_t Vcn) {
  int32_t Lcn = -1, Left = 0;
  FindRunOfVcn(First, Vcn, Lcn, Left);
  return Lcn;
}

int32_t LcnToVcnInExtent(const uint8_t* Record, int32_t Lcn) {
  if (Record == nullptr || Record[8] == 0 || Lcn < 0) return -1;
  TRunWalk Walk(Record);
  int64_t RunVcn = 0, RunLength = 0, Found = -1;
  int32_t RunLcn = -1;
  // The walk goes on after a hit, so the last matching run of the extent wins.
  while (Walk.Next(RunVcn, RunLcn, RunLength))
    if (RunLcn >= 0 && RunLcn <= Lcn && Lcn < RunLcn + RunLength) Found = RunVcn + (Lcn - RunLcn);
  return int32_t(Found);
}

int32_t LcnToVcn(const TAttrDesc* First, int32_t Lcn) {
  if (Lcn < 0) return -1;
  for (int32_t e = 0; e < First->LoadedExtents; e++) {
    const int32_t Vcn = LcnToVcnInExtent(First[e].Record, Lcn);
    if (Vcn >= 0) return Vcn;
  }
  return -1;
}

void UnloadAttrExtents(TAttrDesc* First) {
  for (int32_t e = 0; e < First->LoadedExtents; e++) {
    FreeBlock(First[e].Record);
    First[e].State = 0;
    First[e].RunCount = 0;
  }
  // With the count at 0 the lookups no longer reach the freed records, and loading can start again
  // at the first extent.
  First->LoadedExtents = 0;
  if (First->NonResident) First->ValueOffsetOrRuns = 0;
}

int32_t ClusterIo(TNtfsFs& Fs, int32_t Cluster, uint32_t Offset, TTransferBuffer& Buffer) {
  if (Buffer.Count == 0) return 0;
  // The last cluster touched: with 4096-byte clusters, Cluster 10, Offset 4000 and Count 200 end
  // in cluster 11.
  const int64_t Last = int64_t{Cluster} + (int64_t{Offset} + Buffer.Count - 1) / Fs.BytesPerCluster;
  const int64_t Sector = int64_t{Fs.SectorsPerCluster} * Cluster + Offset / Fs.BytesPerSector;
  if (Cluster < 0 || Last >= NtfsClusterCount(Fs) || Sector > UINT32_MAX) {
    Fs.Disk->Reports->Status(NtfsBeyondVolumeText, nullptr);
    if (Buffer.Write != 0) Buffer.Data += Buffer.Count;
    else TransferZeroFill(Buffer, Buffer.Count);
    return fseIoError;
  }
  const uint32_t InSector = Offset % Fs.BytesPerSector;
  const uint32_t Error = Buffer.Write != 0 ? WriteVolumeSectors(*Fs.Disk, Fs.StartSector, Fs.BytesPerSector,
                                                                uint32_t(Sector), InSector, Buffer.Data, Buffer.Count)
                                           : ReadVolumeSectors(*Fs.Disk, Fs.StartSector, Fs.BytesPerSector,
                                                               uint32_t(Sector), InSector, Buffer.Data, Buffer.Count);
  // Data moves on even after an error, so the caller can go on with the next piece.
  Buffer.Data += Buffer.Count;
  return Error == 0 ? 0 : fseIoError;
}

namespace {

// Bytes of the transfer that no cluster backs: zeros for a read, skipped for a write.
void SkipOrZero(TTransferBuffer& Buffer, uint32_t N) {
  if (Buffer.Write != 0) Buffer.Data += N;
  else TransferZeroFill(Buffer, N);
}

}  // namespace

// On return Count holds the bytes that lay within the loaded extents, failed pieces included; only
// the result tells of errors.
int32_t TransferAttrClusters(TNtfsFs& Fs, const TAttrDesc* First, int32_t Vcn, uint32_t Offset,
                             TTransferBuffer& Buffer) {
  if (Buffer.Count == 0) return 0;
  const int64_t B = Fs.BytesPerCluster;
  const int64_t End = AttrEndVcn(First);
  // Starting outside the loaded extents is no error: a read gets zeros, and Count becomes 0.
  if (Vcn < 0 || Vcn >= End) {
    if (Buffer.Write == 0) std::memset(Buffer.Data, 0, Buffer.Count);
    Buffer.Count = 0;
    return 0;
  }
  const int64_t Available = (End - Vcn) * B - Offset;
  int64_t Wanted = Buffer.Count;
  if (Wanted > Available) {
    // The tail past the end is cleared first, while Data still points at the start of the
    // transfer. With End 10, Vcn 9, Offset 96 and 4096-byte clusters, 4000 bytes are available, so
    // a read of 5000 has its last 1000 zeroed.
    if (Buffer.Write == 0) std::memset(Buffer.Data + Available, 0, size_t(Wanted - Available));
    Wanted = Available;
  }
  int32_t Result = 0, Lcn = -1, Left = 0;
  int32_t Run = FindRunOfVcn(First, Vcn, Lcn, Left);
  int64_t Moved = 0;
  int64_t Off = Offset;
  while (Moved < Wanted) {
    if (Run < 0) {
      SkipOrZero(Buffer, uint32_t(Wanted - Moved));
      Moved = Wanted;
      Result = fseIoError;
      break;
    }
    const int64_t InRun = int64_t{Left} * B - Off;
    const int64_t Piece = Wanted - Moved < InRun ? Wanted - Moved : InRun;
    if (Piece > 0) {
      if (Lcn < 0) {
        SkipOrZero(Buffer, uint32_t(Piece));
        // A hole reads as zeros without error, but a write there stores nothing and has to be
        // reported.
        if (Buffer.Write != 0) Result = fseBadStructure;
      } else {
        // ClusterIo works on a copy cut to this piece; only the advanced Data is taken back.
        TTransferBuffer Part = Buffer;
        Part.Count = uint32_t(Piece);
        const int32_t Error = ClusterIo(Fs, int32_t(Lcn + Off / B), uint32_t(Off % B), Part);
        Buffer.Data = Part.Data;
        // An error does not stop the loop: later runs are still transferred, and the latest error
        // is the one returned.
        if (Error != 0) Result = Error;
      }
      Moved += Piece;
    }
    Off = 0;
    Run++;
    if (Moved < Wanted && !RunlistGetRun(First, Run, Lcn, Left)) Run = -1;
  }
  Buffer.Count = uint32_t(Moved);
  return Result;
}
