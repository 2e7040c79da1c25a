// Fuzz target: the partition table and boot sector views over a disk of arbitrary sectors.
// Every sector the input gives is shown in each view kind: every line decoded with its marks
// (against the partition engine's items of the same disk), drawn, its fields described, and
// for the table view where Enter on each entry would lead.
//
// The input is a sparse disk (fuzz/sparse_disk.h); option bit 0 gives records of 256 bytes, so
// that the views meet records smaller than the structures they show.
//
// Built with libFuzzer (fuzz/run.sh), and as a replay program that runs saved inputs
// (fuzz/regressions/, the seeds) in the ordinary builds.
#include <cstdint>
#include <vector>

#include "disk/disk.h"
#include "editor/object_editor.h"
#include "editor/viewer_factory.h"
#include "editor/views/part_table_view.h"
#include "fuzz/sparse_disk.h"
#include "partitions/mbr_geometry.h"
#include "partitions/partition_info.h"
#include "partitions/partition_scan.h"
#include "platform/text/messages.h"

namespace {

constexpr uint8_t foShortRecords = 0x01;
constexpr size_t kSectorsShown = 16;

fuzzdisk::TSparseDevice Device;
std::vector<uint8_t> Padded;

void ShowSector(TDisk& Disk, TPartitionInfo* Info, uint32_t Sector, uint8_t Kind, bool Short) {
  TObjectRef Ref;
  InitDiskRangeRef(Ref, &Disk);
  if (Short) {
    Ref.Range.UnitSize = 256;
    Ref.Range.UnitCount = Ref.Range.DiskSectors * 2;
  }
  Ref.ViewKind = Kind;
  const uint32_t Record = Short ? Sector * 2 + 1 : Sector;
  Ref.UnitPos = Record;
  TObjectEditor* View = NewObjectViewer(TCellRect{{0, 0}, {80, 25}}, Ref, nullptr);
  if (View == nullptr) {
    FreeObjectRef(Ref);
    return;
  }
  View->Partitions = Info;
  View->SetPosition(Record, 0, 0, false);
  if (View->RecordValid && View->RecordBuffer != nullptr) {
    const TRecordDrawInfo Draw{View->LoadedSize,          View->RecordBuffer, View->RecordBuffer, 0, 0,
                               uint32_t(View->LoadedSize)};
    for (int32_t Line = 0; Line < View->ItemCount(Record); ++Line) {
      uint8_t Colors[64] = {};
      View->GetLineData(View->RecordBuffer, Record, Line, Colors);
      for (int32_t Column = 0; Column < View->ItemsInLine(Record, Line); ++Column) {
        View->GetFieldDesc(Record, Line, Column);
      }
      TCell Row[80] = {};
      View->DrawLine(Record, Line, 0x07, Draw, Row, 80);
      View->ItemAtOffset(Record, View->ItemOffset(Record, Line));
      if (Kind == vkPartTable) {
        TObjectRef Target;
        if (static_cast<TPartTableView*>(View)->EntryTarget(Line, Target)) {
          if (Target.Range.FirstUnit >= Disk.Geometry.TotalSectors ||
              Target.Range.UnitCount > Disk.Geometry.TotalSectors - Target.Range.FirstUnit) {
            __builtin_trap();  // a target outside the disk
          }
          FreeObjectRef(Target);
        }
      }
    }
  }
  FreeObjectRef(View->Ref);
  delete View;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
  uint32_t Total = 0;
  uint8_t Options = 0;
  if (!fuzzdisk::ReadSparseInput(Bytes, Size, Padded, Device, Total, Options)) return 0;
  Messages = MessagesEnglish;
  TDisk* Disk = fuzzdisk::OpenSparseDisk(Device, Total, false, psUnknown);
  if (Disk == nullptr) return 0;
  TPartitionInfo* Info = AllocPartitionInfo(*Disk, psUnknown);
  if (Info != nullptr) {
    DetectMbrGeometry(*Info);
    ScanPartitions(*Info);
  }
  size_t Shown = 0;
  for (const auto& [Sector, Data] : Device.Sectors) {
    if (Shown++ == kSectorsShown) break;
    for (uint8_t Kind = vkPartTable; Kind <= vkNtfsBootCopy; ++Kind) {
      ShowSector(*Disk, Info, Sector, Kind, (Options & foShortRecords) != 0);
    }
  }
  CloseDisk(Disk, Info);
  return 0;
}
