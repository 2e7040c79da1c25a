// The boot sector view: a FAT12/16, FAT32 or NTFS boot sector (or its backup copy) as a
// template of labelled fields, one a line, with the values that contradict the disk, the
// partition table or the file system's rules in the mark colour. F7 steps through the five
// templates; Enter opens the volume the sector under the cursor starts.
#pragma once

#include <cstdint>

#include "editor/object_editor.h"

// One row of the boot field table: the field at Offset of the boot sector.
struct TBootField {
  const char* Label;
  int32_t Offset;
  int32_t Size;
  int32_t Width;
  const char* Format;
};
constexpr int32_t BootFieldRows = 45;
extern const TBootField BootFields[BootFieldRows];
// Every value starts at this column; the labels fill the cells before it.
constexpr int32_t BootValueColumn = 25;

// Hint contexts of the boot templates.
constexpr uint16_t hcFatBoot = 0x131;
constexpr uint16_t hcFat32Boot = 0x132;
constexpr uint16_t hcNtfsBoot = 0x133;
constexpr uint16_t hcFat32BootCopy = 0x134;
constexpr uint16_t hcNtfsBootCopy = 0x135;

// The row of the field table shown on Line of a template of Kind; -1 when none.
int32_t BootFieldRow(uint8_t Kind, int32_t Line);
// The lines of a template: 20 (FAT), 29 (FAT32) or 22 (NTFS); 1 for a kind that is none of them.
int32_t BootLineCount(uint8_t Kind);
// The kind F7 leads to from Kind: 8, 9, 10, 11, 12 and round again.
uint8_t NextBootKind(uint8_t Kind);

class TBootSectorView : public TObjectEditor {
 public:
  bool Init(const TCellRect& Bounds, TObjectRef* Source);

  void HandleEvent(TEventRecord& Event) override;
  uint16_t GetHintContext() override;
  int32_t ItemOffset(uint32_t Record, int32_t Item) override;
  int32_t ItemAtOffset(uint32_t Record, int32_t Offset) override;
  void OpenItem(TEventRecord& Event) override;
  // The partition items the marks consult are brought up to date with each record read.
  void Refresh() override;
  void RecordLoaded(uint8_t* Buffer) override;
  int32_t ItemCount(uint32_t Record) override;
  int32_t ItemsInLine(uint32_t Record, int32_t Line) override;
  bool BeginFieldEdit() override;
  const TFieldDesc* GetFieldDesc(uint32_t Record, int32_t Line, int32_t Column) override;
  uint8_t* GetLineData(const uint8_t* Buffer, uint32_t Record, int32_t Line, uint8_t* Colors) override;
  void PutLineData(const uint8_t* LineData, uint8_t* Buffer) override;
  void GetTitle(char* Text, int32_t Room) override;
  void DrawLine(uint32_t Record, int32_t Line, uint16_t Attr, const TRecordDrawInfo& Info, TCell* Row,
                int32_t Width) override;

  // Whether Row's value in Sector (at least 512 bytes) is to be marked; p is the boot sector's
  // disk sector, NoPosition when it lies in none or not at a sector boundary.
  bool RowMarked(int32_t Row, const uint8_t* Sector, uint32_t p);

 private:
  TFieldDesc Field{};
  uint8_t LineData[32] = {};

  // The bytes of the record the template may read: 0 when it holds fewer than 512.
  int32_t TemplateBytes(uint32_t Record);
  bool HiddenSectorsMarked(uint32_t Value, uint32_t p);
  bool TotalSectorsMarked(const uint8_t* Sector, uint32_t p);
  bool NtfsTotalMarked(uint64_t Value, uint32_t p);
  // The sector count of the usable partition item that starts at Sector, and the start of the
  // table that holds its entry; false when none.
  bool ItemAt(uint32_t Sector, uint32_t& Count, uint32_t& TableSector);
  uint32_t DiskSectors() const;
};
