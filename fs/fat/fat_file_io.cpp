/*
 * Walks a cluster chain into a list of runs and reads an object's bytes through that list. A
 * caller fills the list first, then passes it to FatFileIo, which gives cluster runs to
 * ExtentsTransfer with FatClusterIo as the callback. The fixed root area has no cluster numbers,
 * so it is read directly by sector, and a first unit of 0 tells the two paths apart.
 */
#include "fs/fat/fat_file_io.h"

#include "disk/disk.h"
#include "disk/engine_reports.h"
#include "fs/fs_errors.h"
#include "fs/fat/fat_table.h"
#include "fs/fat/fat_volume_io.h"

const char FatBeyondVolumeText[] = "read/write beyond the end of volume";

int32_t LoadFatClusterChain(TFatFs& Fs, TExtentList& Extents, int32_t First) {
  ExtentsFree(Extents);
  if (First <= 0) return fseIoError;
  const int32_t Limit = FatChainLimit(Fs);
  int64_t Collected = 0;
  int32_t Cluster = First;
  int32_t MapPosition = -1;
  auto Links = [&Fs](int32_t c) { return c < fvReservedFirst && c >= 2 && c <= Fs.HighestCluster; };
  while (Links(Cluster) && Collected <= Limit) {
    const int32_t Start = Cluster;
    // The call moves Cluster on to the value that ended the run, which the loop test then judges.
    // A length of 0 is counted as 1, so Collected grows on each pass and a looping chain still
    // ends.
    int32_t Length = FatCountRun(Fs, Cluster, MapPosition, 0, frChain);
    if (Length == 0) Length = 1;
    if (!ExtentsInsert(Extents, ExtentsCount(Extents), Start, Length)) {
      ExtentsFree(Extents);
      return fseNoMemory;
    }
    Collected += Length;
  }
  // More clusters than the walk can meet without repeating one: the chain loops.
  return Links(Cluster) ? fseBadStructure : 0;
}

bool LoadFatFileExtents(TFatFs& Fs, int32_t First, uint32_t Size, TExtentList& Extents) {
  if (First == 0 && Fs.FatType != ftFat32) {
    ExtentsFree(Extents);
    return ExtentsInsert(Extents, 0, 0, 1);
  }
  if (First < 2 || First > Fs.HighestCluster) return false;
  // Only a lack of memory is fatal here. A chain that loops keeps the runs walked so far, and they
  // are used as they are.
  if (LoadFatClusterChain(Fs, Extents, First) == fseNoMemory) return false;
  const int64_t Wanted = FatClustersForSize(Fs, Size);
  const int64_t Have = ExtentsTotal(Extents);
  int32_t Start = 0, Count = 0;
  if (Have < Wanted && ExtentsGet(Extents, ExtentsCount(Extents) - 1, Start, Count)) {
    // With a highest cluster of 5001 and a last run of 4999 alone, Room is 5002 - 5000 = 2, so
    // that run grows to 3 clusters at most.
    const int64_t Room = int64_t{Fs.HighestCluster} + 1 - (int64_t{Start} + Count);
    const int64_t Grow = Wanted - Have < Room ? Wanted - Have : Room;
    if (Grow > 0) ExtentsGrowLast(Extents, int32_t(Grow));
  }
  return true;
}

int32_t FatClusterIo(void* Context, int32_t Cluster, uint32_t Offset, TTransferBuffer& Buffer) {
  TFatFs& Fs = *static_cast<TFatFs*>(Context);
  // Nothing is written, and the caller's bytes stay as they are.
  if (Buffer.Write != 0) {
    Buffer.Data += Buffer.Count;
    return fseIoError;
  }
  // This is the cluster of the last byte wanted. One cluster too far turns the whole request into
  // zeros, even the part that lies on the volume.
  const int64_t Last = int64_t{Cluster} + (int64_t{Offset} + Buffer.Count - 1) / Fs.BytesPerCluster;
  if (Cluster < 2 || (Buffer.Count > 0 && Last > Fs.HighestCluster)) {
    Fs.Disk->Reports->Status(FatBeyondVolumeText, nullptr);
    TransferZeroFill(Buffer, Buffer.Count);
    return fseNotFound;
  }
  const int64_t Sector =
      int64_t{Fs.DataStart} + int64_t{Cluster - 2} * Fs.SectorsPerCluster + Offset / Fs.BytesPerSector;
  const bool Ok = ReadVolumeBytes(Fs, Sector, Offset % Fs.BytesPerSector, Buffer.Data, Buffer.Count);
  Buffer.Data += Buffer.Count;
  return Ok ? 0 : fseIoError;
}

int32_t FatFileIo(TFatFs& Fs, const TExtentList& Extents, uint32_t Offset, TTransferBuffer& Buffer) {
  int32_t FirstUnit = 0, Count = 0;
  const bool Root = Fs.FatType != ftFat32 && ExtentsGet(Extents, 0, FirstUnit, Count) && FirstUnit == 0;
  if (!Root) {
    TExtentIoHandler Handler;
    Handler.Context = &Fs;
    Handler.Callback = FatClusterIo;
    Handler.UnitSize = Fs.BytesPerCluster;
    return ExtentsTransfer(Handler, Extents, Offset / Fs.BytesPerCluster, Offset % Fs.BytesPerCluster, Buffer);
  }
  // The fixed root area of FAT12/16, which lies before cluster 2.
  if (Buffer.Count == 0) return 0;
  if (Buffer.Write != 0) {
    Buffer.Count = 0;
    return fseIoError;
  }
  const int64_t First = int64_t{Fs.RootStart} + Offset / Fs.BytesPerSector;
  if (Fs.RootStart < 0 || First >= Fs.DataStart) {
    Buffer.Count = 0;
    return fseIoError;
  }
  if (int64_t{Fs.RootStart} + (int64_t{Offset} + Buffer.Count - 1) / Fs.BytesPerSector >= Fs.DataStart) {
    TransferZeroFill(Buffer, Buffer.Count);
    Buffer.Count = 0;
    return fseNotFound;
  }
  const bool Ok = ReadVolumeBytes(Fs, First, Offset % Fs.BytesPerSector, Buffer.Data, Buffer.Count);
  Buffer.Data += Buffer.Count;
  return Ok ? 0 : fseIoError;
}
