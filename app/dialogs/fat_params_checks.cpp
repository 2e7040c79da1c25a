// The checks of the "Open FAT volume" values, in order: what can be repaired is replaced and
// reported, what cannot goes back to the dialog with the user's values kept.
#include <cstring>
#include <new>

#include "app/dialogs/fat_params.h"
#include "disk/disk.h"
#include "disk/sector_io.h"
#include "fs/fat/fat_fs.h"
#include "fs/fat/fat_folder_start.h"
#include "fs/fat/fat_plausible.h"

namespace {

constexpr int MsgBadFatCount = 241;
constexpr int MsgRootClusterUnused = 242;
constexpr int MsgRootEntriesUnused = 243;
constexpr int MsgRootEntriesZero = 244;
constexpr int MsgRootEntriesRounded = 245;
constexpr int MsgBadSpc = 246;
constexpr int MsgDataStartTooBig = 248;
constexpr int MsgTotalTooSmall = 250;
constexpr int MsgBadRootCluster = 251;
constexpr int MsgOneFat = 252;
constexpr int MsgRootFolderError = 253;
constexpr int MsgTotalDecreased = 273;

constexpr uint32_t MaxClusterBytes = 65536;
constexpr uint32_t BufferBytes = 65536;  // any 16-bit sector size

// How one pass of the checks ended.
enum TCheckEnd { ceBack, ceNone, ceOpen };

bool IsClusterSize(uint32_t Spc) { return Spc != 0 && Spc <= 128 && (Spc & (Spc - 1)) == 0; }

// Reads volume sector V of G (sectors of G.BytesPerSector bytes) into Buffer; an unreadable one
// leaves whatever the buffer held.
bool ReadVolumeSector(TDisk& Disk, const TFatGeometry& G, uint32_t V, uint8_t* Buffer) {
  const uint32_t D = Disk.Geometry.BytesPerSector;
  const uint64_t Byte = uint64_t(V) * G.BytesPerSector;
  const uint64_t Sector = G.StartSector + Byte / D;
  if (Sector > UINT32_MAX) return false;
  return ReadSectors(Disk, uint32_t(Sector), uint32_t(Byte % D), Buffer, G.BytesPerSector) == deOk;
}

// Whether the first sectors of the FAT copies make the chosen copy trustworthy without a test.
bool FirstFatSectorsAgree(TDisk& Disk, const TFatGeometry& G, int32_t Highest, uint8_t* Buffer) {
  const bool IsFat32 = G.FatType == ftFat32;
  int32_t Links = 0, Foreign = 0;
  ReadVolumeSector(Disk, G, G.ReservedSectors, Buffer);
  if (RateFatSector(IsFat32, Buffer, 0, Highest, G.BytesPerSector, Links, Foreign) <= 0) return false;
  if (G.FatCount < 2 || G.BytesPerSector != Disk.Geometry.BytesPerSector) return true;
  const uint64_t Second = uint64_t(G.StartSector) + G.ReservedSectors + G.SectorsPerFat;
  if (Second > UINT32_MAX) return false;
  TDiskError Error = deOk;
  const uint8_t* Copy = CacheReadSector(Disk, uint32_t(Second), Error);
  if (Copy == nullptr || Error != deOk) return false;
  if (RateFatSector(IsFat32, Copy, 0, Highest, G.BytesPerSector, Links, Foreign) <= 0) return false;
  return std::memcmp(Copy, Buffer, G.BytesPerSector) == deOk;
}

// A problem that cannot be repaired: 1 (detection) ends without a volume, else back.
TCheckEnd Refuse(TFatParamsUi& Ui, int Message, bool Offer) {
  return Ui.AskProblem(Message, false, 0, Offer) == 1 ? ceNone : ceBack;
}

TCheckEnd CheckPass(TDisk& Disk, TFatGeometry& G, bool& Offer, TFatParamsUi& Ui, uint8_t* Buffer) {
  switch (CheckVolumePlace(Disk, G.StartSector, G.TotalSectors, G.BytesPerSector, Offer, Ui)) {
    case vpBack: return ceBack;
    case vpNone: return ceNone;
    case vpGo: break;
  }
  if (G.FatCount == 0 || G.FatCount > 3) {
    Ui.Report(MsgBadFatCount, nullptr);
    G.FatCount = 2;
  }
  const bool IsFat32 = G.FatType == ftFat32;
  if (!IsFat32 && G.RootCluster != 0) {
    Ui.Report(MsgRootClusterUnused, nullptr);
    G.RootCluster = 0;
  }
  const uint32_t B = G.BytesPerSector;
  if (IsFat32 && G.RootEntries != 0) {
    Ui.Report(MsgRootEntriesUnused, nullptr);
    G.RootEntries = 0;
  } else if (!IsFat32 && G.RootEntries == 0) {
    return Refuse(Ui, MsgRootEntriesZero, Offer);
  } else if (!IsFat32 && (uint32_t(G.RootEntries) * 32) % B != 0) {
    Ui.Report(MsgRootEntriesRounded, nullptr);
    // Rounded up to whole sectors (a multiple of B when B is a power of two, as the sizes the
    // file system can use are).
    const uint32_t Bytes = (uint32_t(G.RootEntries) * 32 + B - 1) / B * B;
    G.RootEntries = uint16_t(Bytes / 32 > 0xFFFF ? 0xFFFF : Bytes / 32);
  }
  const uint32_t Spc = G.SectorsPerCluster;
  if (uint64_t(B) * Spc > MaxClusterBytes || !IsClusterSize(Spc)) return Refuse(Ui, MsgBadSpc, Offer);
  const uint64_t S =
      uint64_t(G.ReservedSectors) + uint64_t(G.FatCount) * G.SectorsPerFat + (uint64_t(G.RootEntries) * 32 + B - 1) / B;
  if (S + Spc >= G.TotalSectors) return Refuse(Ui, MsgDataStartTooBig, Offer);
  uint64_t C = 0;
  switch (G.FatType) {
    case ftFat12: C = uint64_t(G.SectorsPerFat) * B * 2 / 3; break;
    case ftFat16: C = uint64_t(B / 2) * G.SectorsPerFat; break;
    default: C = uint64_t(B / 4) * G.SectorsPerFat; break;
  }
  C = C >= 2 ? C - 2 : 0;
  if (S + C * Spc > G.TotalSectors) C = (G.TotalSectors - S) / Spc;
  const uint64_t L = S + (C + 1) * Spc - 1;
  if (G.TotalSectors == 0 || G.TotalSectors > L) {
    Ui.Report(MsgTotalDecreased, nullptr);
    if (G.TotalSectors > L) G.TotalSectors = uint32_t(L);
  }
  if (S + Spc >= G.TotalSectors) return Refuse(Ui, MsgTotalTooSmall, Offer);
  const uint64_t N = (G.TotalSectors - S) / Spc;
  const int32_t Highest = N + 1 > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(N + 1);
  if (IsFat32 && (G.RootCluster < 2 || G.RootCluster > N + 1)) {
    Ui.Report(MsgBadRootCluster, nullptr);
    G.RootCluster = 2;
  }
  if (G.FatCopyOption == fcSecondFat && G.FatCount == 1) {
    Ui.Report(MsgOneFat, nullptr);
    G.FatCopyOption = fcDetectFat;
  }
  uint64_t RootFirst = uint64_t(G.ReservedSectors) + uint64_t(G.FatCount) * G.SectorsPerFat;
  uint64_t RootCount = S - RootFirst;
  if (IsFat32) {
    RootFirst = S + uint64_t(G.RootCluster - 2) * Spc;
    RootCount = Spc;
  }
  if (RootFirst > UINT32_MAX || !FindFatFolderStart(Disk, G.StartSector, B, uint32_t(RootFirst), uint32_t(RootCount),
                                                    uint32_t(S), Highest, Spc, Buffer)) {
    G.SearchAllFolders = 1;
    const int32_t Answer = Ui.AskProblem(MsgRootFolderError, true, 0, Offer);
    if (Answer < 0) return ceBack;
    if (Answer == 1) return ceNone;
  }
  const int32_t Option = G.FatCopyOption;
  if (Option != fcNoFat && Option != fcDetectFat && G.FatType != ftFat12 &&
      !FirstFatSectorsAgree(Disk, G, Highest, Buffer))
    G.FatCopyOption = fcDetectFat;
  if (G.FatCopyOption == fcDetectFat) {
    // The test rates the disk's sectors from the first FAT on: with volume sectors of another
    // size they are not the FATs' sectors, so such a volume reads its first copy, as FAT12 does.
    if (G.FatType == ftFat12 || G.BytesPerSector != Disk.Geometry.BytesPerSector) {
      G.FatCopyOption = fcFirstFat;
    } else {
      Ui.TestCopies(Disk, G.StartSector + G.ReservedSectors, G.SectorsPerFat, G.FatCount, IsFat32, Highest,
                    G.FatCopyOption, G.CheckFatSectors);
      // Without its buffer the test chose nothing: the first copy, as for FAT12.
      if (G.FatCopyOption == fcDetectFat) G.FatCopyOption = fcFirstFat;
    }
  }
  return ceOpen;
}

}  // namespace

bool CheckFatParams(TDisk& Disk, TFatGeometry& G, bool& OfferDetection, TFatParamsUi& Ui) {
  uint8_t* Buffer = new (std::nothrow) uint8_t[BufferBytes];
  if (Buffer == nullptr) {
    OfferDetection = false;
    return false;
  }
  TCheckEnd End = ceBack;
  while (End == ceBack) {
    if (!Ui.EditValues(G)) {
      OfferDetection = false;
      End = ceNone;
      break;
    }
    End = CheckPass(Disk, G, OfferDetection, Ui, Buffer);
  }
  delete[] Buffer;
  return End == ceOpen;
}

TFatFs* ConfirmFatParams(TDisk& Disk, const TFatGeometry& Geometry, bool& OfferDetection, TFatParamsUi& Ui) {
  TFatGeometry G = Geometry;
  if (!CheckFatParams(Disk, G, OfferDetection, Ui)) return nullptr;
  if (!SameFatGeometry(G, Geometry)) G.Primary = G.Backup = 0;
  TFatFs* Fs = OpenFatFs(Disk, G);
  // Without memory for the volume the user still chose no detection: no scan may follow.
  if (Fs == nullptr) OfferDetection = false;
  return Fs;
}
