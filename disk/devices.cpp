// Device names and the enumeration of the devices of an interface.
#include "disk/access_methods.h"
#include "disk/methods/ata_timer.h"
#include "disk/disk.h"
#include "disk/dos_buffer.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_folders.h"
#include "platform/text/format.h"
#include "platform/text/messages.h"

namespace {

// Indexed by the ATA number: Number / 2 picks the channel and Number % 2 master or slave, so 5 is
// "Tertiary Slave", which DeviceLabel shows as A21.
constexpr const char* kAtaNames[8] = {"Primary Master",  "Primary Slave",  "Secondary Master",  "Secondary Slave",
                                      "Tertiary Master", "Tertiary Slave", "Quaternary Master", "Quaternary Slave"};

constexpr int kDetectingMessage = 7;  // "Wait... Detecting devices %S,  found %hd"

// The short label of a device in the progress text: "A01", "B80", "DC".
void DeviceLabel(int32_t Interface, int32_t Number, char (&Label)[8]) {
  TFormatArgs Args;
  const char* Format = "D%c";
  if (Interface == diAta) {
    Format = "A%lu%lb";
    Args.AddLong(uint32_t(Number / 2));
    Args.AddLong(uint32_t(Number % 2));
  } else if (Interface == diBios) {
    Format = "B%02hx";
    Args.AddWord(uint16_t(Number));
  } else {
    Args.AddChar(char('A' + Number));
  }
  FormatText(Label, Format, Args, 7);
}

// DriveMap matters only for DOS drives, where bit 0 is A:; ATA and BIOS numbers are queried one by
// one.
bool DevicePresent(int32_t Interface, int32_t Number, uint32_t DriveMap) {
  TDriveIdentity Identity = {};
  if (Interface == diAta) return AtaIdentifyDevice(Number, Identity);
  if (Interface == diDos) return (DriveMap >> Number & 1) != 0;
  TBiosChsParams Params = {};
  // The extended query runs only for hard disk numbers, and only when the classic one has failed.
  return BiosGetDriveParams(uint8_t(Number), Params) ||
         (Number >= 0x80 && BiosGetExtDriveParams(uint8_t(Number), Identity));
}

}  // namespace

// A number outside its interface's range keeps the "Unknown Dev." text, and the same check keeps
// the index within kAtaNames.
void DiskDeviceName(int32_t Interface, int32_t Number, char (&Text)[kDeviceNameSize]) {
  TFormatArgs Args;
  const char* Format = "Unknown Dev.";
  if (Interface == diAta && Number >= 0 && Number < 8) {
    Format = kAtaNames[Number];
  } else if (Interface == diBios && Number >= 0 && Number <= 255) {
    Format = Number < 0x80 ? "Floppy disk 0x%02x" : "Hard disk 0x%02x";
    Args.AddLong(uint32_t(Number));
  } else if (Interface == diDos && Number >= 0 && Number < 26) {
    Format = "Logical disk %c:";
    Args.AddChar(char('A' + Number));
  }
  // The longest name, "Quaternary Master", takes exactly these 17 characters.
  FormatText(Text, Format, Args, kDeviceNameSize - 1);
}

int32_t EnumDevices(int32_t Interface, const TExcludeSets& Exclude, const TDiskSettings& Settings,
                    TEngineReports& Reports, int32_t (&Numbers)[256], int32_t& Default) {
  // Default is a position in Numbers, not a device number. It stays -1 when only BIOS floppies or
  // drives A: and B: turn up.
  Default = -1;
  int32_t Last = -1;
  uint32_t DriveMap = 0;
  switch (Interface) {
    case diAta: Last = 7; break;
    case diBios:
      // An existing DOS buffer is kept, whatever size Settings asks for.
      if (DiskDosBuffer.DataSize == 0) SetupDosBuffer(uint32_t(Settings.Buffer));
      Last = 255;
      break;
    case diDos:
      DriveMap = GetDriveMap();
      Last = 25;
      break;
    // Leaves before any progress is reported, so no closing report is due.
    default: return 0;
  }
  int32_t Found = 0;
  // Last is inclusive: BIOS numbers 0 to 255 can just fill the 256 entries.
  for (int32_t Number = 0; Number <= Last; ++Number) {
    if (IsExcluded(Exclude, Interface, Number)) continue;
    char Label[8];
    DeviceLabel(Interface, Number, Label);
    TFormatArgs Args;
    Args.AddText(Label);
    Args.AddWord(uint16_t(Found));
    Reports.Progress(Msg(kDetectingMessage), &Args);
    if (Interface == diAta) SetAtaTimeStampUse(Settings.DetectCpuSpeed);
    if (!DevicePresent(Interface, Number, DriveMap)) continue;
    // The first ATA device; the first BIOS hard disk; the first DOS drive from C:.
    if (Default == -1 &&
        (Interface == diAta || (Interface == diBios && Number >= 0x80) || (Interface == diDos && Number >= 2)))
      Default = Found;
    // Default was set before this increment, so it points at this entry: with A:, C: and D:
    // present, Numbers is 0, 2, 3 and Default is 1.
    Numbers[Found++] = Number;
  }
  Reports.Progress(nullptr, nullptr);
  return Found;
}
