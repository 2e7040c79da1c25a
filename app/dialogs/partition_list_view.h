// The list of the Partitions dialog: one line per row of the partition engine, its text made
// by the engine's row format, and a focus that tells the dialog which item and sector range
// it stands on and, in the full dialog, shows that object in the main window's editor.
#pragma once

#include <cstdint>

#include "partitions/partition_info.h"
#include "ui/list_view.h"

struct TObjectRef;

class TPartitionListView : public TListView {
 public:
  TPartitionInfo* Info = nullptr;
  bool FullMode = false;
  TObjectRef* PendingRef = nullptr;  // the main window's reference, filled on focus moves (full mode)
  int32_t FocusedItem = -1;
  uint32_t FocusedLength = 0;  // sectors of the focused row's range

  bool Init(const TCellRect& Bounds, TPartitionInfo* Shown, bool Full, TObjectRef* Pending);
  void GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t& Colour) override;
  bool GetItemAttrs(int32_t Index, uint8_t* Attrs, int32_t Length) override;
  void FocusChanged() override;
  // A double click presses the dialog's default button.
  bool ItemDoubleClick(bool Flag) override;

  // The row type of the focused row (rtItem without focus).
  uint8_t FocusedRowType() const;
};

// The reference that shows the object of row Row in the editor: its view kind (0 when the
// row shows nothing) and position. Length is the row's range in sectors.
uint8_t FillRowReference(const TPartitionInfo& Info, int32_t Row, uint32_t Length, TObjectRef& Ref);
// The sectors of a row's range: the disk's for item 0, else the item's volume size.
uint32_t RowRangeLength(const TPartitionInfo& Info, int32_t Row);
