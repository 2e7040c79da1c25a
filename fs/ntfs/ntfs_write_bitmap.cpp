/*
 * Finds, takes and gives back clusters through the bits of $Bitmap, one bit per cluster, set when
 * it is in use. AllocClusters searches near the caller's hint, then over the volume, and eats into
 * the MFT zone only when both fail. SetBitmapRange changes the bits by reading and writing the
 * bitmap as an ordinary attribute, in windows, and flushes its records at the end. The zone is
 * shared state in TNtfsFs: PrepareNtfsWrite has to run before allocation for it to be in place.
 */
#include "fs/ntfs/ntfs_write_bitmap.h"

#include <cstring>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_free_clusters.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "fs/ntfs/ntfs_write_attr.h"
#include "fs/ntfs/ntfs_write_record.h"

namespace {

constexpr int64_t WindowBytes = 1024;

}  // namespace

bool PrepareNtfsWrite(TNtfsFs& Fs) {
  if (Fs.Mft == nullptr || Fs.Mft->RecordBuffer == nullptr || Fs.Bitmap == nullptr) return false;
  if (Fs.WritePrepared == 0) {
    // The result is ignored: a volume with no room behind its MFT can still be written, just
    // without a zone.
    SetMftZone(Fs);
    Fs.WritePrepared = 1;
  }
  return true;
}

int32_t SetMftZone(TNtfsFs& Fs) {
  // Cleared first, so that each early return leaves an empty zone.
  Fs.MftZoneFirst = Fs.MftZoneEnd = 0;
  if (Fs.Mft == nullptr || Fs.Bitmap == nullptr) return fseNotFound;
  int32_t Index = -1;
  const TAttrDesc* Data = GetAttrDesc(*Fs.Mft, atData, nullptr, 0, Index);
  if (Data == nullptr || Data->NonResident == 0 || AttrEndVcn(Data) <= 0) return fseNotFound;
  const int32_t Last = VcnToLcn(Data, AttrEndVcn(Data) - 1);
  if (Last < 0) return fseNotFound;
  int32_t Start = Last + 1, Count = int32_t(NtfsClusterCount(Fs) / 2);
  if (Count < 1) return fseNotFound;
  const int32_t Error = FindFreeClusters(*Fs.Bitmap, Start, Count, ffAtStart);
  // Only a run that touches the MFT's end is of use. If the MFT ends at cluster 5000 and 300
  // clusters behind it are free, the zone is 5001 up to, not including, 5301.
  if (Error == fseNoSpace || (Error == 0 && Start != Last + 1)) return fseNotFound;
  if (Error != 0) return Error;
  Fs.MftZoneFirst = uint32_t(Start);
  Fs.MftZoneEnd = uint32_t(Start + Count);
  return 0;
}

int64_t CountFreeClusters(TNtfsFile& Bitmap, int64_t& Longest) {
  // Clear bits in each 4-bit value: byte 0xA1 gives 2 for A and 3 for 1, so 5 free clusters.
  static constexpr uint8_t ClearBits[16] = {4, 3, 3, 2, 3, 2, 2, 1, 3, 2, 2, 1, 2, 1, 1, 0};
  Longest = 0;
  const int64_t Clusters = Bitmap.Fs != nullptr ? NtfsClusterCount(*Bitmap.Fs) : 0;
  int64_t Free = 0, Run = 0;
  uint8_t Window[WindowBytes];
  for (int64_t Byte = 0; Byte * 8 < Clusters; Byte += WindowBytes) {
    TTransferBuffer Read{0, Window, uint32_t(WindowBytes)};
    if (ReadAttrByName(Bitmap, atData, nullptr, 0, Byte, Read) != 0 || Read.Count == 0) break;
    for (uint32_t i = 0; i < Read.Count && (Byte + i) * 8 < Clusters; i++) {
      uint8_t b = Window[i];
      const int64_t Bits = Clusters - (Byte + i) * 8;
      // With 1003 clusters the last byte has 3 real bits, so 0xF8 is set in it. Such a partial
      // byte is never zero and so never lengthens a run.
      if (Bits < 8) b |= uint8_t(0xFF << Bits);  // no clusters behind the volume's end
      if (b == 0) {
        Free += 8;
        Run += 8;
        if (Run > Longest) Longest = Run;
      } else {
        Free += ClearBits[b & 15] + ClearBits[b >> 4];
        // Any set bit ends the run, even if free clusters lie at the edge of this byte.
        Run = 0;
      }
    }
  }
  return Free;
}

int32_t SetBitmapRange(TNtfsFile& Bitmap, int64_t First, int64_t Count, bool Set) {
  if (Bitmap.Fs == nullptr || First < 0 || Count < 0 || First + Count > NtfsClusterCount(*Bitmap.Fs))
    return fseNotFound;
  if (Count == 0) return 0;
  const int64_t End = First + Count;
  uint8_t Window[WindowBytes];
  for (int64_t Byte = First / 8; Byte * 8 < End; Byte += WindowBytes) {
    const int64_t From = First > Byte * 8 ? First : Byte * 8;
    const int64_t To = End < (Byte + WindowBytes) * 8 ? End : (Byte + WindowBytes) * 8;
    // For bits 10 to 29 the window starts at byte 1 and takes (30 + 7) / 8 - 1 = 3 bytes, in which
    // bits 2 to 21 change.
    const uint32_t Bytes = uint32_t((To + 7) / 8 - Byte);
    // A window every bit of which changes is written without reading it first.
    const bool Whole = From == Byte * 8 && To == (Byte + Bytes) * 8;
    if (Whole) {
      std::memset(Window, Set ? 0xFF : 0x00, Bytes);
    } else {
      TTransferBuffer Read{0, Window, Bytes};
      const int32_t Error = ReadAttrByName(Bitmap, atData, nullptr, 0, Byte, Read);
      if (Error != 0 || Read.Count < Bytes) return fseIoError;
      for (int64_t Bit = From - Byte * 8; Bit < To - Byte * 8; Bit++) {
        if (Set) Window[Bit >> 3] |= uint8_t(1 << (Bit & 7));
        else Window[Bit >> 3] &= uint8_t(~(1 << (Bit & 7)));
      }
    }
    TTransferBuffer Write{1, Window, Bytes};
    const int32_t Error = WriteAttrByName(Bitmap, atData, nullptr, 0, Byte, Write);
    if (Error != 0 || Write.Count < Bytes) return fseIoError;
  }
  return FlushNtfsFileRecords(Bitmap);
}

int32_t AllocClusters(TNtfsFs& Fs, int32_t& Start, int32_t& Count, uint32_t Flags) {
  if (Fs.Bitmap == nullptr) return fseNotFound;
  // The searches overwrite s and n, so each try starts again from Want; the caller's Start and
  // Count change only on success.
  const int32_t Want = Count;
  int32_t s = Start, n = Want;
  int32_t Error = fseNoSpace;
  // The hint is first tried as a fixed start. If that fails, the next search runs from cluster 0.
  if ((Flags & acAtStart) == 0 && Start != -1) Error = FindFreeClusters(*Fs.Bitmap, s, n, Flags | ffAtStart);
  if (Error != 0) {
    s = (Flags & acAtStart) != 0 ? Start : 0;
    n = Want;
    Error = FindFreeClusters(*Fs.Bitmap, s, n, Flags);
  }
  const int64_t Zone = int64_t{Fs.MftZoneEnd} - Fs.MftZoneFirst;
  // A caller that needs the exact length gets it from the zone only when the zone is longer than
  // that.
  if (Error == fseNoSpace && (Flags & acAtStart) == 0 && Zone > 0 && (Want < Zone || (Flags & acExactCount) == 0)) {
    // The zone gives up its last clusters (all of them for a run that may be shorter); the run
    // must still be as long as asked when the caller said so.
    const uint32_t OldEnd = Fs.MftZoneEnd;
    const int32_t Give = Want < Zone ? Want : int32_t(Zone);
    // With a zone from 5000 to 6000 and 100 clusters wanted, the end drops to 5900 and the run is
    // 5900 to 5999. Taking from the end leaves the MFT the clusters right behind it.
    Fs.MftZoneEnd -= uint32_t(Give);
    s = int32_t(Fs.MftZoneEnd);
    n = Give;
    Error = FindFreeClusters(*Fs.Bitmap, s, n, ffAtStart | (Flags & acExactCount));
    if (Error != 0 || s != int32_t(Fs.MftZoneEnd)) {
      Fs.MftZoneEnd = OldEnd;
      if (Error == 0) Error = fseNoSpace;
    }
  }
  if (Error == fseNoSpace && (Flags & (acAtStart | acExactCount)) == 0 && Zone > 0) {
    // A run of any length: the zone is only kept free while there is room elsewhere.
    Fs.MftZoneFirst = Fs.MftZoneEnd = 0;
    s = 0;
    n = Want;
    Error = FindFreeClusters(*Fs.Bitmap, s, n, 0);
  }
  if (Error != 0) return Error;
  Error = SetBitmapRange(*Fs.Bitmap, s, n, true);
  if (Error != 0) return Error;
  Start = s;
  Count = n;
  return 0;
}

int32_t FreeClusters(TNtfsFs& Fs, int32_t First, int32_t Count) {
  // Clears the bits whether or not they were set, so callers must pass only clusters they own.
  return Fs.Bitmap != nullptr ? SetBitmapRange(*Fs.Bitmap, First, Count, false) : fseNotFound;
}
