// Growing FILE records into MFT fragments, exploring the MFT areas that $MFT's runs and boot
// sectors point at.
#include <cstdlib>
#include <cstring>
#include <new>

#include "disk/sector_io.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_record.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "partitions/partition_tests.h"
#include "partitions/scan/ntfs_record_checks.h"
#include "partitions/scan/ntfs_scan_parts.h"
#include "partitions/scan/ntfs_scan_progress.h"

namespace {

// Tests the signature and the sequence count before touching the buffer, then applies the fixups
// in place. With 512-byte sectors a 1024-byte record must count 3: one check value plus one entry
// per sector.
bool FixedFileRecord(uint8_t* Record, uint32_t Bps, uint32_t Size) {
  return NtLoad32(Record) == NtfsFileSignature && ScanRecordSequenceCount(Record, Bps) == Size / Bps + 1 &&
         CheckAndApplyFixups(Bps, Record, NtfsFileSignature, Size);
}

}  // namespace

bool ReadScanFileRecord(TNtfsScanState& State, uint32_t Sector, uint32_t& Size) {
  TDisk& Disk = *State.Disk;
  const uint32_t Bps = Disk.Geometry.BytesPerSector;
  if (Sector > State.LastSector || ReadSectors(Disk, Sector, 0, State.Record, Bps) != deOk) return false;
  // The record's size isn't known yet, so it comes from the first sector's sequence count: a count
  // of 3 with 512-byte sectors gives 1024 bytes.
  const uint32_t u = ScanRecordSequenceCount(State.Record, Bps);
  // Zero is ruled out before u - 1 is used, and the record must end by LastSector. The subtraction
  // can't wrap because Sector was checked above.
  if (u == 0 || u - 1 > State.LastSector - Sector + 1) return false;
  Size = (u - 1) * Bps;
  if (Size > Bps && ReadSectors(Disk, Sector + 1, 0, State.Record + Bps, Size - Bps) != deOk) return false;
  return FixedFileRecord(State.Record, Bps, Size);
}

namespace {

// A fragment being grown, with the folder records met (by their sector) until their MFT
// numbers are known.
struct TGrowing {
  TMftFragment F;
  // Runs parallel to F.IndexRuns, entry for entry; BuildFragment turns it into F.FolderNumbers and
  // frees it.
  uint32_t* FolderSectors;
  uint32_t FolderRoom;
  // Set once memory runs out: folders already gathered stay, later ones are dropped.
  uint8_t FoldersFailed;
};

// Both arrays grow together, 32 entries at a time. Each realloc result is stored at once, because
// a successful call has already released the old block. FolderRoom rises only when both have
// grown, so it never exceeds the smaller array.
void AddFolder(TGrowing& G, uint32_t Sector, uint16_t Sequence, int32_t Lcn) {
  if (G.FoldersFailed) return;
  if (G.F.FolderCount == G.FolderRoom) {
    const uint32_t Room = G.FolderRoom + 32;
    auto* Sectors = static_cast<uint32_t*>(std::realloc(G.FolderSectors, Room * sizeof(uint32_t)));
    if (Sectors != nullptr) G.FolderSectors = Sectors;
    auto* Runs = static_cast<TFolderRun*>(std::realloc(G.F.IndexRuns, Room * sizeof(TFolderRun)));
    if (Runs != nullptr) G.F.IndexRuns = Runs;
    if (Sectors == nullptr || Runs == nullptr) {
      G.FoldersFailed = 1;
      return;
    }
    G.FolderRoom = Room;
  }
  G.FolderSectors[G.F.FolderCount] = Sector;
  G.F.IndexRuns[G.F.FolderCount] = {Sequence, Lcn};
  G.F.FolderCount++;
  G.F.IndexRunCount = G.F.FolderCount;
}

// Finds where cluster boundaries fall, as a sector number modulo the cluster size; -1 means not
// known yet. A record larger than a cluster starts on a boundary itself. Otherwise the MFT number
// tells how far into its cluster the fragment starts: with c = 8, r = 2, FirstMft = 5 and
// StartSector = 1002, Back is 2 and the offset is 1000 % 8 = 0.
void DeriveClusterOffset(TMftFragment& F) {
  const uint32_t c = F.ClusterSectors, r = F.RecordSectors;
  if (F.ClusterOffset != -1 || c == 0 || r == 0) return;
  if (c == 1) F.ClusterOffset = 0;
  else if (c < r) F.ClusterOffset = int32_t(F.StartSector % c);
  else if (F.FirstMft != -1) {
    const uint64_t Back = uint64_t(r) * (uint32_t(F.FirstMft) % (c / r));
    F.ClusterOffset = int32_t((uint64_t(F.StartSector) + c - Back % c) % c);
  }
}

// Joins one record to the fragment's end or front, or returns false, which ends the growth.
// Numbers and sizes are all compared before Count, StartSector or FirstMft change, so a rejected
// record leaves these as they were.
bool AddRecordToFragment(TNtfsScanState& State, TGrowing& G, const uint8_t* Record, uint32_t Sector, bool Forward) {
  TMftFragment& F = G.F;
  TFileRecordFacts Facts;
  if (!AnalyseFileRecord(Record, State.Disk->Geometry.BytesPerSector, Facts)) return false;
  if (F.RecordSectors == 0) F.RecordSectors = Facts.RecordSectors;
  if (Facts.RecordSectors != F.RecordSectors) return false;
  int32_t First = F.FirstMft;
  // Formatting leaves the reserved records that are not in use with the number field 0: only
  // the $MFT record itself truly carries number 0.
  const bool InUse = (NtLoad16(Record + 0x16) & 1) != 0;
  const int32_t m = Facts.MftNumber == 0 && !InUse ? -1 : Facts.MftNumber;
  if (m != -1) {
    if (uint32_t(m) >= State.MaxMft) return false;
    if (Forward) {
      // The first numbered record also numbers those before it: after three records without a
      // number, number 10 makes the first one 7.
      if (First == -1 && uint32_t(m) >= F.Count) First = m - int32_t(F.Count);
      if (First == -1 || int64_t(First) + F.Count != m) return false;
    } else {
      // Here First is the number of the record now in front, so the new one must be exactly one
      // lower; an unknown First is inferred from it.
      if (First == -1) First = m + 1;
      if (First - 1 != m) return false;
    }
  }
  // A size of 0 means the record tells nothing about it, so only two known, different sizes are a
  // conflict.
  if (Facts.ClusterSectors != 0 && F.ClusterSectors != 0 && Facts.ClusterSectors != F.ClusterSectors) return false;
  if (Facts.IndexSectors != 0 && F.IndexSectors != 0 && Facts.IndexSectors != F.IndexSectors) return false;
  F.FirstMft = First;
  F.Count++;
  // Start and first number move back together, which keeps FirstMft the number of the record at
  // StartSector.
  if (!Forward) {
    F.StartSector -= F.RecordSectors;
    if (F.FirstMft != -1) F.FirstMft--;
  }
  if (F.ClusterSectors == 0) F.ClusterSectors = Facts.ClusterSectors;
  if (F.IndexSectors == 0) F.IndexSectors = Facts.IndexSectors;
  if (uint32_t(Facts.HighestCluster) > F.HighestCluster) F.HighestCluster = uint32_t(Facts.HighestCluster);
  DeriveClusterOffset(F);
  // Only a numbered base record (base reference 0) with an index allocation counts as a folder
  // here; an extension record has the reference of its base in this field.
  if (m != -1 && NtLoad64(Record + 0x20) == 0 && Facts.IndexAlloc != nullptr) {
    uint16_t Sequence = 0;
    const int32_t Lcn =
        FirstIndexRunLcn(Record, Facts.RecordSectors * State.Disk->Geometry.BytesPerSector, frnIndexAlloc, Sequence);
    if (Lcn >= 0) AddFolder(G, Sector, Sequence, Lcn);
  }
  return true;
}

// Records from Sector in one direction, in batches of up to 64 KiB.
void GrowFragment(TNtfsScanState& State, TGrowing& G, uint32_t Sector, bool Forward) {
  TDisk& Disk = *State.Disk;
  const uint32_t Bps = Disk.Geometry.BytesPerSector;
  const uint32_t r = G.F.RecordSectors;
  const uint32_t Bytes = r * Bps;
  // At least one record per batch, so that the loop moves on; 1024-byte records give 64.
  const uint32_t PerBatch = NtfsScanRecordMax / Bytes ? NtfsScanRecordMax / Bytes : 1;
  uint64_t Position = Sector;  // forward: the next record; backward: the end of the next batch
  TProgressShown Shown(Disk.Reports);
  while (true) {
    uint64_t From = Position;
    uint32_t n = PerBatch;
    if (Forward) {
      const uint64_t Left = (uint64_t(State.LastSector) + 1 - Position) / r;
      if (Position > State.LastSector || Left == 0) return;
      if (n > Left) n = uint32_t(Left);
    } else {
      // Backward growth ends when less than a whole record lies before Position.
      if (Position < r) return;
      if (n > Position / r) n = uint32_t(Position / r);
      From = Position - uint64_t(n) * r;
    }
    if (Forward && Shown.Reports != nullptr)
      ReportFragmentRead(*Shown.Reports, State.Fragments->Count, G.F.Count), Shown.Any = true;
    ReadSectors(Disk, uint32_t(From), 0, State.Batch, n * Bytes);
    for (uint32_t k = 0; k < n; k++) {
      // Backward, a batch is taken from its last record down, since each record must touch the
      // fragment's present start. With Position 100, r = 2 and n = 50, the first record tried is
      // at sector 98.
      const uint32_t i = Forward ? k : n - 1 - k;
      uint8_t* Record = State.Batch + size_t(i) * Bytes;
      const uint32_t At = uint32_t(From + uint64_t(i) * r);
      // The first record that is unsound or doesn't fit ends this direction; the rest of the batch
      // is ignored.
      if (!FixedFileRecord(Record, Bps, Bytes) || !AddRecordToFragment(State, G, Record, At, Forward)) return;
    }
    Position = Forward ? From + uint64_t(n) * r : From;
  }
}

// Gives the stronger vote to record 1 in a short fragment and to record 0 in a longer one. The
// mirror holds only the first few records and is described by record 1, while the MFT itself is
// described by record 0.
uint32_t ShortFragmentVote(const TMftFragment& F, bool RecordOne) {
  const bool Short = F.Count < 5 || uint64_t(F.RecordSectors) * F.Count <= F.ClusterSectors;
  return (Short == RecordOne) ? 2 : 1;
}

// The start the record at Sector implies when its $DATA begins at sector Base (record 0 of the
// copy), -1 none.
int32_t StartFromMftRecord(TNtfsScanState& State, const TMftFragment& F, uint64_t Sector, uint64_t Base) {
  if (Sector > State.LastSector) return -1;
  uint16_t Sequence = 0;
  const int32_t Lcn = ReadFirstRunLcn(*State.Disk, uint32_t(Sector), State.Record, frnData, Sequence);
  if (Lcn < 0) return -1;
  // The first run's cluster, in sectors, is subtracted from Base: with c = 8, Lcn 786432 and Base
  // 6291519 the volume starts at sector 63. An offset beyond Base would put the start before the
  // disk.
  const uint64_t Offset = uint64_t(F.ClusterSectors) * uint32_t(Lcn);
  if (Offset > Base) return -1;
  return int32_t(Base - Offset);
}

// Returns the table index of the fragment holding Sector, growing it first if none is known, or
// -1. New stays false only when the fragment was already there; it is true after a failed attempt
// too.
int32_t BuildFragment(TNtfsScanState& State, int32_t FirstMft, uint32_t Sector, bool& New) {
  TFragmentTable& Table = *State.Fragments;
  New = false;
  const int32_t Known = FindFragmentAt(Table, Sector);
  if (Known >= 0) {
    TMftFragment& K = Table.Items[Known];
    if (K.FirstMft == -1 && FirstMft != -1 && K.StartSector == Sector) K.FirstMft = FirstMft;
    return Known;
  }
  New = true;
  uint32_t Size = 0;
  // This read only supplies the record size. Count starts at 0, and the forward pass reads the
  // same record again and puts it through the same checks as its successors.
  if (!ReadScanFileRecord(State, Sector, Size)) return -1;
  TGrowing G{};
  G.F.RecordSectors = Size / State.Disk->Geometry.BytesPerSector;
  G.F.StartSector = Sector;
  G.F.FirstMft = FirstMft;
  // Zero would be a valid offset, so unknown has to be set explicitly.
  G.F.ClusterOffset = -1;
  // Forward goes first: it accepts the record at Sector and may settle FirstMft, against which the
  // records in front are then checked.
  GrowFragment(State, G, Sector, true);
  if (G.F.Count > 0) GrowFragment(State, G, G.F.StartSector, false);
  TMftFragment& F = G.F;
  if (F.Count == 0) {
    std::free(G.FolderSectors);
    FreeFragment(F);
    return -1;
  }
  // Folder positions become MFT numbers once the fragment knows its first one.
  if (F.FolderCount > 0) {
    F.FolderNumbers = static_cast<int32_t*>(std::malloc(F.FolderCount * sizeof(int32_t)));
    if (F.FolderNumbers == nullptr) {
      std::free(F.IndexRuns);
      F.IndexRuns = nullptr;
      F.FolderCount = F.IndexRunCount = 0;
    }
    for (uint32_t j = 0; j < F.FolderCount; j++) {
      // Worked out only after both passes, because backward growth moves StartSector. With
      // StartSector 1000, r = 2 and FirstMft 30, a folder at sector 1010 gets number 35.
      const int32_t Relative = int32_t((G.FolderSectors[j] - F.StartSector) / F.RecordSectors);
      F.FolderNumbers[j] = F.FirstMft == -1 ? Relative : F.FirstMft + Relative;
    }
  }
  std::free(G.FolderSectors);
  // Without a cluster size, cluster numbers can't be turned into sectors, so there is nothing to
  // vote with.
  if (F.ClusterSectors != 0) {
    F.StartVotes = new (std::nothrow) TVoteTable;
    if (F.StartVotes != nullptr) {
      InitVoteTable(*F.StartVotes, NtfsVoteCapacity);
      if (F.FirstMft != -1)
        for (uint32_t j = 0; j < F.FolderCount; j++)
          VoteFromIndxTable(State, F.ClusterSectors, F.FolderNumbers[j], F.IndexRuns[j].Sequence,
                            F.IndexRuns[j].FirstLcn, *F.StartVotes);
    }
  }
  // The fragment may be the MFT or its mirror. Records 0 and 1 describe one each, so both are
  // tried against the same Record0, and the votes weigh the two answers.
  if (F.StartVotes != nullptr && (F.FirstMft == 0 || F.FirstMft == 1)) {
    const uint64_t Record0 = uint64_t(F.StartSector) - uint64_t(F.RecordSectors) * uint32_t(F.FirstMft);
    if (F.FirstMft == 0) {
      const int32_t Start0 = StartFromMftRecord(State, F, Record0, Record0);
      if (Start0 >= 0) AddVotes(*F.StartVotes, Start0, int32_t(ShortFragmentVote(F, false)), 0);
    }
    const int32_t Start1 = StartFromMftRecord(State, F, Record0 + F.RecordSectors, Record0);
    if (Start1 >= 0) AddVotes(*F.StartVotes, Start1, int32_t(ShortFragmentVote(F, true)), 0);
  }
  // Recounts the weaker starts folder by folder; m is the number of folders not yet accounted for.
  // With 20 folders, a start with 4 votes is recounted (8 < 20); if 15 confirm it, it gains 11
  // votes and m falls to 5, so a start with 3 votes is then skipped (6 >= 5).
  if (F.StartVotes != nullptr && F.FolderCount > 0) {
    int32_t m = int32_t(F.FolderCount);
    for (int32_t i = 0; i < F.StartVotes->Count; i++) {
      const TVoteEntry E = F.StartVotes->Entries[i];
      if (E.Votes <= 1 || 2 * E.Votes >= m || int32_t(F.Passed) >= m) continue;
      const int32_t n = CountFolderConfirmations(State, F, uint32_t(E.Value));
      if (n > E.Votes) AddVotes(*F.StartVotes, E.Value, n - E.Votes, 0);
      m = m > n ? m - n : 0;
      if (n > 1) F.Passed += uint32_t(n);
    }
  }
  F.Selected = 1;
  // Only fragments beginning at record 0, 1 or 2 are left open for FollowMftRuns.
  F.RunsFollowed = F.FirstMft == -1 || F.FirstMft > 2 ? 1 : 0;
  // With no folders and neither record 0 nor 1 at the front, nothing has voted, so the empty table
  // is dropped.
  if (F.StartVotes != nullptr && F.FolderCount == 0 && (F.FirstMft == -1 || F.FirstMft > 1)) {
    delete F.StartVotes;
    F.StartVotes = nullptr;
  }
  // The votes are copied before F goes into the table, and the loop below runs on the copy,
  // because EvaluateStartSector gets the whole State to work on.
  TVoteTable Strong{};
  if (F.StartVotes != nullptr) Strong = *F.StartVotes;
  const int32_t Index = AddFragment(Table, F);
  for (int32_t i = 0; Index >= 0 && i < Strong.Count; i++)
    if (Strong.Entries[i].Votes > 1)
      EvaluateStartSector(State, uint32_t(Strong.Entries[i].Value), Strong.Entries[i].Votes);
  return Index;
}

}  // namespace

// Builds the fragment at Sector, then looks for neighbours directly before and after it. FirstMft
// applies to the fragment at Sector alone; the neighbours are built with -1. A Span of 0 means a
// lone record, and a known fragment there ends the call. Otherwise Span is how many sectors are
// searched even across unreadable records.
void ExploreMftArea(TNtfsScanState& State, int32_t FirstMft, uint32_t RecordSectors, uint32_t Sector, uint32_t Span) {
  TFragmentTable& Table = *State.Fragments;
  // The walk's texts (fragments read, sectors left) go when it ends.
  TProgressShown Shown(State.Disk->Reports);
  uint32_t Size = 0;
  bool New = false;
  // These values serve when the record at Sector can't be read: Low 0 skips the backward walk, and
  // the forward one begins one record further on.
  uint64_t t = RecordSectors, Low = 0, High = uint64_t(Sector) + RecordSectors;
  const bool Read = Span == 0 || ReadScanFileRecord(State, Sector, Size);
  if (Read) {
    const int32_t i = BuildFragment(State, FirstMft, Sector, New);
    if (i < 0 || (!New && Span == 0)) return;
    const TMftFragment& F = Table.Items[i];
    t = F.RecordSectors;
    Low = F.StartSector;
    High = FragmentEnd(F);
    // Keeps High a whole number of records from Sector: with Sector 1001, t = 2 and a fragment end
    // of 1010, it becomes 1009.
    if (Span != 0 && t != 0 && High > Sector) High = Sector + (High - Sector) / t * t;
  }
  // A step of 0 (a damaged log's fragment, an unread record) would never end.
  if (t == 0) return;
  for (uint64_t p = Low >= t ? Low - t : 0; p != 0;) {
    if (!ReadScanFileRecord(State, uint32_t(p), Size)) break;
    const int32_t i = BuildFragment(State, -1, uint32_t(p), New);
    if (i < 0 || Table.Items[i].StartSector < t) break;
    const uint64_t Next = Table.Items[i].StartSector - t;
    // The walk must get strictly lower each round, or it would not end.
    if (Next >= p) break;
    p = Next;
  }
  const uint64_t Goal = uint64_t(Sector) + Span;
  while (High + t <= uint64_t(State.LastSector) + 1) {
    if (ReadScanFileRecord(State, uint32_t(High), Size)) {
      const int32_t i = BuildFragment(State, -1, uint32_t(High), New);
      if (i < 0) break;
      const uint64_t End = FragmentEnd(Table.Items[i]);
      // A fragment that ends no further than High still moves the walk on by one record.
      High = End > High ? End : High + t;
    } else {
      // Up to Goal, gaps are stepped over a record at a time; from Goal on, the first unreadable
      // record ends the walk.
      if (High >= Goal) break;
      if (Shown.Reports != nullptr) ReportFragmentNotFound(*Shown.Reports, Goal - High), Shown.Any = true;
      High += t;
    }
  }
}

// A record inside a known fragment is skipped. RecordSectors 0 is enough here, since with Span 0
// the size comes from the fragment or the walk ends.
void ExploreFileRecord(TNtfsScanState& State, uint32_t Sector) {
  if (FindFragmentAt(*State.Fragments, Sector) >= 0) return;
  ExploreMftArea(State, -1, 0, Sector, 0);
  FollowMftRuns(State);
}

namespace {

// For a fragment that begins with record 0, places the runs of its $DATA on the disk once for each
// strong start and explores every run that lands there. RunsFollowed is set first, so an early
// return counts as done too.
void FollowFragmentRuns(TNtfsScanState& State, int32_t Index) {
  TMftFragment& F = State.Fragments->Items[Index];
  F.RunsFollowed = 1;
  // Copied out because exploring adds fragments to the table; for the same reason the item is
  // looked up by Index again below.
  const uint32_t c = F.ClusterSectors, r = F.RecordSectors;
  if (F.FirstMft != 0 || c == 0 || r == 0) return;
  const int32_t Strong = CountStrongVotes(F.StartVotes);
  const uint32_t Bps = State.Disk->Geometry.BytesPerSector;
  for (int32_t s = 0; s < Strong; s++) {
    const uint32_t Start = uint32_t(GetStrongVote(State.Fragments->Items[Index].StartVotes, s));
    uint32_t Size = 0;
    if (!ReadScanFileRecord(State, State.Fragments->Items[Index].StartSector, Size)) return;
    // The $MFT record is kept apart: exploring reads other records into the record buffer.
    std::memcpy(State.Batch, State.Record, Size);
    uint8_t Mft[1024 + 64];
    const uint8_t* Data = FindNonResidentAttr(State.Batch, Size, frnData);
    if (Data == nullptr) return;
    // The least of the allocated, real and initialized sizes gives the record count, so 262144
    // bytes with 1024-byte records make 256.
    int64_t Least = NtLoad64(Data + 0x28);
    if (NtLoad64(Data + 0x30) < Least) Least = NtLoad64(Data + 0x30);
    if (NtLoad64(Data + 0x38) < Least) Least = NtLoad64(Data + 0x38);
    TMftFragment& G = State.Fragments->Items[Index];
    if (Least > 0 && uint64_t(Least) / (uint64_t(r) * Bps) <= UINT32_MAX)
      G.MftRecords = uint32_t(uint64_t(Least) / (uint64_t(r) * Bps));
    const uint32_t AttrLength = NtLoad32(Data + 4), RunsAt = NtLoad16(Data + 0x20);
    if (RunsAt >= AttrLength) return;
    const uint32_t RunBytes = AttrLength - RunsAt > 1024 ? 1024 : AttrLength - RunsAt;
    // The runs get a buffer of their own because exploring refills State.Batch while they are
    // still being decoded.
    std::memcpy(Mft, Data + RunsAt, RunBytes);
    const uint8_t* Run = Mft;
    int32_t Left = int32_t(RunBytes), Length = 0, Lcn = 0;
    bool Sparse = false;
    uint64_t Vcn = 0;
    while (DecodeRunPair(Run, Left, Length, Lcn, Sparse) == 0) {
      if (!Sparse && Lcn >= 0 && Length > 0) {
        const uint64_t Bytes0 = Vcn * c;  // in sectors
        uint64_t Sector = Start + uint64_t(c) * uint32_t(Lcn);
        uint64_t First = Bytes0 / r;
        // A run can begin in the middle of a record when clusters are smaller than records. With c
        // = 1, r = 2 and Vcn 5, the first whole record is number 3, one sector into the run.
        if (Bytes0 % r != 0) {
          Sector += r - Bytes0 % r;
          First++;
        }
        const uint64_t Span = uint64_t(c) * uint32_t(Length);
        if (Sector <= State.LastSector && First < State.MaxMft && Span <= UINT32_MAX)
          ExploreMftArea(State, int32_t(First), r, uint32_t(Sector), uint32_t(Span));
      }
      // Sparse runs are not explored but still take up file positions, so Vcn advances for them
      // too.
      Vcn += uint32_t(Length);
    }
  }
}

}  // namespace

// Count is read anew each round, so fragments added while runs are followed get their turn in the
// same loop. The candidates are refreshed once, after the last.
void FollowMftRuns(TNtfsScanState& State) {
  for (int32_t i = 0; i < State.Fragments->Count; i++)
    if (!State.Fragments->Items[i].RunsFollowed) FollowFragmentRuns(State, i);
  RefreshNtfsCandidates(State);
}

void ExploreMftFromBoot(TNtfsScanState& State, uint64_t Sector, uint32_t RecordSectors, bool IsMft) {
  if (Sector > State.LastSector) return;
  // The record there should be number 0. The search bridges unreadable records for 32 records at
  // the MFT and 8 at the mirror: 64 or 16 sectors when a record takes two.
  ExploreMftArea(State, 0, RecordSectors, uint32_t(Sector), RecordSectors * (IsMft ? 32 : 8));
  FollowMftRuns(State);
}

// The FILE record size a boot sector gives, in sectors; 1024 bytes when it names no sane size.
uint32_t BootRecordSectors(const uint8_t* Boot, uint32_t Bps, uint32_t ClusterSectors) {
  // The byte is signed: positive counts clusters, negative is a power of two in bytes, so 0xF6
  // (-10) means 1024.
  const int32_t v = int8_t(Boot[0x40]);
  uint64_t Bytes = 1024;
  if (v <= 0 && v >= -16) Bytes = uint64_t(1) << -v;
  else if (v > 0) Bytes = uint64_t(v) * ClusterSectors * Bps;
  if (Bytes < 512 || Bytes > NtfsScanRecordMax || Bytes % Bps != 0) Bytes = 1024;
  // Where a sector is larger than 1024 bytes, the fallback size would give 0 sectors, so it
  // becomes 1.
  return Bytes >= Bps ? uint32_t(Bytes / Bps) : 1;
}

void ReadVotedBootSectors(TNtfsScanState& State, bool RangeOnly) {
  const uint32_t Bps = State.Disk->Geometry.BytesPerSector;
  for (int32_t i = 0; i < State.StartVotes.Count; i++) {
    TVoteEntry& E = State.StartVotes.Entries[i];
    const uint32_t Start = uint32_t(E.Value);
    // SecondFlag marks a start already tried. It is set before the read, so a failed one isn't
    // repeated, but after the range test, so starts outside the range stay open for a call without
    // RangeOnly.
    if (E.SecondFlag) continue;
    if (RangeOnly && (Start < State.RangeFirst || Start > State.RangeLast)) continue;
    E.SecondFlag = 1;
    if (Start > State.LastSector || ReadSectors(*State.Disk, Start, 0, State.Record, Bps) != deOk) continue;
    if (!IsNtfsBootSector(State.Record, Bps)) continue;
    const uint32_t c = State.Record[0x0D];
    if (c == 0) continue;
    // No cluster number can reach the count of clusters on the whole disk; a negative one turns
    // huge as unsigned and fails the same test.
    const uint64_t Clusters = (uint64_t(State.LastSector) + 1) / c;
    // Everything needed from the boot sector is taken out before exploring, which overwrites
    // State.Record.
    const uint64_t Mft = uint64_t(NtLoad64(State.Record + 0x30)), Mirror = uint64_t(NtLoad64(State.Record + 0x38));
    const uint32_t r = BootRecordSectors(State.Record, Bps, c);
    if (Mft < Clusters) ExploreMftFromBoot(State, Start + Mft * c, r, true);
    if (Mirror < Clusters) ExploreMftFromBoot(State, Start + Mirror * c, r, false);
    i = -1;  // exploring may have moved the table's entries
  }
}
