// Describing a device or an image file as a TDeviceSpec.
#include <algorithm>
#include <cstring>

#include "disk/access_methods.h"
#include "disk/methods/ata_timer.h"
#include "disk/disk.h"
#include "disk/dos_buffer.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_files.h"

namespace {

// Find partitions: an explicit option 0 or 1 is taken over; automatic gives Automatic.
int32_t FindPartitionsChoice(int32_t Option, int32_t Automatic) {
  return Option == 0 || Option == 1 ? Option : Automatic;
}

void ReportedFromIdentity(TDeviceSpec& Spec, uint64_t Total) {
  const TEddGeometry& G = Spec.Identity.Geometry;
  Spec.ReportedCylinders = G.Cylinders;
  Spec.ReportedHeads = G.Heads;
  Spec.ReportedSectorsPerTrack = G.SectorsPerTrack;
  Spec.ReportedTotalSectors = Total;
  Spec.ReportedBytesPerSector = G.BytesPerSector;
}

// Sector numbers are 32-bit and signed in places: a larger device is cut to the sectors they
// reach, never wrapped onto its low sectors. The reported size keeps the whole device.
constexpr uint64_t kMaxDiskSectors = 0x7FFFFFFF;

void GeometryFromReported(TDeviceSpec& Spec, bool KeepHeads) {
  SetDiskGeometry(uint32_t(std::min(Spec.ReportedTotalSectors, kMaxDiskSectors)), uint32_t(Spec.ReportedCylinders),
                  Spec.ReportedHeads, Spec.ReportedSectorsPerTrack, uint16_t(Spec.ReportedBytesPerSector),
                  Spec.Geometry, KeepHeads);
}

bool DescribeAta(TDeviceSpec& Spec, int32_t Access, int32_t Number, int32_t FindOption, const TDiskSettings& Settings) {
  if (Number < 0 || Number >= 8) return false;
  SetAtaTimeStampUse(Settings.DetectCpuSpeed);
  if (!AtaIdentifyDevice(Number, Spec.Identity)) return false;
  const TDriveIdentity& Id = Spec.Identity;
  if (Id.Atapi) Spec.Method = amAtapi;
  else if (Access == -1) Spec.Method = Id.Lba48 && Id.Total28 < Id.Geometry.TotalSectors ? amAta48 : amAta28;
  else Spec.Method = Access == 1 && Id.Lba48 ? amAta48 : amAta28;
  Spec.Unit = uint8_t(Number);
  Spec.PartitionState = Id.Removable ? psNone : psPresent;
  Spec.FindPartitions = FindPartitionsChoice(FindOption, Id.Atapi ? 1 : Spec.PartitionState);
  ReportedFromIdentity(Spec, Spec.Method == amAta48 ? uint32_t(Id.Geometry.TotalSectors) : Id.Total28);
  GeometryFromReported(Spec, false);
  Spec.AccessMask = Id.Atapi ? 4 : Id.Lba48 ? 3 : 1;
  Spec.CheckBoxMask = Id.Atapi ? 3 : 1;
  return true;
}

bool DescribeBios(TDeviceSpec& Spec, int32_t Access, int32_t Number, int32_t FindOption,
                  const TDiskSettings& Settings) {
  if (Number < 0 || Number > 255) return false;
  if (DiskDosBuffer.DataSize == 0) SetupDosBuffer(uint32_t(Settings.Buffer));
  const uint8_t Drive = uint8_t(Number);
  Spec.Method = amBiosChs;
  bool Params = false;
  if (Access == -1 || Access == 0) {
    Params = BiosGetDriveParams(Drive, Spec.BiosChs);
    if (Params) {
      if (Access == -1 && Number >= 0x80 && BiosGetExtDriveParams(Drive, Spec.Identity)) Spec.Method = amBiosExt;
      else Spec.Identity.Geometry = {};
    }
  }
  if (!Params || Access == 1) {
    // Only hard disks have extended parameters.
    if (Number < 0x80 || (Access != -1 && Access != 1)) return false;
    if (!BiosGetExtDriveParams(Drive, Spec.Identity)) return false;
    Spec.Method = amBiosExt;
  }
  Spec.Unit = Drive;
  Spec.PartitionState = Number < 0x80 ? psNone : psPresent;
  Spec.FindPartitions = FindPartitionsChoice(FindOption, Spec.PartitionState);
  if (Spec.Method == amBiosExt) {
    ReportedFromIdentity(Spec, Spec.Identity.Geometry.TotalSectors);
  } else {
    Spec.ReportedCylinders = Spec.BiosChs.Cylinders;
    Spec.ReportedHeads = Spec.BiosChs.Heads;
    Spec.ReportedSectorsPerTrack = Spec.BiosChs.SectorsPerTrack;
  }
  GeometryFromReported(Spec, false);
  Spec.AccessMask = Spec.Identity.Geometry.TotalSectors == 0 ? 1 : Number >= 0x80 ? 3 : 2;
  Spec.CheckBoxMask = 1;
  return true;
}

bool DescribeDos(TDeviceSpec& Spec, int32_t Access, int32_t Number, int32_t FindOption, const TDiskSettings& Settings) {
  if (Number < 0 || Number >= 26) return false;
  if (DiskDosBuffer.DataSize == 0) SetupDosBuffer(uint32_t(Settings.Buffer));
  const uint8_t Drive = uint8_t(Number);
  TDriveIdentity Win9x = {};
  bool CdromToo = false;
  if ((Access == -1 || Access == 1) && Win9xGetDriveParams(Drive, Win9x)) {
    Spec.Method = amWin9xFat32;
    Spec.Identity = Win9x;
    // For display: what plain DOS says of the drive.
    if (Access == -1) DosGetDriveParams(Drive, Spec.DosParams);
    ReportedFromIdentity(Spec, Win9x.Geometry.TotalSectors);
  } else if ((Access == -1 || Access == 0) && DosGetDriveParams(Drive, Spec.DosParams)) {
    Spec.Method = amDosAbs;
    Spec.ReportedHeads = Spec.DosParams.Heads;
    Spec.ReportedSectorsPerTrack = Spec.DosParams.SectorsPerTrack;
    Spec.ReportedTotalSectors = Spec.DosParams.TotalSectors;
    Spec.ReportedBytesPerSector = Spec.DosParams.BytesPerSector;
  } else if ((Access == -1 || Access == 2) && CdromGetDriveParams(Drive, Spec.Identity, QuietReports())) {
    Spec.Method = amMscdex;
    ReportedFromIdentity(Spec, Spec.Identity.Geometry.TotalSectors);
  } else {
    return false;
  }
  if (Spec.Method != amMscdex && Access == -1) {
    TDriveIdentity Cd = {};
    CdromToo = CdromGetDriveParams(Drive, Cd, QuietReports());
  }
  GeometryFromReported(Spec, true);
  Spec.Unit = Drive;
  Spec.PartitionState = psNone;
  Spec.FindPartitions = FindPartitionsChoice(FindOption, Spec.Method == amMscdex ? 1 : 0);
  if (Spec.Method == amMscdex) {
    Spec.AccessMask = 4;
  } else {
    Spec.AccessMask = uint16_t((Spec.DosParams.TotalSectors != 0 ? 1 : 0) | (Win9x.Geometry.TotalSectors != 0 ? 2 : 0) |
                               (CdromToo ? 4 : 0));
  }
  Spec.CheckBoxMask = 0;
  return true;
}

}  // namespace

bool DescribeImageFile(TDeviceSpec& Spec, const char* Path) {
  Spec = {};
  uint16_t Handle = OpenExistingFile(Path, omReadWrite);
  if (Handle == kNoDosHandle) Handle = OpenExistingFile(Path, omRead);
  if (Handle == kNoDosHandle) return false;
  // A size that cannot be read at all describes nothing.
  const uint32_t Size = GetFileHandleSize(Handle);
  if (Size == kNoDosPosition) {
    CloseFileHandle(Handle);
    return false;
  }
  // A short last sector reads and writes as the file's end, unless it would pass the farthest
  // DOS position: there it would read as part data and part zeros, and writing it would fail
  // half way. So an image at the 4 GiB reach ends with the last sector that lies within it.
  const uint32_t Total = std::min(uint32_t((uint64_t(Size) + 511) / 512), ImageSectorsWithinReach);
  Spec.Interface = diImage;
  Spec.Number = 0;
  Spec.PartitionState = psUnknown;
  Spec.FindPartitions = -1;
  Spec.Unit = 0;
  Spec.Method = amImage;
  Spec.ImageHandle = Handle;
  TEddGeometry& G = Spec.Identity.Geometry;
  G.RecordSize = sizeof(TEddGeometry);
  G.Heads = 16;
  G.SectorsPerTrack = 63;
  G.BytesPerSector = 512;
  G.TotalSectors = Total;
  Spec.Identity.Total28 = Size;
  SetDiskGeometry(Total, 0, 16, 63, 512, Spec.Geometry, false);
  if (Spec.Geometry.Cylinders == 0) {
    // Smaller than one cylinder: one head, and when that is still too much, one sector a track.
    Spec.Geometry.Heads = 1;
    Spec.Geometry.Cylinders = Total / Spec.Geometry.SectorsPerTrack;
    if (Spec.Geometry.Cylinders == 0) {
      Spec.Geometry.SectorsPerTrack = 1;
      Spec.Geometry.Cylinders = Total;
    }
  }
  Spec.AccessMask = 0;
  Spec.CheckBoxMask = 0;
  Spec.CheckBoxValues = doMultiSector;
  return true;
}

bool DescribeDevice(TDeviceSpec& Spec, int32_t Interface, int32_t Access, int32_t Number, int32_t FindOption,
                    const TDiskSettings& Settings) {
  Spec = {};
  bool Answered = true;
  switch (Interface) {
    case diAta: Answered = DescribeAta(Spec, Access, Number, FindOption, Settings); break;
    case diBios: Answered = DescribeBios(Spec, Access, Number, FindOption, Settings); break;
    case diDos: Answered = DescribeDos(Spec, Access, Number, FindOption, Settings); break;
    default: break;
  }
  if (!Answered) {
    // Nothing of a device that did not answer stays in the description.
    Spec = {};
    return false;
  }
  if (Interface == diAta || Interface == diBios || Interface == diDos) Spec.CheckBoxValues = doMultiSector;
  Spec.Interface = Interface;
  Spec.Number = Number;
  return true;
}
