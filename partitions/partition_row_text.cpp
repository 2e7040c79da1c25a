/*
 * Builds one list row in a blank-filled line, with each helper writing at fixed columns: first
 * kind and label, then size, marks, tree prefix and sector numbers. The order matters, because
 * later writes may cover earlier ones and the tree's state mark goes only into a cell that is
 * still blank. The tree prefix alone depends on the rows that follow; the rest comes from the row,
 * its item and the disk.
 */
#include "partitions/partition_row_text.h"

#include <cstdio>
#include <cstring>

#include "disk/size_text.h"
#include "platform/text/messages.h"

namespace {

constexpr char kVertical = char(0xB3), kBranch = char(0xC3), kLastBranch = char(0xC0);
constexpr char kGapBranch = char(0xC6), kGapLastBranch = char(0xD4), kFoundMark = char(0xFE);

// Text at Column, in Width columns (left-aligned, cut to Width, or right-aligned); the columns
// used.
int32_t Put(char* Line, int32_t Column, const char* Text, int32_t Width, bool Right = false) {
  // The length is bounded by Width, so longer text is cut. Unused cells keep their content, and
  // the result is Width rather than the length, which keeps the next field at its fixed column.
  const int32_t Length = int32_t(strnlen(Text, size_t(Width)));
  std::memcpy(Line + Column + (Right ? Width - Length : 0), Text, size_t(Length));
  return Width;
}

bool IsTreeRow(uint8_t RowType) { return RowType == rtItem || RowType == rtEntry; }

// Whether a later tree row of indent Indent comes before any later tree row of lower indent.
bool Continues(const TPartitionRow* Rows, int32_t RowCount, int32_t Row, int32_t Indent) {
  // Deeper rows are skipped: with indents 1, 2, 2, 1 the first row continues at indent 1, while
  // the third does not continue at indent 2, as the 1 behind it ends that branch.
  for (int32_t k = Row + 1; k < RowCount; k++) {
    if (!IsTreeRow(Rows[k].RowType)) continue;
    if (Rows[k].Indent < Indent) return false;
    if (Rows[k].Indent == Indent) return true;
  }
  return false;
}

// Also serves table states: tsUnreadable and tsRead have the same values, 1 and 2, as bsMismatch
// and bsFound.
char StateMark(int32_t State) { return State == bsFound ? kFoundMark : State == bsMismatch ? 'x' : ' '; }

void PutKindColumns(const TPartitionItem& X, int32_t Row, uint8_t t, char* Line) {
  int32_t c = 1;
  char Type[8];
  std::snprintf(Type, sizeof Type, "(%02x)", unsigned(X.Type));
  const bool TypeShown = (t == rtItem || t == rtEntry) && X.Type != 0;
  if (X.Kind == pkCdTrack) {
    c += Put(Line, c, X.Label, 17);
    Put(Line, c, "CD track/session", 16);
  } else if (IsTableKind(X.Kind) || Row == 0) {
    c += 17;
    if (X.Kind == pkExtended) {
      c += Put(Line, c, t == rtBoot || t == rtBootCopy ? "" : Msg(125), 12);
    } else {
      // Row 0 is the whole disk, also when its first sector holds the MBR: it reads "Disk",
      // never "found" (item 0 is the one table without parent that no search found).
      const char* Name = Row == 0 || X.Kind == pkDisk ? Msg(123) : X.Parent == -1 ? Msg(126) : "";
      // The name and its padding take 12 columns, as in the extended branch, so the type starts at
      // column 30 in both.
      c += Put(Line, c, Name, 6) + 6;
    }
    if (TypeShown && Row != 0) Put(Line, c, Type, 4);
  } else if (X.Kind == pkUnallocated || X.Kind == pkSurplus) {
    Put(Line, c + 17, Msg(X.Kind == pkUnallocated ? 127 : 128), 17);
  } else {
    // An item row stands for both sectors and so falls back to the copy's label; boot and copy
    // rows show just their own.
    const char* Label = t == rtItem       ? (X.Label[0] != 0 ? X.Label : X.CopyLabel)
                        : t == rtBoot     ? X.Label
                        : t == rtBootCopy ? X.CopyLabel
                                          : "";
    c += Put(Line, c, Label, 12);
    const bool Listed = X.Kind == pkPrimary || X.Kind == pkLogical;
    if (Listed) {
      char Letter[8];
      std::snprintf(Letter, sizeof Letter, "(%c:) ", X.DriveLetter != 0 ? X.DriveLetter : '?');
      Put(Line, c, Letter, 5);
    }
    c += 5;
    const char* Part = t == rtBoot || t == rtBootCopy ? ""
                       : X.Kind == pkFound            ? Msg(126)
                       : X.Kind == pkPrimary          ? Msg(130)
                       : Listed                       ? Msg(131)
                                                      : "";
    c += Put(Line, c, Part, 5, true) + 1;
    const char* Name = PartitionClassName(X.Class);
    const int32_t NameLength = int32_t(std::strlen(Name));
    // Up to six letters leave the type at column 30. A seven-letter name moves it to 31-34, right
    // before the size at 35.
    c += Put(Line, c, Name, NameLength > 6 ? NameLength : 6);
    if (TypeShown) Put(Line, c, Type, 4);
  }
}

void PutMarks(const TPartitionItem& X, int32_t Row, uint8_t t, char* Line) {
  const bool Marked = X.Kind == pkPrimary || X.Kind == pkLogical || X.Kind == pkFound || X.Kind == pkExtended ||
                      X.Kind == pkTableHolder;
  if (!Marked) return;
  const bool ItemOrBoot = t == rtItem || t == rtBoot;
  // Row 0 keeps this column blank unless its item comes from a table entry.
  if (Row != 0) Line[44] = '.';
  if (X.TableItem != -1 && (t == rtItem || t == rtEntry)) Line[44] = 'E';
  if (IsTableKind(X.Kind))
    Line[45] = X.TableState == tsUnreadable ? 'x' : X.TableState == tsRead && ItemOrBoot ? 'T' : '.';
  else Line[45] = X.BootState == bsMismatch ? 'x' : X.BootState == bsFound && ItemOrBoot ? 'B' : '.';
  // As in column 45, a mismatch shows on every row type of the item, but the found letter only on
  // the item row and the row of that sector; elsewhere it is a dot.
  if (X.Class == pcFat32 || X.Class == pcNtfs)
    Line[46] = X.CopyState == bsMismatch ? 'x' : X.CopyState == bsFound && (t == rtItem || t == rtBootCopy) ? 'C' : '.';
}

void PutTree(const TPartitionInfo& Info, const TPartitionRow* Rows, int32_t RowCount, int32_t Row, char* Line) {
  const TPartitionRow& R = Rows[Row];
  const TPartitionItem& X = Info.Items[R.Item];
  const int32_t v = R.Indent;
  const bool BootRow = R.RowType == rtBoot || R.RowType == rtBootCopy;
  // Boot and copy rows hang one step below their item; rows deeper than 3 are drawn at 3.
  const bool Pushed = (BootRow && v >= 1 && v <= 3) || v > 3;
  // D is the last tree column drawn. A boot row of indent 1 or 2 is drawn at 3 as well, which
  // leaves room for its colon.
  const int32_t D = v <= 0 ? 0 : Pushed || v >= 3 ? 3 : v;
  char* Prefix = Line + 47;  // Prefix[j] for tree column j = 1..D
  for (int32_t j = 1; j < D; j++) Prefix[j] = Continues(Rows, RowCount, Row, j) ? kVertical : ' ';
  if (D > 0) Prefix[D] = Continues(Rows, RowCount, Row, D) ? kBranch : kLastBranch;
  char Mark;
  // Row 0 and items belonging to an MBR entry show their state directly. Of the others, a gap gets
  // a bracket, and a found volume gets an x only when both boot sector and copy failed.
  if (Row == 0 || X.Parent != -1) {
    Mark = StateMark(IsTableKind(X.Kind) ? X.TableState : X.BootState);
  } else if (X.Kind == pkUnallocated) {
    Mark = '[';
  } else {
    const bool Failed = X.Kind == pkTableHolder
                            ? X.TableState == tsUnreadable
                            : !IsTableKind(X.Kind) && X.BootState == bsMismatch && X.CopyState == bsMismatch;
    Mark = Failed ? 'x' : ' ';
  }
  if (D > 0 && (X.Kind == pkUnallocated || X.Kind == pkSurplus))
    Prefix[D] = Prefix[D] == kBranch ? kGapBranch : kGapLastBranch;
  if (Pushed) {
    // A pushed row is no branch of its own at column 3, so the branch becomes a line passing
    // through, or a blank.
    Prefix[3] = Prefix[3] == kBranch ? kVertical : ' ';
    if (BootRow) {
      if (Mark == kFoundMark) Mark = ' ';
      // At indent 2 the colon lands in tree column 3 and column 4 stays free for the mark. At
      // indent 3 it takes column 4 itself, and the blank test below then drops the mark.
      Prefix[v + 1] = ':';
    }
  }
  if (Prefix[D + 1] == ' ') Prefix[D + 1] = Mark;
}

}  // namespace

const char* PartitionClassName(uint8_t Class) {
  switch (Class) {
    case pcNone: return "Error";
    case pcFat: return "FAT";
    case pcFat32: return "FAT32";
    case pcNtfs: return "NTFS";
    default: return Msg(129);
  }
}

void FormatPartitionRow(const TPartitionInfo& Info, const TPartitionRow* Rows, int32_t RowCount, int32_t Row,
                        char* Text) {
  char Line[261];
  std::memset(Line, ' ', sizeof Line - 1);
  Line[260] = 0;
  const TPartitionRow& R = Rows[Row];
  const TPartitionItem& X = Info.Items[R.Item];
  const uint8_t t = R.RowType;
  PutKindColumns(X, Row, t, Line);
  // Row 0 reads the disk's sector count directly, since PartitionItemVolumeSize gives 0 for table
  // kinds and item 0 may be one.
  const uint32_t Size = Row == 0 ? Info.Items[0].SectorCount : PartitionItemVolumeSize(X, t);
  if (Size != 0) {
    char Number[16];
    FormatSize(Number, Size, Info.Disk->Geometry.BytesPerSector, 6);
    Put(Line, 35, Number, 6, true);
    Line[41] = 'b';
  }
  PutMarks(X, Row, t, Line);
  PutTree(Info, Rows, RowCount, Row, Line);
  char Sectors[40];
  std::snprintf(Sectors, sizeof Sectors, "%10lu", (unsigned long)X.Start);
  Put(Line, 52, Sectors, 10);
  if (Size != 0) {
    // The sum is made in 64 bits because a faulty entry can reach past 32 bits. Start 63 with
    // 50000 sectors ends at 50062.
    std::snprintf(Sectors, sizeof Sectors, " -%10llu", (unsigned long long)(uint64_t(X.Start) + Size - 1));
    Put(Line, 62, Sectors, 12);
    if (X.EndError) Line[74] = '!';
  }
  // Has to follow the last-sector text, whose leading blank at column 62 it replaces.
  if (X.StartError && (t == rtItem || t == rtEntry)) Line[62] = '!';
  std::memcpy(Text, Line, kPartitionRowColumns);
  Text[kPartitionRowColumns] = 0;
}
