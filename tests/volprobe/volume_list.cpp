// volprobe's commands on a volume object: the listing through its folder walks and the text
// of a sector.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/volumes/fat_volume.h"
#include "app/volumes/fat_volume_commands.h"
#include "editor/object_ref.h"
#include "disk/disk.h"
#include "fs/fat/fat_boot.h"
#include "fs/file_entry.h"
#include "fs/fs_errors.h"
#include "platform/base_object.h"
#include "platform/text/cp866.h"
#include "tests/volprobe/volprobe.h"

std::string Utf8(const char* Oem) {
  const size_t n = std::strlen(Oem);
  std::string Out(n * 3 + 1, '\0');
  Out.resize(Cp866ToUtf8(Oem, n, Out.data(), Out.size()));
  return Out;
}

void ListFolder(TVolume& Volume, TVolumeIterator* Iter, TFileEntry& Entry, uint32_t Flags, const std::string& Path,
                int Depth) {
  do {
    const bool Folder = (Entry.Attributes & faEntryFolder) != 0;
    const bool Deleted = (Entry.Attributes & faDeleted) != 0;
    const std::string ItemPath = Path.empty() ? Utf8(Entry.Name) : Path + "/" + Utf8(Entry.Name);
    std::printf("%s%s\t%ld\t%lld\t%s\n", Deleted ? "x" : "", Folder ? "d" : "f", (long)Volume.GetItemNumber(Iter),
                Folder ? 0ll : (long long)Entry.Size, ItemPath.c_str());
    // The walk of a folder checks its dot-dot entry, so a folder linked back to one above it
    // ends there; the depth bound keeps a damaged volume from nesting without end all the same.
    if (Folder && Depth < 1000) {
      TFileEntry Sub;
      TVolumeIterator* Inner = Volume.OpenSubIterator(Iter, Flags, nullptr, Sub);
      if (Inner != nullptr) ListFolder(Volume, Inner, Sub, Flags, ItemPath, Depth + 1);
    }
  } while (Volume.NextItem(Iter, Entry));
  Volume.CloseIterator(Iter);
}

namespace {

int List(TVolume& Volume, bool WithDeleted) {
  const uint32_t Flags = WithDeleted ? ifLive | ifDeleted | ifVirtual : ifLive;
  TFileEntry Entry;
  TVolumeIterator* Iter = Volume.OpenIterator(Flags, nullptr, Entry);
  if (Iter != nullptr) ListFolder(Volume, Iter, Entry, Flags, "", 0);
  std::fflush(stdout);
  return Iter != nullptr || Volume.LastError == 0 ? 0 : VolumeFail(Volume.LastError);
}

}  // namespace

int Describe(TVolume& Volume, uint32_t Start, uint32_t D, uint32_t B, uint32_t Total, uint32_t Sector) {
  if (Sector >= Total) return Fail("SECTOR lies outside the volume", 1);
  // A volume sector as the device position of its first byte.
  TDevicePos Pos;
  if (D <= B) {
    Pos.Sector = uint32_t(Start + uint64_t(Sector) * (B / D));
    Pos.Offset = 0;
  } else {
    Pos.Sector = uint32_t(Start + uint64_t(Sector) * B / D);
    Pos.Offset = uint32_t(uint64_t(Sector) * B % D);
  }
  char Text[PositionTextMax + 1];
  Volume.DescribeSector(Text, Pos);
  std::printf("%s\n", Utf8(Text).c_str());
  return 0;
}

int VolumeFail(int32_t Code) {
  std::fprintf(stderr, "volprobe: %04Xh: %s\n", unsigned(Code), FsErrorText(Code));
  return 1;
}

int RunFatVolume(TDisk& Disk, const uint8_t* Boot, uint32_t Offset, const char* Command, bool WithDeleted,
                 uint32_t Sector, const std::vector<char*>& RecoverArgs) {
  TFatGeometry Geometry;
  ParseFatBoot(Offset, Boot, true, Geometry);
  // A boot sector that places no reserved sectors and no table describes no FAT volume.
  if (Geometry.ReservedSectors == 0 || Geometry.FatCount == 0 || Geometry.SectorsPerFat == 0)
    return Fail(("sector " + std::to_string(Offset) + " holds no FAT boot sector").c_str(), 1);
  TFatFs* Fs = OpenFatFs(Disk, Geometry);
  if (Fs == nullptr) return VolumeFail(fseNoMemory);
  std::unique_ptr<TFatVolume> Volume(NewObject<TFatVolume>(Fs));
  if (Volume == nullptr) {
    FreeFatFs(Fs);
    return VolumeFail(fseNoMemory);
  }
  if (std::strcmp(Command, "recover") == 0) {
    TObjectRef Ref;  // the adapter's pending reference
    TFatVolume* Served = Volume.release();
    TFatVolumeCommands* Commands = NewObject<TFatVolumeCommands>(Served, &Ref);
    if (Commands == nullptr) {
      delete Served;
      return VolumeFail(fseNoMemory);
    }
    return RecoverVolume(Commands, RecoverArgs, [Served](uint32_t Flags, TFileEntry& Entry) {
      return Served->OpenIterator(Flags, nullptr, Entry);
    });
  }
  if (std::strcmp(Command, "ls") == 0) return List(*Volume, WithDeleted);
  return Describe(*Volume, Fs->StartSector, Fs->DeviceSectorSize, Fs->BytesPerSector, Fs->TotalSectors, Sector);
}
