/*
 * Reads FILE records by device sector, without an open volume. Both ways in rely on
 * CheckAndApplyFixups before a record counts as good: ReadRawFileRecords counts the sound records
 * at the head of a batch, while ReadNtfsVolumeLabel tries record 3 of the MFT, then of the mirror,
 * and searches its attributes for an unnamed resident volume name.
 */
#include "fs/ntfs/ntfs_raw.h"

#include <cstring>

#include "disk/disk.h"
#include "disk/sector_io.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_record.h"
#include "platform/memblock.h"
#include "platform/text/codepage.h"

namespace {

bool PlausibleSize(uint32_t Size) { return Size >= 512 && Size <= 65536; }

// The label from the attributes of a fixed-up FILE record of Size bytes.
bool LabelOf(const uint8_t* Record, uint32_t Size, char* Text) {
  const uint8_t* Cursor = Record;
  uint32_t Bytes = Size;
  for (const uint8_t* a = FirstAttrRecord(Cursor, Bytes); Cursor != nullptr; a = NextAttrRecord(Cursor, Bytes)) {
    if (a == nullptr || NtLoad32(a) != atVolumeName || a[8] != 0 || a[9] != 0) continue;
    uint32_t Units = NtLoad32(a + 0x10) / 2;
    if (Units > 32) Units = 32;
    uint16_t Name[32];
    std::memcpy(Name, a + NtLoad16(a + 0x14), 2 * Units);
    Utf16ToOem(Name, Text, int(Units));
    return true;
  }
  return false;
}

// Record 3 of the MFT that starts at cluster Cluster.
bool LabelAt(TDisk& Disk, const TNtfsBootParams& p, uint32_t Cluster, char* Text) {
  const uint32_t D = Disk.Geometry.BytesPerSector, z = p.BytesPerMftRecord;
  if (Cluster == 0 || D == 0 || !PlausibleSize(z)) return false;
  // In 64 bits, as the product can pass 4 GB. The device's sector size D may differ from the
  // volume's: cluster 4 of 4096 bytes with 1024-byte records gives byte 19456, which for D = 4096
  // is sector 4, offset 3072.
  const uint64_t Byte = uint64_t{Cluster} * p.BytesPerSector * p.SectorsPerCluster + 3ull * z;
  const uint64_t Sector = p.StartSector + Byte / D;
  if (Sector > UINT32_MAX) return false;
  auto* Record = static_cast<uint8_t*>(AllocBlock(int32_t(z)));
  if (Record == nullptr) return false;
  const bool Ok = ReadSectors(Disk, uint32_t(Sector), uint32_t(Byte % D), Record, z) == 0 &&
                  CheckAndApplyFixups(0, Record, NtfsFileSignature, z) && LabelOf(Record, z, Text);
  ReleaseBlock(Record);
  return Ok;
}

}  // namespace

uint32_t ReadRawFileRecords(uint32_t Sector, TDisk& Disk, uint8_t* Buffer, uint32_t& Size, uint32_t Count) {
  const uint32_t D = Disk.Geometry.BytesPerSector;
  const uint32_t Room = uint32_t(GetBlockSize(Buffer));
  if (Sector >= Disk.Geometry.TotalSectors || Count == 0 || D == 0) return 0;
  if (Size == 0) {
    if (Room < D || Room < 0x20 || ReadSectors(Disk, Sector, 0, Buffer, D) != 0) return 0;
    if (NtLoad32(Buffer) != NtfsFileSignature || !PlausibleSize(NtLoad32(Buffer + 0x1C))) return 0;
    Size = NtLoad32(Buffer + 0x1C);
  }
  // Never more records than the buffer holds.
  if (Room / Size < Count) Count = Room / Size;
  // Count * Size is at most Room after the cut, so the product cannot wrap.
  if (Count == 0 || ReadSectors(Disk, Sector, 0, Buffer, Count * Size) != 0) return 0;
  // Only the first record has to state Size itself; the later ones are held to it by the fixup
  // check.
  if (NtLoad32(Buffer) != NtfsFileSignature || NtLoad32(Buffer + 0x1C) != Size || !PlausibleSize(Size)) return 0;
  uint32_t Good = 0;
  while (Good < Count && CheckAndApplyFixups(0, Buffer + Good * Size, NtfsFileSignature, Size)) Good++;
  return Good;
}

// Text stays empty on false, because LabelOf writes to it only on its way to true.
bool ReadNtfsVolumeLabel(TDisk& Disk, const TNtfsBootParams& Params, char* Text) {
  Text[0] = 0;
  return LabelAt(Disk, Params, Params.MftCluster, Text) || LabelAt(Disk, Params, Params.MftMirrCluster, Text);
}
