/*
 * Creates the device object for a description's access method, which OpenDisk then owns and
 * deletes. Image, ATA and ATAPI devices are made without touching the DOS buffer; the other
 * methods first need it set up. Null means an unknown method, no memory or too small a buffer.
 */
#include <new>

#include "disk/dos_buffer.h"
#include "disk/methods/image_device.h"
#include "disk/methods/method_devices.h"
#include "platform/dos/dos_files.h"

namespace {

// The BIOS, DOS and CD-ROM driver methods move their data through the DOS buffer, which must
// hold a sector at least.
bool DosBufferReady(const TDiskSettings& Settings, uint16_t SectorSize) {
  // An existing buffer keeps its size whatever Settings.Buffer says now: with 512 bytes there, a
  // 2048-byte sector gives false.
  if (DiskDosBuffer.DataSize == 0) SetupDosBuffer(uint32_t(Settings.Buffer));
  return DiskDosBuffer.DataSize >= SectorSize;
}

}  // namespace

TDiskDevice* NewMethodDevice(const TDeviceSpec& Spec, const TDiskSettings& Settings) {
  const uint16_t Size = Spec.Geometry.BytesPerSector;
  const bool Raw = (Spec.CheckBoxValues & doRawCd) != 0;
  TDiskDevice* Device = nullptr;
  switch (Spec.Method) {
    case amImage:
      // The nothrow form returns null instead of throwing, so the handle can still be closed
      // below.
      Device = new (std::nothrow) TImageDevice(Spec.ImageHandle, Size);
      // Nothing the description opened stays open.
      if (Device == nullptr) CloseFileHandle(Spec.ImageHandle);
      return Device;
    case amAta28: return new (std::nothrow) TAtaDevice(Spec.Unit, false, Size);
    case amAta48: return new (std::nothrow) TAtaDevice(Spec.Unit, true, Size);
    case amAtapi: return new (std::nothrow) TAtapiDevice(Spec.Unit, Raw, Size);
    // The remaining methods, unknown ones included, go on to the buffer check.
    default: break;
  }
  if (!DosBufferReady(Settings, Size)) return nullptr;
  switch (Spec.Method) {
    case amBiosChs: return new (std::nothrow) TBiosDevice(Spec.Unit, false, Spec.BiosChs, Size);
    case amBiosExt: return new (std::nothrow) TBiosDevice(Spec.Unit, true, Spec.BiosChs, Size);
    case amDosAbs: return new (std::nothrow) TDosDevice(Spec.Unit, false, Size);
    case amWin9xFat32: return new (std::nothrow) TDosDevice(Spec.Unit, true, Size);
    case amMscdex: return new (std::nothrow) TCdDriverDevice(Spec.Unit, Size);
    default: return nullptr;
  }
}
