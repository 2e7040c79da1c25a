/*
 * Decides which runs of MFT records found by a disk scan belong to an open NTFS volume and are not
 * already reached through its own $MFT. The volume's geometry is first put in the form of a scan
 * candidate, which the later steps compare against. They then pass their result along in the
 * Selected flags of the shared fragment table, so the volume takes its list only after the last
 * flag is cleared.
 */
#include "app/volumes/ntfs_scan_match.h"

#include <memory>
#include <new>

#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "fs/ntfs/ntfs_volume.h"
#include "partitions/scan/ntfs_scan.h"

namespace {

// The matched fragments of the volume rebuilt from the table's selection.
void TakeSelectedFragments(TNtfsVolume& Volume, TFragmentTable& Table) {
  // Emptied first, so a failed allocation leaves the volume with no fragments rather than old
  // indexes.
  Volume.ScanFragments = nullptr;
  Volume.MatchedCount = Volume.MatchedRecords = Volume.MatchedEnd = 0;
  auto List = std::unique_ptr<TMatchedFragments>(new (std::nothrow) TMatchedFragments());
  if (List == nullptr) return;
  int32_t Records = 0;
  BuildVolumeFromFragments(*List, Table, Records);
  for (int32_t m = 0; m < List->Count && m < NtfsMaxMatchedFragments; m++) Volume.Matched[m] = List->Items[m];
  Volume.MatchedCount = List->Count;
  Volume.MatchedRecords = Records;
  Volume.MatchedEnd = List->HighestEnd;
  // The volume borrows the table's array, and Matched indexes into it: the table must outlive that
  // use and keep its order.
  Volume.ScanFragments = Table.Items;
}

// The scan's first candidate that can be this volume takes its layout and is chosen.
void ChooseVolumeCandidate(TNtfsScanState& Scan, const TNtfsCandidate& P) {
  Scan.Selected = -1;
  for (int32_t i = 0; i < Scan.CandidateCount && i < NtfsMaxCandidates; i++) {
    const TNtfsCandidate& C = Scan.Candidates[i];
    if (C.RecordSectors != P.RecordSectors) continue;
    // A cluster size of 0 or a start of -1 is unknown to the scan and fits any volume; the record
    // size must be equal.
    if (C.ClusterSectors != 0 && C.ClusterSectors != P.ClusterSectors) continue;
    if (C.StartSector != -1 && C.StartSector != P.StartSector) continue;
    Scan.Candidates[i] = P;
    Scan.Selected = i;
    return;
  }
}

// With its own $MFT readable, the volume reads the system records through it: the mirror's copy
// of records 0 to 3 elsewhere would list them twice.
void UnselectMirrorCopies(const TNtfsFs& Fs, const TNtfsCandidate& P, TFragmentTable& Table) {
  if (Fs.Mft == nullptr) return;
  const uint64_t MftSector = uint64_t(Fs.StartSector) + uint64_t(Fs.MftCluster) * P.ClusterSectors;
  for (int32_t i = 0; i < Table.Count; i++)
    if (Table.Items[i].FirstMft == 0 && Table.Items[i].StartSector != MftSector) Table.Items[i].Selected = 0;
}

}  // namespace

TNtfsCandidate CandidateOfVolume(const TNtfsFs& Fs) {
  const uint32_t Device = Fs.DeviceSectorSize != 0 ? Fs.DeviceSectorSize : 512;
  TNtfsCandidate C{};
  C.RecordSectors = Fs.BytesPerMftRecord / Device;
  C.ClusterSectors = Fs.BytesPerCluster / Device;
  C.IndexSectors = Fs.BytesPerIndexRecord / Device;
  C.StartSector = int32_t(Fs.StartSector);
  // A volume at sector 63 with 8-sector clusters gets 63 % 8 = 7.
  C.ClusterOffset = C.ClusterSectors != 0 ? int32_t(Fs.StartSector % C.ClusterSectors) : -1;
  C.SectorCount = Fs.DeviceSectors != 0 ? Fs.DeviceSectors - 1 : 0;
  return C;
}

void UnselectFragmentsInMft(TNtfsFs& Fs, const TNtfsCandidate& P, TFragmentTable& Table) {
  if (Fs.Mft == nullptr) return;
  int32_t Index = -1;
  const TAttrDesc* Data = GetAttrDesc(*Fs.Mft, atData, nullptr, 0, Index);
  if (Data == nullptr) return;
  const int32_t Runs = RunlistRunCount(Data);
  for (int32_t r = 0; r < Runs; r++) {
    int32_t Lcn = -1, Length = 0;
    if (!RunlistGetRun(Data, r, Lcn, Length) || Lcn < 0 || Length <= 0) continue;
    const int32_t s = NtfsClusterToDevSector(Fs, Lcn);
    if (s < 0) continue;
    // End is exclusive: 4 clusters of 8 sectors from sector 2080 end at 2112. A fragment reaching
    // past its run stays selected, and ReadMftIntoTree skips its mapped records singly.
    const uint64_t First = uint32_t(s), End = First + uint64_t(P.ClusterSectors) * uint32_t(Length);
    for (int32_t i = 0; i < Table.Count; i++) {
      TMftFragment& F = Table.Items[i];
      if (F.Selected && F.StartSector >= First && FragmentEnd(F) <= End && FragmentMatchesVolume(F, P, true))
        F.Selected = 0;
    }
  }
}

void MatchScanFragments(TNtfsVolume& Volume, TNtfsScanState* Scan, bool FromScan) {
  if (Volume.Fs == nullptr || Scan == nullptr) return;
  const TNtfsCandidate P = CandidateOfVolume(*Volume.Fs);
  TFragmentTable* Table = Scan->Fragments;
  // Here the present selection is only narrowed, and the volume's list is renewed only if it
  // already had one.
  if (!FromScan) {
    if (Table == nullptr) return;
    UnselectFragmentsInMft(*Volume.Fs, P, *Table);
    UnselectMirrorCopies(*Volume.Fs, P, *Table);
    if (Volume.ScanFragments != nullptr) TakeSelectedFragments(Volume, *Table);
    return;
  }
  ChooseVolumeCandidate(*Scan, P);
  if (Table == nullptr) return;
  // Overwrites every earlier choice, starting from the fragments whose first record number is
  // known.
  for (int32_t i = 0; i < Table->Count; i++) Table->Items[i].Selected = Table->Items[i].FirstMft != -1 ? 1 : 0;
  MarkMatchingFragments(P, *Table);
  UnselectFragmentsInMft(*Volume.Fs, P, *Table);
  UnselectMirrorCopies(*Volume.Fs, P, *Table);
  TakeSelectedFragments(Volume, *Table);
}
