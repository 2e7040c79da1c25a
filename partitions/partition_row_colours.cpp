#include "partitions/partition_row_colours.h"

#include <cstring>

namespace {

constexpr uint8_t kBlue = 1, kGreen = 2, kGrey = 7, kLightBlue = 9, kLightGreen = 10, kOpened = 11, kWarning = 12;

// The row shows the opened volume the dialog was asked to focus: its item row always, its boot
// and copy rows when the last search saw that sector (any row when it saw neither).
bool ShowsFocusVolume(const TPartitionInfo& Info, int32_t Item, uint8_t RowType) {
  if (Item != Info.FocusItem || Info.FocusOpenedVolume < 0 || Info.FocusOpenedVolume >= Info.OpenedCount) return false;
  const TOpenedVolume& V = Info.OpenedVolumes[Info.FocusOpenedVolume];
  if (RowType == rtItem || (!V.BootSeen && !V.CopySeen)) return true;
  return (RowType == rtBoot && V.BootSeen) || (RowType == rtBootCopy && V.CopySeen);
}

void Fill(uint8_t* Colours, int32_t First, int32_t Last, uint8_t Colour) {
  std::memset(Colours + First, Colour, size_t(Last - First + 1));
}

}  // namespace

void GetPartitionRowColours(const TPartitionInfo& Info, const TPartitionRow* Rows, int32_t RowCount, int32_t Row,
                            uint8_t* Colours) {
  std::memset(Colours, kListOwnColour, kPartitionRowColumns);
  if (Row < 0 || Row >= RowCount) return;
  const TPartitionRow& R = Rows[Row];
  const TPartitionItem& X = Info.Items[R.Item];
  const uint8_t t = R.RowType;
  const bool Listed = X.Kind == pkPrimary || X.Kind == pkLogical;
  const bool Gap = X.Kind == pkUnallocated;

  uint8_t Own = kListOwnColour;
  if (X.Kind == pkExtended) Own = kGreen;
  else if (IsTableKind(X.Kind) || Row == 0 || X.Kind == pkSurplus) Own = kGrey;
  else if (Gap) Own = kLightGreen;
  if (ShowsFocusVolume(Info, R.Item, t)) Own = kOpened;
  Fill(Colours, 0, kPartitionRowColumns - 1, Own);

  if (X.EntryError) Colours[44] = kWarning;
  const bool Unreadable = IsTableKind(X.Kind) ? X.TableState == tsUnreadable : Listed && X.BootState == bsMismatch;
  if (Unreadable) Colours[45] = kWarning;
  if (Listed && X.CopyState == bsMismatch) Colours[46] = kWarning;

  // Tree columns 48-51: the lines of the partition the row belongs to.
  const bool Outside = Row != 0 && X.Parent == -1;
  const bool InExtended = Info.MainExtended >= 0 && X.Parent == Info.MainExtended;
  for (int32_t j = 1; j <= 4; j++) {
    uint8_t c = Outside || InExtended ? kGreen : kGrey;
    if (X.Kind == pkPrimary && j == 1) c = kBlue;
    if (X.Kind == pkLogical && (j == 2 || j == 3)) c = kLightBlue;
    if (Gap) c = kLightGreen;
    Colours[47 + j] = c;
  }

  // The sector numbers: in the row's colour for the partitions themselves, else grey.
  const bool OwnSectors = (Listed || X.Kind == pkExtended || X.Kind == pkCdTrack) && (t == rtItem || t == rtEntry);
  const uint8_t Sectors = Gap ? kLightGreen : OwnSectors ? Own : kGrey;
  Fill(Colours, 52, 61, X.StartError ? kWarning : Sectors);
  Fill(Colours, 62, 74, X.EndError ? kWarning : Sectors);
}
