// Texts of NTFS structures for the structure views.
#include "editor/views/ntfs_view_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "fs/ntfs/ntfs_bytes.h"
#include "platform/text/codepage.h"
#include "platform/text/datetime.h"
#include "platform/text/messages.h"

namespace {

// Turns raw NTFS bytes into one-line texts for the structure views. The two entry formatters start
// from an empty string and let Append grow it piece by piece, so the order of the calls is the
// order on the screen. Attribute lists are read through one guarded walk: FindAttrListEntry checks
// each entry's length before stepping over it, and CountAttrListEntries relies on that check for
// its own steps.
constexpr int32_t MsgEndOfEntries = 436;
constexpr int32_t MsgFolderMark = 437;

// Appends to Text (Room bytes in all) what vsnprintf makes of the arguments.
__attribute__((format(printf, 3, 4))) void Append(char* Text, int32_t Room, const char* Format, ...) {
  // Text must already end in a zero, since the write position is its current length. A full buffer
  // is left as it is; otherwise vsnprintf cuts the new piece and still ends the string.
  const size_t Used = std::strlen(Text);
  if (Used + 1 >= size_t(Room)) return;
  va_list Args;
  va_start(Args, Format);
  std::vsnprintf(Text + Used, size_t(Room) - Used, Format, Args);
  va_end(Args);
}

}  // namespace

const char* NtfsAttrTypeName(uint32_t Type) {
  static const char* const Names[] = {"$STANDARD_INFORMATION",
                                      "$ATTRIBUTE_LIST",
                                      "$FILE_NAME",
                                      "$OBJECT_ID",
                                      "$SECURITY_DESCRIPTOR",
                                      "$VOLUME_NAME",
                                      "$VOLUME_INFORMATION",
                                      "$DATA",
                                      "$INDEX_ROOT",
                                      "$INDEX_ALLOCATION",
                                      "$BITMAP",
                                      "$SYMBOLIC_LINK"};
  // The remainder test refuses values between two types, which would otherwise pick a neighbour's
  // name. Type 0x80 gives index 7, $DATA.
  if (Type < 0x10 || Type > 0xC0 || Type % 0x10 != 0) return "";
  return Names[Type / 0x10 - 1];
}

void FormatNtfsTime(uint64_t FileTime, char* Text, int32_t Room, const char* Separator) {
  TDateTimeRec R{};
  FileTimeToDateRec(FileTime, R);
  // A Room of 0 or less is raised to 1, so Text needs at least one byte.
  std::snprintf(Text, size_t(std::max(Room, 1)), "%02u.%02u.%04u%s%02u:%02u:%02u.%03u", R.Day, R.Month, R.Year,
                Separator, R.Hour, R.Minute, R.Second, R.Millisecond);
}

void NtfsNameText(const uint8_t* Name, uint32_t Count, char* Text, int32_t Max) {
  const int32_t n = int32_t(std::min<uint32_t>(Count, uint32_t(std::max(Max, 0))));
  // Reading unit by unit allows an odd address. Both the loop and the conversion stop at 256
  // units, enough for a length stored in one byte.
  uint16_t Units[256];
  for (int32_t i = 0; i < n && i < 256; ++i) Units[i] = uint16_t(NtLoad16(Name + 2 * i));
  Utf16ToOem(Units, Text, std::min(n, 256));
}

int32_t CountAttrListEntries(const uint8_t* List, uint32_t Size) {
  int32_t Count = 0;
  uint32_t At = 0;
  // A non-null result proves that the length is at least 0x1A and fits the rest, so At always
  // advances and Size - At cannot wrap. Three entries of 0x20 in 0x60 bytes move At to 0x60, where
  // the empty rest ends the count at 3.
  while (FindAttrListEntry(List + At, Size - At, 0) != nullptr) {
    ++Count;
    At += NtLoad16(List + At + 4);
  }
  return Count;
}

const uint8_t* FindAttrListEntry(const uint8_t* List, uint32_t Size, int32_t N) {
  uint32_t At = 0;
  for (int32_t i = 0;; ++i) {
    // Size is compared first because the unsigned subtraction would wrap for a list shorter than
    // one entry.
    if (List == nullptr || Size < AttrListEntryMin || At > Size - AttrListEntryMin) return nullptr;
    const uint32_t Length = NtLoad16(List + At + 4);
    if (Length < AttrListEntryMin || Length > Size - At) return nullptr;
    // Entry N has passed the length checks too, so all of its stated length lies inside the list.
    if (i == N) return List + At;
    At += Length;
  }
}

void FormatAttrListEntry(const uint8_t* Entry, uint32_t Bytes, char* Text, int32_t Room) {
  Text[0] = 0;
  if (Entry == nullptr || Bytes < AttrListEntryMin) return;
  const uint32_t Type = NtLoad32(Entry);
  Append(Text, Room, "[%5u] 0x%x", unsigned(NtLoad16(Entry + 0x18)), unsigned(Type));
  Append(Text, Room, "%23s", NtfsAttrTypeName(Type));
  const uint32_t NameLength = Entry[6], NameOffset = Entry[7];
  const uint32_t Length = std::min<uint32_t>(NtLoad16(Entry + 4), Bytes);
  if (NameLength > 0 && NameOffset < Length) {
    char Name[80];
    // The units are limited to what the entry holds after the name's offset: length 0x20 with
    // offset 0x1A leaves room for 3.
    NtfsNameText(Entry + NameOffset, std::min<uint32_t>(NameLength, (Length - NameOffset) / 2), Name, 79);
    Append(Text, Room, " %s", Name);
  }
  Append(Text, Room, ": %u (%u) ", unsigned(NtLoad32(Entry + 0x10)), unsigned(NtLoad16(Entry + 0x16)));
  Append(Text, Room, "start vcn: %u", unsigned(NtLoad32(Entry + 8)));
}

void FormatIndexEntryLine(const uint8_t* Entry, uint32_t Bytes, char* Text, int32_t Room) {
  Text[0] = 0;
  if (Entry == nullptr || Bytes < 0x10) return;
  const uint32_t Flags = NtLoad16(Entry + 0x0C);
  const uint32_t Length = std::min<uint32_t>(NtLoad16(Entry + 8), Bytes);
  if ((Flags & IndexEntryFlagLast) != 0) {
    Append(Text, Room, "%s", Msg(MsgEndOfEntries));
  } else if (Length >= 0x52) {
    Append(Text, Room, "%7u ", unsigned(NtLoad32(Entry)));
    char Name[20] = {};
    const uint32_t Units = std::min<uint32_t>(Entry[0x50], (Length - 0x52) / 2);
    NtfsNameText(Entry + 0x52, Units, Name, 18);
    Append(Text, Room, "%-18s", Name);
    const uint32_t Attributes = NtLoad32(Entry + 0x48);
    if ((Attributes & 0x10000000) != 0) Append(Text, Room, "%s", Msg(MsgFolderMark));
    else Append(Text, Room, " %10llu ", static_cast<unsigned long long>(NtLoad64(Entry + 0x40)));
    char Bits[17];
    // The highest bit comes first: attribute 0x20 puts its '1' at index 10. The folder bit tested
    // above lies beyond these 16.
    for (int32_t i = 0; i < 16; ++i) Bits[i] = (Attributes >> (15 - i) & 1) != 0 ? '1' : '.';
    Bits[16] = 0;
    Append(Text, Room, "%s ", Bits);
    TDateTimeRec R{};
    FileTimeToDateRec(uint64_t(NtLoad64(Entry + 0x20)), R);
    Append(Text, Room, "%02u.%02u.%04u ", R.Day, R.Month, R.Year);
  }
  // The child's block number fills the entry's last 8 bytes. This test stands apart from the
  // branches above because an end entry can have a child as well; 0x18 is the 16-byte header plus
  // that number.
  if ((Flags & IndexEntryFlagSubnode) != 0 && Length >= 0x18) {
    Append(Text, Room, "/sub: %lld", static_cast<long long>(NtLoad64(Entry + Length - 8)));
  }
}
