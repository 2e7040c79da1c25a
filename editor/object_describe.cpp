/*
 * Builds a one-line description of an object, picking the wording by the object's kind.
 * DescribeObject wraps the caller's buffer in a TLine, and one function for each kind appends its
 * parts in order. TLine cuts whatever does not fit, so the functions test the room left only to
 * drop parts that would become too short to be useful or to keep space for a closing bracket or
 * quote.
 */
#include "editor/object_describe.h"

#include <algorithm>
#include <cstring>

#include "disk/disk.h"
#include "fs/fat/fat_names.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_index.h"
#include "platform/text/codepage.h"
#include "platform/text/format.h"
#include "platform/text/messages.h"

namespace {

// Appends to a text of at most Max characters; parts are cut to the room that is left.
class TLine {
 public:
  // The NUL is written even when Limit is 0 or negative, so the buffer needs one byte more than
  // Max.
  TLine(char* Text, int32_t Limit) : Start(Text), End(Text), Max(std::max(0, Limit)) { *End = '\0'; }
  int32_t Room() const { return Max - int32_t(End - Start); }
  void Add(const char* Text, int32_t Limit = 0x7FFFFFFF) {
    const int32_t n = std::min<int32_t>({int32_t(std::strlen(Text)), Limit < 0 ? 0 : Limit, Room()});
    std::memcpy(End, Text, size_t(n));
    End += n;
    *End = '\0';
  }
  // A name between double quotes, the name cut so that Reserve characters stay free for the
  // quotes and what precedes them.
  void AddQuoted(const char* Prefix, const char* Name, int32_t Reserve) {
    // Measured before the prefix is added, so Reserve has to count the prefix and both quotes.
    // With 10 characters left and a Reserve of 3, the name gets at most 7.
    const int32_t Limit = Room() - Reserve;
    Add(Prefix);
    Add("\"");
    Add(Name, Limit);
    Add("\"");
  }
  char* Tail() const { return End; }

 private:
  char* Start;
  char* End;
  int32_t Max;
};

const char* AttrTypeName(uint32_t Type) {
  switch (Type) {
    case 0x10: return "$STANDARD_INFORMATION";
    case 0x20: return "$ATTRIBUTE_LIST";
    case 0x30: return "$FILE_NAME";
    case 0x40: return "$OBJECT_ID";
    case 0x50: return "$SECURITY_DESCRIPTOR";
    case 0x60: return "$VOLUME_NAME";
    case 0x70: return "$VOLUME_INFORMATION";
    case 0x80: return "$DATA";
    case 0x90: return "$INDEX_ROOT";
    case 0xA0: return "$INDEX_ALLOCATION";
    case 0xB0: return "$BITMAP";
    case 0xC0: return "$SYMBOLIC_LINK";
    default: return "unknown ntfs attr.";
  }
}

// The length is tested first, as exactly four UTF-16 units are compared and no terminator is
// expected.
bool NamedI30(const TAttrDesc& Attr) {
  static const uint16_t I30[] = {'$', 'I', '3', '0'};
  return Attr.NameLength == 4 && Attr.Name != nullptr && std::memcmp(Attr.Name, I30, sizeof I30) == 0;
}

void DescribeRange(const TObjectRef& Ref, TLine& Line) {
  const TSectorRangePart& r = Ref.Range;
  const bool WholeDisk = r.BaseSector == 0 && Ref.Disk != nullptr && r.UnitSize == Ref.Disk->Geometry.BytesPerSector;
  TFormatArgs Args;
  Args.AddLong(r.FirstUnit);
  // The last unit is included: FirstUnit 100 with UnitCount 8 gives 100 to 107.
  Args.AddLong(r.FirstUnit + (WholeDisk ? r.DiskSectors : r.UnitCount) - 1);
  char Text[96];
  FormatText(Text, Msg(WholeDisk ? 413 : 414), Args, sizeof Text - 1);
  Line.Add(Text);
}

void DescribeFat(const TObjectRef& Ref, TLine& Line) {
  const TFatFilePart& f = Ref.Fat;
  // Byte 11 of a FAT directory entry holds the attributes, and bit 10h marks a folder.
  Line.Add(Msg((f.Entry[11] & 0x10) != 0 ? 416 : 415));
  // Six characters are the space, two quotes and at least three of the name.
  if (Line.Room() < 6) return;
  char Name[FatNameTextSize];
  FatEntryName(f.Entry, f.LongNameLength > 0 ? f.LongName : nullptr, f.LongNameLength, Name);
  Line.AddQuoted(" ", Name, 3);
}

void DescribeNtfs(const TObjectRef& Ref, TLine& Line) {
  const TNtfsAttrPart& n = Ref.Ntfs;
  const TAttrDesc* Attr = n.Attr;
  // The root of the $I30 index stands for the folder itself, and an unnamed $DATA attribute for
  // the file's contents. Other attributes are shown by their type name.
  if (Attr != nullptr && Attr->Type == atIndexRoot && NamedI30(*Attr)) {
    Line.Add(Msg(416));
    Line.Add(" ");
  } else if (Attr == nullptr || (Attr->Type == atData && Attr->NameLength == 0 && n.IsFolderIndex == 0)) {
    Line.Add(Msg(415));
    Line.Add(" ");
  } else {
    Line.Add(AttrTypeName(Attr->Type));
    Line.Add(" ");
  }
  if (Attr != nullptr && Line.Room() >= 12) {
    TFormatArgs Args;
    Args.AddLong(Attr->Type);
    char Code[24];
    FormatText(Code, "(0x%lx", Args, sizeof Code - 1);
    Line.Add(Code);
    if (Attr->NameLength > 0 && Attr->Name != nullptr) {
      char Name[256];
      Utf16ToOem(Attr->Name, Name, Attr->NameLength);
      Line.Add(" ");
      // Two characters stay free for the ") " that follows. With 12 left before the code, "(0x80"
      // and a space leave 6, so the name gets 4.
      Line.Add(Name, Line.Room() - 2);
    }
    Line.Add(") ");
  }
  if (n.RawSectors != 0 && Line.Room() >= 10) {
    Line.Add("(");
    Line.Add(Msg(417), Line.Room() - 2);
    Line.Add(") ");
  }
  if (Line.Room() < 6 || n.File.RecordBuffer == nullptr) return;
  uint8_t Value[1024] = {};
  TNtfsFile& File = const_cast<TNtfsFile&>(n.File);
  if (ChooseFileName(File, Value) == nullptr) return;
  uint16_t Units[255];
  // In a $FILE_NAME value the length in characters is the single byte at 40h and the UTF-16 name
  // starts at 42h. One byte cannot exceed 255, which is the size of Units, and 42h + 510 bytes
  // stay within Value.
  const uint32_t Length = Value[0x40];
  for (uint32_t i = 0; i < Length; ++i) Units[i] = uint16_t(NtLoad16(Value + 0x42 + 2 * i));
  char Name[256];
  Utf16ToOem(Units, Name, int(Length));
  Line.AddQuoted("", Name, 2);
}

}  // namespace

char* DescribeObject(const TObjectRef& Ref, char* Text, int32_t Max) {
  TLine Line(Text, Max);
  switch (Ref.Kind) {
    case okSectors: DescribeRange(Ref, Line); break;
    case okFatFile: DescribeFat(Ref, Line); break;
    case okNtfsAttr: DescribeNtfs(Ref, Line); break;
    default: break;
  }
  // For other kinds the text stays empty and the result equals Text.
  return Line.Tail();
}
