// The FAT folder view: a record's 32-byte folder entries one to a line, short entries decoded
// into name, extension, size, first cluster, attribute letters and both time stamps, long-name
// entries into their state, order number, 13 characters and checksum. In edit mode each field
// is typed over; a change is written back into the bits of that field alone, so that values
// the line cannot show exactly (years from 2080 on, the reserved cluster bits, odd creation
// seconds, characters outside code page 866) stay as they were.
#pragma once

#include <cstdint>

#include "editor/object_editor.h"

// Hint contexts of the folder view.
enum TFatDirHintContext : uint16_t {
  hcFatDirBack = 0x4000,
  hcFatDirOpenFile = 0x111,
  hcFatDirOpenFolder = 0x112,
  hcFatDirRecovery = 0x8000,
};

// Bytes of a decoded line: the short entry's layout is the larger.
constexpr int32_t FatDirLineDataSize = 0x50;
constexpr int32_t FatDirShortFields = 23;
constexpr int32_t FatDirLongFields = 11;

// The short name checksum long-name entries carry (over the 11 name bytes).
uint8_t ShortNameChecksum(const uint8_t* Entry);
// Decodes one 32-byte entry into Line (FatDirLineDataSize bytes).
void DecodeFatDirLine(const uint8_t* Entry, uint8_t* Line);
// Writes the fields of Line that differ from what Entry decodes to back into Entry, each into
// its own bytes or bits; the other bytes of Entry stay as they are. False when a changed field
// holds a value its place in the entry cannot take (nothing is written then).
bool EncodeFatDirLine(const uint8_t* Line, uint8_t* Entry);
// The field table of a short or a long-name entry (ended by a row of Size 0).
const TFieldDesc* FatDirFields(bool LongEntry);

class TFatDirView : public TObjectEditor {
 public:
  uint8_t EntryValid = 0;
  uint8_t EntryCopy[32] = {};
  uint16_t LongName[260] = {};
  int32_t LongNameLength = 0;
  int32_t LfnCount = 0;

  bool Init(const TCellRect& Bounds, TObjectRef* Source);

  void HandleEvent(TEventRecord& Event) override;
  uint16_t GetHintContext() override;
  int32_t ItemOffset(uint32_t Record, int32_t Item) override;
  int32_t ItemAtOffset(uint32_t Record, int32_t Offset) override;
  void OpenItem(TEventRecord& Event) override;
  void CursorMoved() override;
  int32_t ItemCount(uint32_t Record) override;
  int32_t ItemsInLine(uint32_t Record, int32_t Line) override;
  bool StartFieldEdit() override;
  // A typed value must fit its place in the entry, not only the field's bytes.
  bool ParseField() override;
  // A text left in a field that cannot be stored is refused with a message, then shown as
  // stored.
  bool CommitFieldEdit() override;
  const TFieldDesc* GetFieldDesc(uint32_t Record, int32_t Line, int32_t Column) override;
  uint8_t* GetLineData(const uint8_t* Buffer, uint32_t Record, int32_t Line, uint8_t* Colors) override;
  void PutLineData(const uint8_t* LineData, uint8_t* Buffer) override;
  void GetTitle(char* Text, int32_t Room) override;
  void DrawLine(uint32_t Record, int32_t Line, uint16_t Attr, const TRecordDrawInfo& Info, TCell* Row,
                int32_t Width) override;
  bool CanRecover() override;

  // Finds the short entry the cursor's entry belongs to and its long name.
  void ResolveEntry();

 private:
  uint8_t LineData[FatDirLineDataSize] = {};
  uint8_t LineIsLong = 0;  // the kind of the entry GetLineData decoded last
  bool LongEntryAt(uint32_t Record, int32_t Line);
  // The entry of Line in Buffer, nil when it does not lie wholly inside the record.
  const uint8_t* EntryAt(const uint8_t* Buffer, uint32_t Record, int32_t Line);
  bool OnFatVolume() const;
  bool OnLetterField();
  void ToggleAttribute(int32_t Bit);
  void CycleLongState();
  void MarkLine(const uint8_t* Entry, uint32_t Record, int32_t Line, uint8_t* Colors);
};
