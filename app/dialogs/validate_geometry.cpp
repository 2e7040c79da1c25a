// The geometry check: the figures must describe a disk the disk layer can use; what can be
// completed is completed, with the user's consent where it changes what the device reported.
#include "app/dialogs/select_drive.h"
#include "disk/disk.h"
#include "platform/text/messages.h"
#include "ui/message_box.h"
#include "ui/view_commands.h"

namespace {

constexpr int kMsgTooLarge = 3, kMsgInvalid = 19, kMsgSectorSize = 20, kMsgGrowSize = 21, kMsgCylinders = 22;
constexpr uint32_t kMaxSectors = 0x7FFFFFFF;

bool UsableSectorSize(const TDeviceSpec& Spec, uint32_t B) {
  if (B == 64 || B == 128 || B == 256 || B == 512 || B == 1024 || B == 2048) return true;
  return B == 2352 && Spec.Method == amAtapi && (Spec.CheckBoxValues & doRawCd) != 0;
}

bool Asked(int Message) { return MessageBox(nullptr, Msg(Message), nullptr, mbYesNo) == cmdYes; }

}  // namespace

bool ValidateGeometry(TDeviceSpec& Spec) {
  TDiskGeometry& G = Spec.Geometry;
  // A medium without partitions that is smaller than one cylinder of its reported geometry (a
  // small CD through the CD driver) still opens: one head, then one sector a track, as an
  // image file of that size gets.
  if (Spec.PartitionState == psNone && G.Cylinders == 0 && G.TotalSectors != 0 && G.Heads != 0 &&
      G.SectorsPerTrack != 0 && G.TotalSectors / G.Heads / G.SectorsPerTrack == 0) {
    G.Heads = 1;
    if (G.TotalSectors / G.SectorsPerTrack == 0) G.SectorsPerTrack = 1;
  }
  const uint32_t C = G.Cylinders, H = G.Heads, S = G.SectorsPerTrack;
  if ((G.TotalSectors == 0 && C == 0) || H == 0 || S == 0 || (C == 0 && G.TotalSectors / H / S == 0)) {
    MessageBox(nullptr, Msg(kMsgInvalid), nullptr, mbError);
    return false;
  }
  if (!UsableSectorSize(Spec, G.BytesPerSector)) {
    MessageBox(nullptr, Msg(kMsgSectorSize), nullptr, mbError);
    return false;
  }
  // The product in 64 bits: figures typed by the user must not wrap into an accepted size.
  const uint64_t Product = uint64_t(C) * H * S;
  if (Product > G.TotalSectors) {
    if (!Asked(kMsgGrowSize)) return false;
    G.TotalSectors = Product > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(Product);
  }
  // A device described larger than the sector numbers reach was cut to them already.
  if (G.TotalSectors > kMaxSectors || (G.TotalSectors == kMaxSectors && Spec.ReportedTotalSectors > kMaxSectors)) {
    if (!Asked(kMsgTooLarge)) return false;
    G.TotalSectors = kMaxSectors;
  }
  const uint32_t Cylinders = G.TotalSectors / H / S;
  if (Cylinders > G.Cylinders) {
    if (Spec.PartitionState != psNone && G.Cylinders != 0) {
      if (Asked(kMsgCylinders)) G.Cylinders = Cylinders;
    } else {
      G.Cylinders = Cylinders;
    }
  }
  return true;
}
