#include "app/volumes/ntfs_scan_match.h"

#include <memory>
#include <new>

TNtfsCandidate CandidateOfVolume(const TNtfsFs& Fs) {
  const uint32_t Device = Fs.DeviceSectorSize != 0 ? Fs.DeviceSectorSize : 512;
  TNtfsCandidate C{};
  C.RecordSectors = Fs.BytesPerMftRecord / Device;
  C.ClusterSectors = Fs.BytesPerCluster / Device;
  C.IndexSectors = Fs.BytesPerIndexRecord / Device;
  C.StartSector = int32_t(Fs.StartSector);
  C.ClusterOffset = C.ClusterSectors != 0 ? int32_t(Fs.StartSector % C.ClusterSectors) : -1;
  C.SectorCount = Fs.TotalSectors;
  return C;
}

void MatchScanFragments(TNtfsVolume& Volume, TFragmentTable& Table) {
  Volume.ScanFragments = nullptr;
  Volume.MatchedCount = Volume.MatchedRecords = Volume.MatchedEnd = 0;
  if (Volume.Fs == nullptr) return;
  for (int32_t i = 0; i < Table.Count; i++) Table.Items[i].Selected = Table.Items[i].FirstMft != -1;
  const TNtfsCandidate Layout = CandidateOfVolume(*Volume.Fs);
  MarkMatchingFragments(Layout, Table);
  // With its own $MFT readable, the volume reads the system records through it: a copy of
  // them elsewhere (the mirror) would list them twice.
  if (Volume.Fs->Mft != nullptr) {
    const uint64_t MftSector =
        uint64_t(Volume.Fs->StartSector) + uint64_t(Volume.Fs->MftCluster) * Layout.ClusterSectors;
    for (int32_t i = 0; i < Table.Count; i++)
      if (Table.Items[i].FirstMft == 0 && Table.Items[i].StartSector != MftSector) Table.Items[i].Selected = 0;
  }
  auto List = std::unique_ptr<TMatchedFragments>(new (std::nothrow) TMatchedFragments());
  if (List == nullptr) return;
  int32_t Records = 0;
  BuildVolumeFromFragments(*List, Table, Records);
  for (int32_t m = 0; m < List->Count && m < NtfsMaxMatchedFragments; m++) Volume.Matched[m] = List->Items[m];
  Volume.MatchedCount = List->Count;
  Volume.MatchedRecords = Records;
  Volume.MatchedEnd = List->HighestEnd;
  Volume.ScanFragments = Table.Items;
}
