// The questions after opening a disk whose MBR disagrees with the size or the geometry the
// drive reports.
#include "disk/disk.h"
#include "disk/size_text.h"
#include "partitions/mbr_geometry.h"
#include "partitions/partition_info.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"

namespace {

constexpr int MsgLargerSizeReasons = 25;
constexpr int32_t SizeTextWidth = 9;

// Cylinders come from the disk's own size, not from the MBR's count: 100 sectors with 32 heads and
// 3 sectors per track give 1. Both MBR values must be nonzero, which the caller checks first.
void AdoptMbrGeometry(TDiskGeometry& G, const TDiskGeometry& Mbr) {
  G.Heads = Mbr.Heads;
  G.SectorsPerTrack = Mbr.SectorsPerTrack;
  G.Cylinders = G.TotalSectors / G.Heads / G.SectorsPerTrack;
}

}  // namespace

void CheckGeometryAgainstMbr(TPartitionInfo& Info) {
  TDisk& Disk = *Info.Disk;
  TDiskGeometry& G = Disk.Geometry;
  const TDiskGeometry& Mbr = Info.MbrGeometry;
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
    if (Disk.Reports->Ask(qnLargerDiskSize, &Args) == anYes) {
      // The size changes before the geometry is looked at, so an adopted MBR geometry counts its
      // cylinders from the new size. With 10 heads and 10 sectors, 250 sectors give 2 cylinders.
      G.TotalSectors = Mbr.TotalSectors;
      if (G.Heads != 0 && G.SectorsPerTrack != 0) G.Cylinders = G.TotalSectors / G.Heads / G.SectorsPerTrack;
    }
  }
  if (Mbr.Heads == 0 || Mbr.SectorsPerTrack == 0) return;
  if (Mbr.Heads == G.Heads && Mbr.SectorsPerTrack == G.SectorsPerTrack) return;
  // A disk with at least as many heads as the MBR keeps its geometry unless the MBR's head count
  // is a multiple of 16: 128 against 63 ends here, 16 against 32 goes on.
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
  if (Disk.Reports->Ask(qnMbrGeometry, &Args) == anYes) AdoptMbrGeometry(G, Mbr);
}
