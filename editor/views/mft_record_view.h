// The MFT record view: NTFS FILE records as a list, a header line and one line per attribute,
// each of which Space opens in place into lines that decode it (the header fields,
// $STANDARD_INFORMATION, $ATTRIBUTE_LIST, $FILE_NAME, $VOLUME_INFORMATION, the entries of a
// resident $I30 root, the runlist of a non-resident attribute, or a hex dump of any other
// value). Read-only: records are edited as raw sectors. Enter follows what a line names.
#pragma once

#include <cstdint>

#include "editor/object_editor.h"

// Kinds of details.
enum TMftDetailKind : int32_t {
  mdNone = -1,
  mdHeader = 1,
  mdStandardInfo = 2,
  mdAttrList = 3,
  mdFileName = 4,
  mdVolumeInfo = 5,
  mdIndexRoot = 6,
  mdRunlist = 7,
  mdHexDump = 8,
};

// Hint contexts.
enum TMftHintContext : uint16_t {
  hcMftBack = 0x4000,
  hcMftGotoDirEntry = 0x151,
  hcMftLinkToMft = 0x152,
  hcMftNothing = 0x153,
  hcMftOpenAttribute = 0x154,
  hcMftDetails = 0x155,
  hcMftOpenFolder = 0x156,
};

// What the walk over a record's attribute headers found: the offsets of up to MaxAttrLines
// lines, the last of which may be the end marker or a header that cannot be walked.
constexpr int32_t MaxAttrLines = 256;
enum TAttrLineState : uint8_t { alAttribute, alEnd, alInvalid };
struct TMftLayout {
  int32_t Count;  // attribute lines, the end marker or invalid header included
  uint32_t Offset[MaxAttrLines];
  uint8_t State[MaxAttrLines];
};
// Walks the record's attribute headers inside Size bytes (nothing outside is read).
void WalkMftAttributes(const uint8_t* Record, int32_t Size, TMftLayout& Layout);
// The kind Space opens for an attribute (mdNone when it has none).
int32_t MftDetailKindOf(const uint8_t* Attr, uint32_t Length);
// The number of detail lines of Kind for the attribute at Offset (the header for mdHeader).
int32_t MftDetailCount(const uint8_t* Record, int32_t Size, int32_t Kind, uint32_t Offset);
// Detail line Index of Kind as text.
void FormatMftDetail(const uint8_t* Record, int32_t Size, int32_t Kind, uint32_t Offset, int32_t Index, char* Text,
                     int32_t Room);
// A record size from a record's first bytes: a FILE record's allocated size (1Ch), an INDX
// block's allocated node size (20h) plus the node's offset (18h); Default otherwise or when it
// is not 512-65536.
int32_t PeekNtfsRecordSize(const uint8_t* Head, int32_t Bytes, int32_t Default);

class TMftRecordView : public TObjectEditor {
 public:
  int32_t RecordNumber = -1;
  int32_t OwnerNumber = -1;
  int32_t HeaderNumber = -1;
  uint8_t HasValue = 0;
  uint8_t OnAttribute = 0;
  int32_t DetailLine = -1;
  int32_t DetailKind = mdNone;
  int32_t CursorAttr = -1;
  int32_t CursorAttrKind = mdNone;
  uint16_t CursorInstance = 0xFFFF;
  int32_t DetailCount = 0;
  int32_t DetailOffset = 0;

  bool Init(const TCellRect& Bounds, TObjectRef* Source);

  void HandleEvent(TEventRecord& Event) override;
  // Edit mode is refused: NTFS records are edited as raw sectors.
  bool Valid(uint32_t Command) override;
  uint16_t GetHintContext() override;
  int32_t RecordSize(uint32_t Record) override;
  int32_t ReadRecord(uint32_t Record, uint8_t* Buffer, int32_t Size, uint32_t& First, uint32_t& End) override;
  int32_t ItemOffset(uint32_t Record, int32_t Item) override;
  int32_t ItemAtOffset(uint32_t Record, int32_t Offset) override;
  void OpenItem(TEventRecord& Event) override;
  void Relayout() override;
  void RecordLoaded(uint8_t* Buffer) override;
  void CursorMoved() override;
  int32_t ItemCount(uint32_t Record) override;
  void GetTitle(char* Text, int32_t Room) override;
  void DrawLine(uint32_t Record, int32_t Line, uint16_t Attr, const TRecordDrawInfo& Info, TCell* Row,
                int32_t Width) override;

 private:
  TMftLayout Layout{};  // of the current record
  bool WholeRecordObject() const;
  // The attribute number (0: the header) of a line of the current record, and whether the
  // line is one of the open details (Detail gets its index).
  int32_t AttrOfLine(int32_t Line, int32_t& Detail);
  void ToggleDetails();
  // The parent folder named by the current record's best $FILE_NAME, -1 when none.
  int32_t ParentOfRecord();
  void DrawRecordLine(const uint8_t* Record, int32_t Bytes, const TMftLayout& L, int32_t Line, uint32_t RecordNo,
                      char* Text, int32_t Room);
};
