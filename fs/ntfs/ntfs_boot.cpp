/*
 * Decodes the volume layout from the fixed offsets of an NTFS boot sector and compares two such
 * layouts. Nothing is rejected here: an unusable size comes out as 0, for the caller to test.
 */
#include "fs/ntfs/ntfs_boot.h"

#include "fs/ntfs/ntfs_bytes.h"

namespace {

// 2^-v for a boot-sector byte v <= 0, in 512..65536 only: wider shifts are not sizes.
uint32_t PowerSize(int32_t v) { return v <= -9 && v >= -16 ? 1u << -v : 0; }

}  // namespace

void ParseNtfsBoot(uint32_t StartSector, const uint8_t* Boot, bool Primary, TNtfsBootParams& Params) {
  Params.BytesPerSector = uint16_t(NtLoad16(Boot + 0x0B));
  Params.SectorsPerCluster = Boot[0x0D];
  const uint32_t Cluster = uint32_t{Params.BytesPerSector} * Params.SectorsPerCluster;
  const int32_t Record = int8_t(Boot[0x40]);
  const uint32_t RecordField = NtLoad32(Boot + 0x40);
  // A positive low byte means a count of clusters, taken from all four bytes: with 4096-byte
  // clusters, 2 gives 8192, while 0x01000002 exceeds 256 and falls back to 1024.
  if (Record <= 0) Params.BytesPerMftRecord = PowerSize(Record);
  else Params.BytesPerMftRecord = RecordField >= 1 && RecordField <= 256 ? RecordField * Cluster : 1024;
  const int32_t Index = int8_t(Boot[0x44]);
  Params.BytesPerIndexRecord = Index <= 0 ? PowerSize(Index) : uint32_t(Index) * Cluster;
  // The stored count leaves out the last sector, which holds the backup boot sector.
  Params.TotalSectors = NtLoad32(Boot + 0x28) + 1;
  Params.MftCluster = NtLoad32(Boot + 0x30);
  Params.MftMirrCluster = NtLoad32(Boot + 0x38);
  Params.StartSector = StartSector;
  Params.Primary = Primary ? 1 : 0;
  Params.Backup = Primary ? 0 : 1;
}

// Primary and Backup are left out, so a boot sector matches its own copy. The mirror's position
// counts only when the MFT cluster is 0.
bool SameNtfsBootParams(const TNtfsBootParams& A, const TNtfsBootParams& B) {
  return A.BytesPerSector == B.BytesPerSector && A.SectorsPerCluster == B.SectorsPerCluster &&
         A.BytesPerMftRecord == B.BytesPerMftRecord && A.BytesPerIndexRecord == B.BytesPerIndexRecord &&
         A.TotalSectors == B.TotalSectors && A.MftCluster == B.MftCluster && A.StartSector == B.StartSector &&
         (A.MftCluster != 0 || A.MftMirrCluster == B.MftMirrCluster);
}
