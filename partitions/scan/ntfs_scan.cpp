/*
 * Drives the search for NTFS records over a sector range, coarse grid first and then ever finer
 * ones. PrepareNtfsScan allocates the state, SetNtfsScanRange chooses the first grid, and each
 * NtfsScanStep takes one sample. ScanBlock looks for records in the sampled block and hands them
 * on to be analysed, after which voted boot sectors are read and the candidates refreshed. Known
 * fragments and sectors already passed over are skipped to save reading. All progress lives in
 * TNtfsScanState, so a caller can stop between steps.
 */
#include "partitions/scan/ntfs_scan.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "disk/sector_io.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_record.h"
#include "partitions/scan/ntfs_record_checks.h"
#include "partitions/scan/ntfs_scan_parts.h"

bool PrepareNtfsScan(TNtfsScanState& State, TDisk& Disk) {
  // Clears every pointer so that FreeNtfsScanState can clean up after a partly failed allocation.
  // Pointers held from an earlier use are lost here, so such a state has to be freed first.
  std::memset(&State, 0, sizeof State);
  const uint32_t Bps = Disk.Geometry.BytesPerSector;
  if (Bps == 0 || Bps > NtfsScanRecordMax || Disk.Geometry.TotalSectors == 0) return false;
  State.Disk = &Disk;
  State.Selected = -1;
  State.LastSector = Disk.Geometry.TotalSectors - 1;
  State.MaxMft = Disk.Geometry.TotalSectors;
  InitVoteTable(State.StartVotes, NtfsVoteCapacity);
  // With 512-byte sectors a block is 32768 / 512 = 64 sectors; sectors above 32 KiB would give 0,
  // hence the minimum of 1.
  State.Block = NtfsScanBlockBytes / Bps ? NtfsScanBlockBytes / Bps : 1;
  State.BufferSectors = NtfsScanRecordMax / Bps;
  State.Fragments = new (std::nothrow) TFragmentTable();
  State.Indx = static_cast<TIndxEntry*>(std::calloc(NtfsIndxTableSize, sizeof(TIndxEntry)));
  State.Buffer = static_cast<uint8_t*>(std::malloc(NtfsScanRecordMax));
  State.Record = static_cast<uint8_t*>(std::malloc(NtfsScanRecordMax));
  State.Batch = static_cast<uint8_t*>(std::malloc(NtfsScanRecordMax));
  if (State.Fragments == nullptr || State.Indx == nullptr || State.Buffer == nullptr || State.Record == nullptr ||
      State.Batch == nullptr) {
    FreeNtfsScanState(State);
    return false;
  }
  return true;
}

void FreeNtfsScanState(TNtfsScanState& State) {
  // The table's contents are released before the table object that leads to them.
  if (State.Fragments != nullptr) FreeFragments(*State.Fragments);
  delete State.Fragments;
  std::free(State.Indx);
  std::free(State.Buffer);
  std::free(State.Record);
  std::free(State.Batch);
  DisposeScanSieve(State.Sieve);
  // Cleared pointers make NtfsScanStep return false on a freed state and keep a second call from
  // freeing anything twice.
  State.Sieve = nullptr;
  State.Fragments = nullptr;
  State.Indx = nullptr;
  State.Buffer = State.Record = State.Batch = nullptr;
}

namespace {

// Step must not be 0. Results beyond 32 bits are held at UINT32_MAX, which is past the last sector
// of any device.
uint32_t RoundUp(uint64_t Value, uint32_t Step) {
  const uint64_t r = (Value + Step - 1) / Step * Step;
  return r > UINT32_MAX ? UINT32_MAX : uint32_t(r);
}

}  // namespace

void SetNtfsScanRange(TNtfsScanState& State, uint32_t First, uint32_t Last) {
  if (Last > State.LastSector) Last = State.LastSector;
  if (First > Last) First = Last;
  // Setting the same range again keeps the progress made instead of starting over.
  if (!State.RangeChanged && State.Step != 0 && State.RangeFirst == First && State.RangeLast == Last) return;
  State.RangeChanged = 1;
  State.RangeFirst = First;
  State.RangeLast = Last;
  DisposeScanSieve(State.Sieve);  // made again for the new range by the next step
  State.Sieve = nullptr;
  // Step becomes the smallest power of two above half the range, but at least a block: 1000
  // sectors have a half of 500 and so a Step of 512, with first samples at 0 and 512 when the
  // range begins at 0.
  const uint64_t Half = (uint64_t(Last) - First + 1) / 2;
  uint64_t Step = 1;
  while (Step <= Half) Step <<= 1;
  while (Step < State.Block) Step <<= 1;
  State.Step = Step > 0x80000000u ? 0x80000000u : uint32_t(Step);
  State.Shift = 0;
  State.PassFirst = RoundUp(First, State.Step);
  State.NextSector = State.PassFirst;
}

// Step is 0 until a range has been set, so a freshly prepared state counts as complete.
bool IsNtfsScanComplete(const TNtfsScanState& State) { return State.Step == 0 || State.Block > State.Step; }

namespace {

void ReevaluateScan(TNtfsScanState& State) {
  // The sector behind the first track is where most volumes of a partitioned disk begin.
  const uint32_t Track = State.Disk->Geometry.SectorsPerTrack;
  // A start that already has a vote entry is not evaluated again.
  if (Track >= State.RangeFirst && Track <= State.RangeLast && FindVote(&State.StartVotes, int32_t(Track)) < 0)
    EvaluateStartSector(State, Track, 0);
  ReadVotedBootSectors(State, true);
  RefreshNtfsCandidates(State);
  // Cleared last; from here on SetNtfsScanRange can recognise an unchanged range.
  State.RangeChanged = 0;
}

// Passes over the INDX records of one index that follow the one at Sector.
uint32_t SkipIndexRecords(TNtfsScanState& State, uint32_t Sector, uint32_t End, uint32_t SequenceCount) {
  const uint32_t Bps = State.Disk->Geometry.BytesPerSector;
  const uint32_t r = SequenceCount - 1;
  while (uint64_t(Sector) + r <= End) {
    uint32_t Size = 0;
    // One sector is enough to turn down most other content before the whole record is read. VCN 0
    // ends the skipping because it starts another index, which deserves its own analysis.
    if (ReadSectors(*State.Disk, Sector, 0, State.Record, Bps) != deOk || NtLoad32(State.Record) != NtfsIndxSignature ||
        NtLoad16(State.Record + 6) != SequenceCount || !ReadIndxAt(*State.Disk, Sector, State.Record, Size) ||
        IndxRecordVcn(State.Record) == 0)
      break;
    Sector += r;
  }
  return Sector;
}

// Count must not exceed BufferSectors, as the block is read into State.Buffer in one go.
void ScanBlock(TNtfsScanState& State, uint32_t Start, uint32_t Count) {
  TDisk& Disk = *State.Disk;
  const uint32_t Bps = Disk.Geometry.BytesPerSector;
  // A read error leaves only the first sector to look at.
  const bool ReadOk = ReadSectors(Disk, Start, 0, State.Buffer, Count * Bps) == deOk;
  if (!ReadOk) Count = 1;
  const uint32_t End = Start + Count;
  uint32_t p = Start;
  while (p < End) {
    const int32_t Inside = FindFragmentAt(*State.Fragments, p);
    if (Inside >= 0) {
      const uint64_t FragmentStop = FragmentEnd(State.Fragments->Items[Inside]);
      // The fragment's end is exclusive, so scanning resumes right on it, or stops when it lies
      // beyond the block.
      p = FragmentStop > End ? End : uint32_t(FragmentStop);
      continue;
    }
    const uint8_t* Sector = State.Buffer + size_t(p - Start) * Bps;
    const uint32_t Signature = NtLoad32(Sector);
    const uint32_t u = ScanRecordSequenceCount(Sector, Bps);
    if ((Signature != NtfsFileSignature && Signature != NtfsIndxSignature) || u == 0) {
      // Noted only after a good read. Sectors that look like a record but fail to read below are
      // not noted, so a later pass tries them again.
      if (ReadOk && State.Sieve != nullptr) NoteSectorKind(*State.Sieve, Disk, p, skPassed);
      p++;
      continue;
    }
    const uint32_t r = u - 1;
    // The record is read again on its own, into a buffer that holds the largest one.
    uint32_t Size = 0;
    if (Signature == NtfsIndxSignature) {
      if (!ReadIndxAt(Disk, p, State.Record, Size)) {
        p++;
        continue;
      }
      AnalyseIndxRecord(State, p, r);
      ReadVotedBootSectors(State, false);
      p = SkipIndexRecords(State, p + r, End, u);
    } else {
      if (!ReadScanFileRecord(State, p, Size)) {
        p++;
        continue;
      }
      ExploreFileRecord(State, p);
      ReadVotedBootSectors(State, false);
      // Moves past the whole record; p may go beyond End when the record is longer than what is
      // left of the block.
      p += r;
    }
    // Runs after each record found, so the candidates follow the new evidence within the same
    // block.
    RefreshNtfsCandidates(State);
  }
}

// The scan passes over every sector that starts no FILE or INDX record.
TSectorKind NtfsSectorKind(const uint8_t* Sector, uint32_t BytesPerSector) {
  const uint32_t Signature = NtLoad32(Sector);
  const bool Record = (Signature == NtfsFileSignature || Signature == NtfsIndxSignature) &&
                      ScanRecordSequenceCount(Sector, BytesPerSector) != 0;
  // A possible record start stays unknown rather than passed, which forces its block to be
  // scanned.
  return Record ? skUnknown : skPassed;
}

// A block whose sectors were all read before and passed over (no record starts in them) would
// be passed over again: it is not read.
bool AreAllPassed(TNtfsScanState& State, uint32_t Start, uint32_t End) {
  if (State.Sieve == nullptr) return false;
  ReadSieveAhead(*State.Sieve, *State.Disk, Start, End - Start, NtfsSectorKind);
  // The skip stops at the first sector not known as passed, so only a result of End clears the
  // whole block.
  return SkipPassedSectors(*State.Sieve, *State.Disk, Start, End) == End;
}

}  // namespace

// Does not move past the sample it returns; NtfsScanStep advances NextSector, and until then
// repeated calls give the same sector.
int64_t NextNtfsSample(TNtfsScanState& State) {
  while (!IsNtfsScanComplete(State)) {
    if (State.NextSector <= State.RangeLast) return State.NextSector;
    // Each pass after the first samples the midpoints of the grid before it.
    if (State.Shift != 0) State.Step /= 2;
    State.Shift = State.Step / 2;
    // Gives the first midpoint not before the range. From sector 0 with Step 512 the first pass
    // takes 0 and 512, the second has Shift 256 and takes 256 and 768, and the third has Step 256
    // and starts at 128.
    State.PassFirst = RoundUp(uint64_t(State.RangeFirst) + State.Shift, State.Step) - State.Shift;
    State.NextSector = State.PassFirst;
  }
  return -1;
}

bool NtfsScanStep(TNtfsScanState& State) {
  if (State.Disk == nullptr || State.Buffer == nullptr) return false;
  if (State.Block > State.BufferSectors) State.Block = State.BufferSectors;
  // Has to come before sampling so that the candidates belong to the new range.
  if (State.RangeChanged) ReevaluateScan(State);
  const int64_t Sample = NextNtfsSample(State);
  if (Sample < 0) return false;
  const uint32_t s = uint32_t(Sample);
  const uint64_t Following = uint64_t(s) + State.Step;
  // RangeLast + 1 means the pass is finished. It cannot wrap, since RangeLast is at most the
  // sector count minus 2^0 and that count fits 32 bits.
  const uint32_t AfterStep = Following > uint64_t(State.RangeLast) ? State.RangeLast + 1 : uint32_t(Following);
  const int32_t Inside = FindFragmentAt(*State.Fragments, s);
  if (Inside >= 0) {
    // On to the first sample of this pass's grid behind the fragment.
    const uint64_t End = FragmentEnd(State.Fragments->Items[Inside]);
    // With PassFirst 256, Step 512 and a fragment ending at 900, the distance 644 rounds up to
    // 1024 and the next sample is 1280.
    const uint64_t Next = State.PassFirst + uint64_t(RoundUp(End - State.PassFirst, State.Step));
    State.NextSector = Next > State.RangeLast ? State.RangeLast + 1 : uint32_t(Next);
    return true;
  }
  if (s % (2 * uint64_t(State.Step)) == 0 && s / 2 > State.Step) {
    State.NextSector = AfterStep;
    return true;
  }
  // Half-open: a block never runs past the buffer or the device.
  const uint64_t Stop = uint64_t(s) + State.Block;
  const uint32_t End = Stop > uint64_t(State.LastSector) + 1 ? State.LastSector + 1 : uint32_t(Stop);
  // Made on first need, after a range change has dropped the old one. It reaches a block beyond
  // RangeLast because a sample taken there reads on past the range.
  if (State.Sieve == nullptr)
    State.Sieve = MakeScanSieve(*State.Disk, State.RangeFirst, uint64_t(State.RangeLast) + State.Block);
  if (!AreAllPassed(State, s, End)) ScanBlock(State, s, End - s);
  State.NextSector = AfterStep;
  return true;
}
