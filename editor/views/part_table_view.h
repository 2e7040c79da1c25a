// The partition table view: a sector as a partition table, the four entries at 1BEh decoded
// into their fields (cylinder, head and sector apart), and the signature at 1FEh. Entries the
// partition engine found inconsistent, odd boot flags, several active entries and a wrong
// signature are marked. Enter opens what an entry describes: a volume's boot sector, or the
// next extended boot record.
#pragma once

#include <cstdint>

#include "editor/object_editor.h"

// Hint contexts of the partition table view, ORed with the viewer's "[Esc]: back".
constexpr uint16_t hcPartitionEntry = 0x141;  // "[Enter]: open partition ..."
constexpr uint16_t hcPartitionLink = 0x142;   // "[Enter]: goto ..."

// One entry as its line shows it: every value zero-extended in its slot.
struct TPartLineData {
  uint16_t Type;
  uint16_t BootFlag;
  uint16_t StartCylinder;
  uint16_t StartHead;
  uint16_t StartSector;
  uint16_t EndCylinder;
  uint16_t EndHead;
  uint16_t EndSector;
  uint32_t RelativeSector;
  uint32_t SectorCount;
};
static_assert(sizeof(TPartLineData) == 24);

void DecodePartEntry(const uint8_t* Entry, TPartLineData& Line);
// The 16 bytes of Line's entry; CHS values must fit their packed bits (cylinder 0-1023,
// sector 0-63).
void EncodePartEntry(const TPartLineData& Line, uint8_t* Entry);

// The view kind a partition of Type opens in: FAT32, NTFS or FAT boot sector, or a table.
uint8_t PartitionTargetKind(uint8_t Type);

class TPartTableView : public TObjectEditor {
 public:
  bool Init(const TCellRect& Bounds, TObjectRef* Source);

  uint16_t GetHintContext() override;
  int32_t ItemOffset(uint32_t Record, int32_t Item) override;
  int32_t ItemAtOffset(uint32_t Record, int32_t Offset) override;
  void OpenItem(TEventRecord& Event) override;
  // The partition items the marks consult are brought up to date with each record read.
  void Refresh() override;
  void RecordLoaded(uint8_t* Buffer) override;
  int32_t ItemCount(uint32_t Record) override;
  int32_t ItemsInLine(uint32_t Record, int32_t Line) override;
  bool ParseField() override;
  const TFieldDesc* GetFieldDesc(uint32_t Record, int32_t Line, int32_t Column) override;
  uint8_t* GetLineData(const uint8_t* Buffer, uint32_t Record, int32_t Line, uint8_t* Colors) override;
  void PutLineData(const uint8_t* LineData, uint8_t* Buffer) override;
  void GetTitle(char* Text, int32_t Room) override;
  void DrawLine(uint32_t Record, int32_t Line, uint16_t Attr, const TRecordDrawInfo& Info, TCell* Row,
                int32_t Width) override;

  // Fills Target with what Enter on entry Line of the current record opens; false when the
  // entry opens nothing.
  bool EntryTarget(int32_t Line, TObjectRef& Target);

 private:
  uint8_t LineData[24] = {};

  // A table needs the whole sector up to its signature.
  bool HasTable(uint32_t Record);
  void MarkEngineErrors(uint32_t Record, int32_t Line, uint8_t* Colors);
};
