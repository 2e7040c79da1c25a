// The questions after opening a disk whose MBR disagrees with the size or the geometry the
// drive reports.
#include "disk/disk.h"
#include "disk/size_text.h"
#include "partitions/mbr_geometry.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "ui/view_commands.h"
#include "ui/message_box.h"

namespace {

constexpr int MsgLargerSize = 24;
constexpr int MsgLargerSizeReasons = 25;
constexpr int MsgMbrGeometry = 26;
constexpr int32_t SizeTextWidth = 9;

void AdoptMbrGeometry(TDiskGeometry& G, const TDiskGeometry& Mbr) {
  G.Heads = Mbr.Heads;
  G.SectorsPerTrack = Mbr.SectorsPerTrack;
  G.Cylinders = G.TotalSectors / G.Heads / G.SectorsPerTrack;
}

}  // namespace

void CheckGeometryAgainstMbr(TDisk& Disk) {
  TDiskGeometry& G = Disk.Geometry;
  const TDiskGeometry& Mbr = Disk.MbrGeometry;
  if (Mbr.TotalSectors > G.TotalSectors) {
    char Implied[32], Current[32];
    FormatSize(Implied, Mbr.TotalSectors, G.BytesPerSector, SizeTextWidth);
    FormatSize(Current, G.TotalSectors, G.BytesPerSector, SizeTextWidth);
    TFormatArgs Args;
    Args.AddQWord(Mbr.TotalSectors);
    Args.AddText(Implied);
    Args.AddQWord(G.TotalSectors);
    Args.AddText(Current);
    Args.AddText(Msg(MsgLargerSizeReasons));
    if (MessageBox(nullptr, Msg(MsgLargerSize), &Args, mbYesNo | mbDefaultNo) == cmdYes) {
      G.TotalSectors = Mbr.TotalSectors;
      if (G.Heads != 0 && G.SectorsPerTrack != 0) G.Cylinders = G.TotalSectors / G.Heads / G.SectorsPerTrack;
    }
  }
  if (Mbr.Heads == 0 || Mbr.SectorsPerTrack == 0) return;
  if (Mbr.Heads == G.Heads && Mbr.SectorsPerTrack == G.SectorsPerTrack) return;
  if (!(G.Heads < Mbr.Heads || Mbr.Heads % 16 == 0)) return;
  if (G.Heads == 1 || G.SectorsPerTrack == 1) {
    AdoptMbrGeometry(G, Mbr);
    return;
  }
  TFormatArgs Args;
  Args.AddLong(Mbr.Cylinders);
  Args.AddLong(Mbr.Heads);
  Args.AddLong(Mbr.SectorsPerTrack);
  Args.AddLong(G.Cylinders);
  Args.AddLong(G.Heads);
  Args.AddLong(G.SectorsPerTrack);
  if (MessageBox(nullptr, Msg(MsgMbrGeometry), &Args, mbYesNo) == cmdYes) AdoptMbrGeometry(G, Mbr);
}
