// The checks of the "Open NTFS volume" values, in order: what can be repaired is replaced and
// reported, what cannot goes back to the dialog with the user's values kept. The MFT's place is
// trusted only when its record 0 reads back as record 0 of a volume of these sizes.
#include <memory>
#include <new>

#include "app/dialogs/ntfs_params.h"
#include "disk/disk.h"
#include "disk/volume_sectors.h"
#include "fs/ntfs/ntfs_boot.h"
#include "fs/ntfs/ntfs_record.h"
#include "fs/ntfs/ntfs_volume.h"
#include "partitions/scan/ntfs_record_checks.h"

namespace {

constexpr int MsgBadSpc = 246;
constexpr int MsgBadRecordSize = 271;
constexpr int MsgBadIndexSize = 272;
constexpr int MsgMftTooLarge = 274;
constexpr int MsgMirrTooLarge = 275;
constexpr int MsgNoMftCluster = 276;
constexpr int MsgMirrorUsed = 277;

constexpr uint32_t MaxRecordBytes = 65536;
constexpr uint32_t MaxClusterBytes = 65536;
constexpr uint32_t DefaultRecordBytes = 1024;
constexpr uint32_t DefaultIndexBytes = 4096;

enum TCheckEnd { ceBack, ceNone, ceOpen };

bool IsClusterSize(uint32_t Spc) { return Spc != 0 && Spc <= 128 && (Spc & (Spc - 1)) == 0; }

bool IsRecordSize(uint32_t Bytes, uint32_t Bps) { return Bytes >= Bps && Bytes <= MaxRecordBytes && Bytes % Bps == 0; }

// Whether the record at cluster C is record 0 of the MFT of P; Highest gets its highest cluster.
bool IsMftRecordZero(TDisk& Disk, const TNtfsBootParams& P, uint32_t C, uint8_t* Buffer, int32_t& Highest) {
  if (Buffer == nullptr) return false;
  const uint32_t Bytes = P.BytesPerMftRecord;
  if (ReadVolumeSectors(Disk, P.StartSector, P.BytesPerSector, C * P.SectorsPerCluster, 0, Buffer, Bytes) != 0)
    return false;
  if (!CheckAndApplyFixups(P.BytesPerSector, Buffer, NtfsFileSignature, Bytes)) return false;
  TFileRecordFacts Facts{};
  if (!AnalyseFileRecord(Buffer, P.BytesPerSector, Facts)) return false;
  Highest = Facts.HighestCluster;
  return Facts.RecordSectors == Bytes / P.BytesPerSector && Facts.ClusterSectors == P.SectorsPerCluster &&
         Facts.MftNumber == 0 && Facts.Data != nullptr;
}

// Where the MFT is read from: its own cluster, the mirror's, or what the user accepts.
TCheckEnd VerifyMft(TDisk& Disk, TNtfsBootParams& P, bool& AutoDetect, TNtfsParamsUi& Ui, int64_t LastCluster) {
  auto Buffer = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[MaxRecordBytes]);
  int64_t FirstGood = -1;
  for (;;) {
    const bool FromMft = P.MftCluster != 0;
    const uint32_t C = FromMft ? P.MftCluster : P.MftMirrCluster;
    if (C == 0) {
      const int32_t Answer = Ui.AskProblem(MsgNoMftCluster, true, 0, AutoDetect);
      return Answer < 0 ? ceBack : Answer == 1 ? ceNone : ceOpen;
    }
    int32_t Highest = 0;
    const bool Good = IsMftRecordZero(Disk, P, C, Buffer.get(), Highest);
    if (Good && FirstGood < 0) FirstGood = C;
    if (Good && Highest < LastCluster) return ceOpen;
    if (FromMft && P.MftMirrCluster != 0) {
      Ui.Report(MsgMirrorUsed, nullptr);
      P.MftCluster = 0;
      continue;
    }
    if (FromMft) P.MftCluster = 0;
    else P.MftMirrCluster = 0;
    const int32_t Answer = Ui.AskProblem(MsgNoMftCluster, true, 0, AutoDetect);
    if (Answer < 0) return ceBack;
    if (Answer == 1) return ceNone;
    if (FirstGood >= 0) P.MftCluster = uint32_t(FirstGood);
    return ceOpen;
  }
}

TCheckEnd CheckPass(TDisk& Disk, const TNtfsBootParams& Given, TNtfsBootParams& P, bool& AutoDetect,
                    TNtfsParamsUi& Ui) {
  const bool Verify = !SameNtfsBootParams(P, Given) || AutoDetect;
  switch (CheckVolumePlace(Disk, P.StartSector, P.TotalSectors, P.BytesPerSector, AutoDetect, Ui)) {
    case vpBack: return ceBack;
    case vpNone: return ceNone;
    case vpGo: break;
  }
  const uint32_t B = P.BytesPerSector;
  if (!IsClusterSize(P.SectorsPerCluster) || B * P.SectorsPerCluster > MaxClusterBytes)
    return Ui.AskProblem(MsgBadSpc, false, 0, AutoDetect) == 1 ? ceNone : ceBack;
  if (!IsRecordSize(P.BytesPerMftRecord, B)) {
    Ui.Report(MsgBadRecordSize, nullptr);
    P.BytesPerMftRecord = DefaultRecordBytes;
  }
  if (!IsRecordSize(P.BytesPerIndexRecord, B)) {
    Ui.Report(MsgBadIndexSize, nullptr);
    P.BytesPerIndexRecord = DefaultIndexBytes;
  }
  const int64_t LastCluster = (int64_t(P.TotalSectors) - 1) / P.SectorsPerCluster;
  if (P.MftCluster > LastCluster) {
    Ui.Report(MsgMftTooLarge, nullptr);
    P.MftCluster = 0;
  }
  if (P.MftMirrCluster > LastCluster) {
    Ui.Report(MsgMirrTooLarge, nullptr);
    P.MftMirrCluster = 0;
  }
  if (!Verify) return ceOpen;
  return VerifyMft(Disk, P, AutoDetect, Ui, LastCluster);
}

}  // namespace

bool CheckNtfsParams(TDisk& Disk, const TNtfsBootParams& Given, TNtfsBootParams& Params, bool& AutoDetect,
                     TNtfsParamsUi& Ui) {
  TCheckEnd End = ceBack;
  while (End == ceBack) {
    if (!Ui.EditValues(Params)) {
      AutoDetect = false;
      return false;
    }
    End = CheckPass(Disk, Given, Params, AutoDetect, Ui);
  }
  return End == ceOpen;
}

TNtfsFs* ConfirmNtfsParams(TDisk& Disk, const TNtfsBootParams& Given, bool& AutoDetect, TNtfsParamsUi& Ui) {
  TNtfsBootParams P = Given;
  if (!CheckNtfsParams(Disk, Given, P, AutoDetect, Ui)) return nullptr;
  // Values the user changed are no longer those of a boot sector on the disk.
  if (!SameNtfsBootParams(P, Given)) P.Primary = P.Backup = 0;
  return OpenNtfsFs(Disk, P, false);
}
