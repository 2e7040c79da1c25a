// The FAT table view: sectors shown as a file allocation table of packed 12-bit, 16-bit or
// 32-bit entries in columns that fill the width. Entries past the volume's last cluster are
// dimmed, Enter opens the cluster under the cursor, F5 steps FAT12 -> FAT16 -> FAT32 keeping
// the byte under the cursor. FAT16 and FAT32 entries are typed over in edit mode; FAT12
// entries share bytes with their neighbours and are never written back.
#pragma once

#include <cstdint>

#include "editor/object_editor.h"

struct TFatFs;

// The table's geometry for one record: how many entries it holds and where each starts.
struct TFatTableRecord {
  int64_t FirstEntry;  // number of the record's first entry in the whole table
  int32_t Count;
};
// Kind is vkFat12Table, vkFat16Table or vkFat32Table; UnitSize the object's unit (S) and
// Size the record's bytes (for FAT12 one more than S when the record carries the first byte
// of the next one).
TFatTableRecord FatTableRecord(uint8_t Kind, uint32_t Record, int32_t UnitSize, int32_t Size);
// Byte offset in record Record of its entry Item (-1 past the record).
int32_t FatTableEntryOffset(uint8_t Kind, uint32_t Record, int32_t UnitSize, int32_t Size, int32_t Item);
// The value of entry Item of Record in Buffer (Size bytes).
uint32_t FatTableEntryValue(uint8_t Kind, const uint8_t* Buffer, uint32_t Record, int32_t UnitSize, int32_t Size,
                            int32_t Item);

// Entries a line can hold at most (a 255-column view of 5-column FAT12 entries).
constexpr int32_t FatTableLineMax = 64;

class TFatTableView : public TObjectEditor {
 public:
  int32_t MaxEntry = 0;
  int32_t CursorCluster = -1;

  bool Init(const TCellRect& Bounds, TObjectRef* Source, TVolume* OnVolume = nullptr);

  void SetBounds(const TCellRect& Bounds) override;
  void HandleEvent(TEventRecord& Event) override;
  int32_t RecordSize(uint32_t Record) override;
  // A FAT12 record of a sector range carries the first byte of the next sector.
  int32_t ReadRecord(uint32_t Record, uint8_t* Buffer, int32_t Bytes, uint32_t& First, uint32_t& End) override;
  int32_t ItemOffset(uint32_t Record, int32_t Item) override;
  int32_t ItemAtOffset(uint32_t Record, int32_t Offset) override;
  void OpenItem(TEventRecord& Event) override;
  void CursorMoved() override;
  int32_t ItemCount(uint32_t Record) override;
  const TFieldDesc* GetFieldDesc(uint32_t Record, int32_t Line, int32_t Column) override;
  uint8_t* GetLineData(const uint8_t* Buffer, uint32_t Record, int32_t Line, uint8_t* Colors) override;
  void PutLineData(const uint8_t* LineData, uint8_t* Buffer) override;
  void GetTitle(char* Text, int32_t Room) override;

  // The next kind of F5, the byte at the top and under the cursor kept.
  void CycleKind();
  // MaxEntry for the volume and kind.
  void UpdateMaxEntry();

 private:
  uint8_t LineData[FatTableLineMax * 4] = {};
  uint8_t CycleArmed = 0;  // the cursor has not moved since the last F5
  uint32_t CycleRecord = 0;
  int32_t CycleItem = 0;
  uint32_t CycleByte = 0;
  TFieldDesc Field{};
  uint32_t LineRecord = 0;  // the line GetLineData decoded last
  int32_t LineNumber = 0;

  uint8_t Kind() const { return Ref.ViewKind; }
  int32_t UnitSize();
  int32_t EntrySize() const;
  void Layout();
  // The FAT engine of the object, nil when it lies on no FAT volume.
  TFatFs* FatFs() const;
};
