// The MFT record view's reading of records: the walk over the attribute headers, the kinds of
// details and their lines. Every value is read through a bounded loader, so a damaged length
// or offset yields zeros, never bytes from outside the record.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "editor/text_encoding.h"
#include "editor/views/mft_record_view.h"
#include "editor/views/ntfs_view_text.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_record.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/messages.h"

namespace {

// Turns a raw MFT record into a table of attributes and into the text of the lines shown under an
// opened one. WalkMftAttributes finds where each attribute starts, MftDetailKindOf picks how one
// is shown, MftDetailCount says how many lines that takes and FormatMftDetail writes one line by
// index. The last two keep no state between calls: each works out the attribute's bounds and, for
// runs and index entries, walks the list again. Their field counts and conditions must therefore
// stay in step, or lines would be lost or come out blank.
constexpr int32_t MsgRun = 439;
constexpr int32_t MsgEndOfRuns = 438;
constexpr int32_t MsgHeaderLabels = 450;
constexpr int32_t MsgStdInfoLabels = 465;
constexpr int32_t MsgFileNameLabels = 477;
constexpr int32_t MsgVolumeLabels = 488;
constexpr int32_t MsgRunlistLabels = 493;

// Adds formatted text after what Text already holds, so Text must be terminated before the first
// call. Room counts the terminator; text that does not fit is cut, and a full buffer is left as it
// is.
__attribute__((format(printf, 3, 4))) void Append(char* Text, int32_t Room, const char* Format, ...) {
  const size_t Used = std::strlen(Text);
  if (Used + 1 >= size_t(Room)) return;
  va_list Args;
  va_start(Args, Format);
  std::vsnprintf(Text + Used, size_t(Room) - Used, Format, Args);
  va_end(Args);
}

// Bytes [Begin, End) of a record, read as little-endian values; outside them, zeros.
struct TBounded {
  // Base is the start of the record, not of the range: offsets given to Has and Get count from the
  // record's first byte.
  const uint8_t* Base;
  uint32_t Begin;
  uint32_t End;
  // The order matters: At <= End is known before End - At is taken, so the subtraction cannot
  // wrap. Width 0 at End itself passes, which the file name code uses as a plain position test.
  bool Has(uint32_t At, uint32_t Width) const { return At >= Begin && At <= End && Width <= End - At; }
  // A value that is only partly inside gives 0, not its available bytes. Bytes are taken from the
  // highest address down, so 34h 12h reads as 1234h. Width may be at most 8.
  uint64_t Get(uint32_t At, uint32_t Width) const {
    if (!Has(At, Width)) return 0;
    uint64_t V = 0;
    for (uint32_t i = Width; i-- > 0;) V = V << 8 | Base[At + i];
    return V;
  }
};

// The attribute at Offset, bounded by its length and the record.
TBounded AttrBytes(const uint8_t* Record, int32_t Size, uint32_t Offset) {
  // The length at +4 is itself read within the record and then cut to what is left of it: length
  // 200h at offset 380h of a 1024-byte record ends at 400h.
  const TBounded R{Record, 0, uint32_t(std::max(Size, 0))};
  const uint32_t Length = uint32_t(R.Get(Offset + 4, 4));
  const uint32_t End = Offset < R.End ? Offset + std::min(Length, R.End - Offset) : Offset;
  return {Record, std::min(Offset, R.End), End};
}

// The resident value of an attribute: [value, value + length), inside the attribute.
TBounded ValueBytes(const TBounded& A) {
  // The value's offset counts from the attribute. An attribute at 38h of length 60h, with value
  // offset 18h and value length 48h, gives [50h, 98h). An offset past the attribute's end gives an
  // empty range there.
  const uint32_t Offset = A.Begin + uint32_t(A.Get(A.Begin + 0x14, 2));
  const uint32_t Length = uint32_t(A.Get(A.Begin + 0x10, 4));
  if (Offset > A.End) return {A.Base, A.End, A.End};
  return {A.Base, Offset, Offset + std::min(Length, A.End - Offset)};
}

// Starts the line anew, so it comes before any Append. With labels of up to 36 characters the
// value begins at column 38.
void Label(char* Text, int32_t Room, int32_t Message) { std::snprintf(Text, size_t(Room), "%36s: ", Msg(Message)); }

// Writes the highest bit first: value 5 with Count 4 gives 0101. Count may be at most 64, the size
// of B less its terminator.
void Bits(char* Text, int32_t Room, uint64_t Value, int32_t Count) {
  char B[65];
  for (int32_t i = 0; i < Count; ++i) B[i] = (Value >> (Count - 1 - i) & 1) != 0 ? '1' : '0';
  B[Count] = 0;
  Append(Text, Room, "%s", B);
}

void Time(char* Text, int32_t Room, uint64_t FileTime) {
  char T[40];
  FormatNtfsTime(FileTime, T, int32_t(sizeof T), "      ");
  Append(Text, Room, "%s", T);
}

// The entries of a $I30 root value: Visit(entry, bytes) for each up to and including the end
// entry; the walk stops at an entry whose length does not fit.
template <typename TVisit>
void WalkRootEntries(const TBounded& V, TVisit Visit) {
  // The node header follows the 16 bytes of the index root header, and its first field gives the
  // first entry's offset from the node header itself. With 10h there, the first entry is at 20h of
  // the value.
  const uint32_t Node = V.Begin + 0x10;
  uint32_t At = Node + uint32_t(V.Get(Node, 4));
  // The limit of 4096 entries also bounds the line count that MftDetailCount reports.
  for (int32_t n = 0; n < 4096 && V.Has(At, 0x10); ++n) {
    const uint32_t Length = uint32_t(V.Get(At + 8, 2));
    const uint32_t Flags = uint32_t(V.Get(At + 0x0C, 2));
    // An entry shorter than its 16-byte header is refused; a length of 0 would otherwise leave At
    // standing still.
    if (Length < 0x10 || !V.Has(At, Length)) return;
    // The visit comes before the flag test so that the end entry is seen too. A visitor returns
    // false to stop early.
    if (!Visit(V.Base + At, Length)) return;
    if ((Flags & IndexEntryFlagLast) != 0) return;
    At += Length;
  }
}

// The runs of a non-resident attribute up to its last VCN: Visit(length, lcn or -1); the
// result tells whether the list ends with its 00h byte inside the attribute.
template <typename TVisit>
bool WalkRuns(const TBounded& A, TVisit Visit) {
  const uint32_t Offset = uint32_t(A.Get(A.Begin + 0x20, 2));
  if (Offset >= A.End - A.Begin) return false;
  const uint8_t* Cursor = A.Base + A.Begin + Offset;
  int32_t Left = int32_t(A.End - A.Begin - Offset);
  // The VCNs are signed because an empty attribute has the last VCN -1: 0 <= -1 fails, no run is
  // decoded, and the first byte decides whether the list is ended.
  const int64_t Last = int64_t(A.Get(A.Begin + 0x18, 8));
  int64_t Vcn = int64_t(A.Get(A.Begin + 0x10, 8));
  // Lives outside the loop because each run stores its cluster as a distance from the previous
  // one.
  int32_t Lcn = 0;
  while (Left > 0 && Vcn <= Last) {
    int32_t Length = 0;
    bool Sparse = false;
    if (DecodeRunPair(Cursor, Left, Length, Lcn, Sparse) != 0) break;
    Visit(Length, Sparse ? -1 : Lcn);
    // With VCNs 0 to 11 and runs of 8 and 4, Vcn goes 0, 8, 12 and the loop stops after the second
    // run.
    Vcn += Length;
  }
  // Left is tested first, so the byte is read only while the cursor is still inside the attribute.
  return Left > 0 && *Cursor == 0;
}

}  // namespace

int32_t PeekNtfsRecordSize(const uint8_t* Head, int32_t Bytes, int32_t Default) {
  // 24h bytes are needed because the last field read is the four bytes at 20h.
  if (Head == nullptr || Bytes < 0x24) return Default;
  const uint32_t Magic = NtLoad32(Head);
  // The index node's size counts from its header at 18h, hence the addition: FE8h + 18h = 1000h, a
  // block of 4096 bytes.
  uint32_t Size = 0;
  if (Magic == NtfsFileSignature) Size = NtLoad32(Head + 0x1C);
  // In an INDX block 1Ch holds the bytes in use; the node's allocated size follows at 20h.
  else if (Magic == NtfsIndxSignature) Size = NtLoad32(Head + 0x20) + 0x18;
  else return Default;
  // The range is checked while Size is still unsigned, so a huge value from a damaged header falls
  // back to Default instead of turning negative.
  return Size >= 512 && Size <= 65536 ? int32_t(Size) : Default;
}

// Fills the parallel arrays Offset and State. The last entry is the end marker or the first
// invalid attribute; it is neither when the record runs out of bytes or the table is full.
void WalkMftAttributes(const uint8_t* Record, int32_t Size, TMftLayout& L) {
  L.Count = 0;
  if (Record == nullptr || Size < 0x18) return;
  uint32_t At = NtLoad16(Record + 0x14);
  // Captures At by reference, so each call stores the offset the walk has reached at that moment.
  const auto Add = [&](uint8_t State) {
    L.Offset[L.Count] = At;
    L.State[L.Count] = State;
    ++L.Count;
  };
  // Four bytes are enough to go on, since the end marker may be the last thing in the record. The
  // sum is made in 64 bits so that a large At cannot wrap round to a small one.
  while (L.Count < MaxAttrLines && uint64_t(At) + 4 <= uint64_t(Size)) {
    const uint8_t* A = Record + At;
    // Tested before the validity check because the marker is a bare type with no length behind it.
    if (NtLoad32(A) == 0xFFFFFFFF) {
      Add(alEnd);
      return;
    }
    if (!IsValidAttrRecord(A, uint32_t(Size) - At)) {
      Add(alInvalid);
      return;
    }
    Add(alAttribute);
    // The step uses the length that IsValidAttrRecord has just accepted, so it must stay after
    // that check.
    At += NtLoad32(A + 4);
  }
}

// Byte 8 tells a non-resident attribute and byte 9 is the length of its name. The typed layouts
// are used only for unnamed attributes; a named one, other than the $I30 index root, is shown as a
// dump. The minimum lengths are those of the two header forms, 18h and 40h.
int32_t MftDetailKindOf(const uint8_t* Attr, uint32_t Length) {
  if (Attr == nullptr || Length < 0x18) return mdNone;
  const uint32_t Type = NtLoad32(Attr);
  if (Attr[8] != 0) return Length >= 0x40 ? mdRunlist : mdNone;
  const bool Unnamed = Attr[9] == 0;
  if (Unnamed && Type == 0x10) return mdStandardInfo;
  if (Unnamed && Type == 0x20) return mdAttrList;
  if (Unnamed && Type == 0x30) return mdFileName;
  if (Unnamed && Type == 0x70) return mdVolumeInfo;
  if (IsIndexRootI30(Attr)) return mdIndexRoot;
  return mdHexDump;
}

int32_t MftDetailCount(const uint8_t* Record, int32_t Size, int32_t Kind, uint32_t Offset) {
  const TBounded R{Record, 0, uint32_t(std::max(Size, 0))};
  if (Kind == mdHeader) {
    const uint32_t Usa = uint32_t(R.Get(4, 2));
    // Twelve fields are in every header, two more when the update sequence starts at 30h or later,
    // and one for the sequence number if it lies in the record. An offset of 30h gives 15 lines,
    // 2Ah gives 13.
    return (Usa >= 0x30 ? 14 : 12) + (R.Has(Usa, 2) ? 1 : 0);
  }
  const TBounded A = AttrBytes(Record, Size, Offset);
  const TBounded V = ValueBytes(A);
  const uint32_t ValueLength = V.End - V.Begin;
  switch (Kind) {
    // The short form of 48 bytes ends after the eighth field; a longer value also holds the four
    // that start at 30h.
    case mdStandardInfo: return ValueLength > 48 ? 12 : 8;
    // At least one line, because ToggleDetails does not open details whose count is 0.
    case mdAttrList: return std::max(CountAttrListEntries(Record + V.Begin, ValueLength), 1);
    case mdFileName: return 11;
    case mdVolumeInfo: return 5;
    case mdIndexRoot: {
      int32_t n = 0;
      WalkRootEntries(V, [&](const uint8_t*, uint32_t) { return ++n < 4096; });
      return n;
    }
    case mdRunlist: {
      // The compressed size occupies 40h to 47h, so the header must reach 48h before the seventh
      // field counts.
      const bool Compressed = A.Get(A.Begin + 0x22, 2) != 0 && A.End - A.Begin >= 0x48;
      int32_t Runs = 0;
      const bool Ended = WalkRuns(A, [&](int32_t, int32_t) { ++Runs; });
      // Six fields, three runs and a closing 00h byte make ten lines.
      return (Compressed ? 7 : 6) + Runs + (Ended ? 1 : 0);
    }
    // The part of the first row before the value counts as well: 16 bytes at 5Ah give (10 + 16 +
    // 15) / 16 = 2 rows, 50h and 60h.
    case mdHexDump: return ValueLength == 0 ? 0 : int32_t((V.Begin % 16 + ValueLength + 15) / 16);
    default: return 0;
  }
}

void FormatMftDetail(const uint8_t* Record, int32_t Size, int32_t Kind, uint32_t Offset, int32_t Index, char* Text,
                     int32_t Room) {
  // Emptied first, so an index with no matching line leaves an empty string and Append finds a
  // terminator.
  Text[0] = 0;
  const TBounded R{Record, 0, uint32_t(std::max(Size, 0))};
  if (Kind == mdHeader) {
    const uint32_t Usa = uint32_t(R.Get(4, 2));
    // The two fields at 2Ah and 2Ch exist only in headers whose update sequence starts at 30h.
    const int32_t d = Usa < 0x30 && Index >= 12 ? 14 : Index;
    Label(Text, Room, MsgHeaderLabels + d);
    switch (d) {
      case 0: {
        // The magic, as far as the record holds it.
        char Magic[5] = {};
        for (uint32_t i = 0; i < 4; ++i) Magic[i] = char(R.Get(i, 1));
        Append(Text, Room, "%-4s", Magic);
        break;
      }
      case 1: Append(Text, Room, "0x%04x", unsigned(R.Get(4, 2))); break;
      case 2: Append(Text, Room, "%u", unsigned(R.Get(6, 2))); break;
      case 3: Append(Text, Room, "0x%016llx", static_cast<unsigned long long>(R.Get(8, 8))); break;
      case 4: Append(Text, Room, "%u", unsigned(R.Get(0x10, 2))); break;
      case 5: Append(Text, Room, "%u", unsigned(R.Get(0x12, 2))); break;
      case 6: Append(Text, Room, "0x%04x", unsigned(R.Get(0x14, 2))); break;
      case 7:
        Bits(Text, Room, R.Get(0x16, 2), 16);
        Append(Text, Room, "b");
        break;
      case 8: Append(Text, Room, "0x%08x", unsigned(R.Get(0x18, 4))); break;
      case 9: Append(Text, Room, "0x%08x", unsigned(R.Get(0x1C, 4))); break;
      // A file reference: the low 32 bits of the record number, then the sequence number from its
      // top 16 bits.
      case 10: Append(Text, Room, "%u (%u)", unsigned(R.Get(0x20, 4)), unsigned(R.Get(0x26, 2))); break;
      case 11: Append(Text, Room, "%u", unsigned(R.Get(0x28, 2))); break;
      case 12: Append(Text, Room, "0x%04x", unsigned(R.Get(0x2A, 2))); break;
      case 13: Append(Text, Room, "%u", unsigned(R.Get(0x2C, 4))); break;
      default: Append(Text, Room, "%u", unsigned(R.Get(Usa, 2))); break;
    }
    return;
  }
  const TBounded A = AttrBytes(Record, Size, Offset);
  const TBounded V = ValueBytes(A);
  // An offset from the start of the record, as V.Get expects. Reads still go through V, so fields
  // beyond a short value show as zero.
  const uint32_t v = V.Begin;
  switch (Kind) {
    case mdStandardInfo: {
      // Offsets by line: four 8-byte times, six 4-byte fields from 20h to 34h, then two 8-byte
      // fields. The branches below choose the width by the same index limits.
      static const uint8_t At[] = {0x00, 0x08, 0x10, 0x18, 0x20, 0x24, 0x28, 0x2C, 0x30, 0x34, 0x38, 0x40};
      if (Index < 0 || Index >= 12) return;
      Label(Text, Room, MsgStdInfoLabels + Index);
      const uint32_t p = v + At[Index];
      if (Index < 4) Time(Text, Room, V.Get(p, 8));
      else if (Index == 4) {
        Bits(Text, Room, V.Get(p, 4), 32);
        Append(Text, Room, "b");
      } else if (Index < 10) Append(Text, Room, "0x%x", unsigned(V.Get(p, 4)));
      else Append(Text, Room, "0x%llx", static_cast<unsigned long long>(V.Get(p, 8)));
      return;
    }
    case mdAttrList: {
      const uint8_t* Entry = FindAttrListEntry(Record + v, V.End - v, Index);
      if (Entry != nullptr) FormatAttrListEntry(Entry, uint32_t(Record + V.End - Entry), Text, Room);
      return;
    }
    case mdFileName: {
      if (Index < 0 || Index >= 11) return;
      Label(Text, Room, MsgFileNameLabels + Index);
      switch (Index) {
        case 0: {
          const uint32_t Units = uint32_t(V.Get(v + 0x40, 1));
          // The name is cut to the whole UTF-16 units that the value holds: a value of 4Ch bytes
          // has room for (4Ch - 42h) / 2 = 5, even if the length byte says 20.
          const uint32_t Fit = V.Has(v + 0x42, 0) ? std::min(Units, (V.End - v - 0x42) / 2) : 0;
          char Name[80];
          NtfsNameText(Record + v + 0x42, Fit, Name, 79);
          Append(Text, Room, "%s", Name);
          break;
        }
        case 1: Append(Text, Room, "%u (%u)", unsigned(V.Get(v, 4)), unsigned(V.Get(v + 6, 2))); break;
        case 2:
        case 3:
        case 4:
        case 5: Time(Text, Room, V.Get(v + 8 * uint32_t(Index - 1), 8)); break;
        case 6: Append(Text, Room, "%llu", static_cast<unsigned long long>(V.Get(v + 0x28, 8))); break;
        case 7: Append(Text, Room, "%llu", static_cast<unsigned long long>(V.Get(v + 0x30, 8))); break;
        case 8:
          Bits(Text, Room, V.Get(v + 0x38, 4), 32);
          Append(Text, Room, "b");
          break;
        case 9: Append(Text, Room, "0x%08x", unsigned(V.Get(v + 0x3C, 4))); break;
        default: Append(Text, Room, "%u", unsigned(V.Get(v + 0x41, 1))); break;
      }
      return;
    }
    case mdVolumeInfo: {
      if (Index < 0 || Index >= 5) return;
      Label(Text, Room, MsgVolumeLabels + Index);
      switch (Index) {
        case 0: Append(Text, Room, "0x%x", unsigned(V.Get(v, 4))); break;
        case 1: Append(Text, Room, "0x%x", unsigned(V.Get(v + 4, 4))); break;
        case 2: Append(Text, Room, "%u.%u", unsigned(V.Get(v + 8, 1)), unsigned(V.Get(v + 9, 1))); break;
        case 3:
          Append(Text, Room, "0x");
          Bits(Text, Room, V.Get(v + 0x0A, 2), 16);
          break;
        default: Append(Text, Room, "0x%x", unsigned(V.Get(v + 0x0C, 4))); break;
      }
      return;
    }
    case mdIndexRoot: {
      int32_t n = 0;
      // Entries vary in length, so the walk starts at the first one for every line and stops once
      // entry Index has been written.
      WalkRootEntries(V, [&](const uint8_t* Entry, uint32_t Length) {
        if (n++ != Index) return true;
        FormatIndexEntryLine(Entry, Length, Text, Room);
        return false;
      });
      return;
    }
    case mdRunlist: {
      // Must be the same test as in MftDetailCount, since it decides on which line the runs begin.
      const bool Compressed = A.Get(A.Begin + 0x22, 2) != 0 && A.End - A.Begin >= 0x48;
      const int32_t Fields = Compressed ? 7 : 6;
      if (Index < Fields) {
        // The third field is 2 bytes wide and the others 8. The last offset, 40h, is reached only
        // for a compressed attribute, as Fields is 6 otherwise.
        static const uint8_t At[] = {0x10, 0x18, 0x22, 0x28, 0x30, 0x38, 0x40};
        Label(Text, Room, MsgRunlistLabels + Index);
        const uint32_t Width = Index == 2 ? 2 : 8;
        Append(Text, Room, "%lld", static_cast<long long>(A.Get(A.Begin + At[Index], Width)));
        return;
      }
      int32_t Run = Fields;
      const bool Ended = WalkRuns(A, [&](int32_t Length, int32_t Lcn) {
        if (Run++ != Index) return;
        TFormatArgs Args;
        Args.AddLong(uint32_t(Length));
        Args.AddLong(uint32_t(Lcn));
        FormatText(Text, Msg(MsgRun), Args, Room - 1);
      });
      if (Ended && Run == Index) std::snprintf(Text, size_t(Room), "%s", Msg(MsgEndOfRuns));
      return;
    }
    case mdHexDump: {
      // Rows follow the record offset mod 16, so the first row may start part-way.
      const uint32_t Row = (v & ~15u) + 16 * uint32_t(Index);
      char Line[80];
      // Filled with blanks so that each part can be put at its own column: the offset at 4, hex
      // pairs from 10 to 56, characters from 60 to 75, the terminator at 76.
      std::memset(Line, ' ', sizeof Line);
      char Head[8];
      // The mask keeps the offset to four digits, so Head always holds exactly the five characters
      // copied next.
      std::snprintf(Head, sizeof Head, "%04X:", unsigned(Row & 0xFFFF));
      std::memcpy(Line + 4, Head, 5);
      for (uint32_t k = 0; k < 16; ++k) {
        const uint32_t At = Row + k;
        // Positions outside the value stay blank, which keeps the columns lined up in the first
        // and last rows.
        if (At < V.Begin || At >= V.End) continue;
        char Hex[3];
        std::snprintf(Hex, sizeof Hex, "%02X", Record[At]);
        Line[10 + 3 * k] = Hex[0];
        Line[11 + 3 * k] = Hex[1];
        // The characters in the current text encoding: one a byte, or one a UTF-16 unit.
        char Char = 0;
        if (CharShift == 0) {
          CodePageToOem(Record + At, &Char, 1, CurrentEncoding);
          // Compared as unsigned: where char is signed, characters from 80h up would count as
          // below 20h and turn into dots.
          Line[60 + k] = uint8_t(Char) < 0x20 ? '.' : Char;
        } else if (k % 2 == 0 && At + 1 < V.End) {
          CodePageToOem(Record + At, &Char, 1, CurrentEncoding);
          // A unit needs both its bytes inside the value and takes one column, so a row has at
          // most eight characters, in columns 60 to 67.
          Line[60 + k / 2] = uint8_t(Char) < 0x20 ? '.' : Char;
        }
      }
      Line[76] = 0;
      std::snprintf(Text, size_t(Room), "%s", Line);
      return;
    }
    default: return;
  }
}
