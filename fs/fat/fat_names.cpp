/*
 * Turns FAT directory entries into names. Long names come in parts of 13 units, stored with the
 * last part first and the first part next to the short entry. FoldLongNameEntry meets them in disk
 * order and so puts each part in front, while AssembleLongName walks back from the short entry and
 * appends. FatEntryName then gives the text of a long name, or the 8.3 name when there is none.
 */
#include "fs/fat/fat_names.h"

#include <cstring>

#include "fs/fat/fat_bytes.h"
#include "platform/text/codepage.h"

namespace {

// The 13 units of a long-name entry, in name order.
void LongNameUnits(const uint8_t* Entry, uint16_t* Units) {
  // The 5, 6 and 2 units lie in three pieces around the attribute, checksum and cluster fields of
  // the entry.
  for (int i = 0; i < 5; i++) Units[i] = uint16_t(Load16(Entry + 0x01 + 2 * i));
  for (int i = 0; i < 6; i++) Units[5 + i] = uint16_t(Load16(Entry + 0x0E + 2 * i));
  for (int i = 0; i < 2; i++) Units[11 + i] = uint16_t(Load16(Entry + 0x1C + 2 * i));
}

// Two bits are compared so that deleted parts do not count: 42h & 60h is 40h, but E5h & 60h is
// 60h.
bool StartsLongName(const uint8_t* Entry) { return (Entry[deOrder] & 0x60) == loLastPart; }

// Bytes that a file name cannot hold.
bool NeedsReplacement(uint8_t b) {
  return b <= 0x1F || b == 0x22 || (b >= 0x2A && b <= 0x2C) || b == 0x2F || (b >= 0x3A && b <= 0x3F) || b == 0x5C ||
         b == 0x7C;
}

}  // namespace

void FoldLongNameEntry(const uint8_t* Entry, uint16_t* Name, int32_t& Length) {
  if (StartsLongName(Entry)) Length = 0;
  if (Length < 0) Length = 0;
  // The name grows at its front; what no longer fits is cut from its end.
  if (Length > LongNameMax - LongNameUnitsPerEntry) {
    // Cuts to whole parts: 247 units become 234, and the new part makes 247 again. Up to 242
    // nothing is cut, since 242 + 13 units and the zero just fill the buffer.
    Length -= Length % LongNameUnitsPerEntry;
    if (Length > LongNameMax - LongNameUnitsPerEntry) Length -= LongNameUnitsPerEntry;
  }
  std::memmove(Name + LongNameUnitsPerEntry, Name, size_t(Length + 1) * sizeof(uint16_t));
  LongNameUnits(Entry, Name);
  // Needed after a cut, when the unit moved to this place is not a zero.
  Name[LongNameUnitsPerEntry + Length] = 0;
  Length += LongNameUnitsPerEntry;
  // A zero in the new part ends the name there and drops whatever was gathered behind it.
  for (int32_t i = 0; i < LongNameUnitsPerEntry; i++)
    if (Name[i] == 0) {
      Length = i;
      break;
    }
  Name[Length] = 0;
}

void AssembleLongName(const uint8_t* Entries, int32_t N, uint16_t* Name, int32_t& Length) {
  uint16_t Gathered[LongNameMax + LongNameUnitsPerEntry];
  Length = 0;
  for (int32_t i = N - 1; i >= 0; i--) {
    const uint8_t* Entry = Entries + i * FatDirEntrySize;
    if (!IsLongNameEntry(Entry)) break;
    uint16_t Units[LongNameUnitsPerEntry];
    LongNameUnits(Entry, Units);
    int32_t Counted = 0;
    while (Counted < LongNameUnitsPerEntry && Units[Counted] != 0) Counted++;
    for (int32_t k = 0; k < Counted && Length < LongNameMax; k++) Gathered[Length++] = Units[k];
    // A part that is not full, or one marked as last, is the end of the name. Deleted parts have
    // lost that mark, so for them only a short part, a different kind of entry or the length limit
    // stops the walk.
    if (Counted < LongNameUnitsPerEntry || StartsLongName(Entry) || Length >= LongNameMax) break;
  }
  // Without a buffer only the length is reported.
  if (Name != nullptr) {
    std::memcpy(Name, Gathered, size_t(Length) * sizeof(uint16_t));
    Name[Length] = 0;
  }
}

void FatNameToFileName(char* Text, const uint8_t* Entry) {
  int32_t NameLength = 8;
  while (NameLength > 0 && Entry[NameLength - 1] == ' ') NameLength--;
  int32_t ExtLength = 3;
  while (ExtLength > 0 && Entry[8 + ExtLength - 1] == ' ') ExtLength--;
  int32_t n = 0;
  for (int32_t i = 0; i < NameLength; i++) Text[n++] = char(Entry[i]);
  if (ExtLength > 0) {
    Text[n++] = '.';
    for (int32_t i = 0; i < ExtLength; i++) Text[n++] = char(Entry[8 + i]);
  }
  Text[n] = 0;
  // Has to come before the two fixes of the first byte: 05h is itself a forbidden byte and would
  // otherwise replace the E5h put in its place.
  for (int32_t i = 0; i < n; i++)
    if (NeedsReplacement(uint8_t(Text[i]))) Text[i] = '_';
  if (Entry[0] == deDeleted) Text[0] = '_';
  // A live name whose first byte is E5h is stored with 05h in its place.
  if (Entry[0] == deStandsForE5) Text[0] = char(0xE5);
}

void FatEntryName(const uint8_t* Entry, const uint16_t* LongName, int32_t LongLength, char* Text) {
  // A length of 0 leads to the 8.3 name even when a buffer is given. Forbidden bytes are replaced
  // in the 8.3 name only.
  if (LongName != nullptr && LongLength > 0) {
    if (LongLength > LongNameMax) LongLength = LongNameMax;
    Utf16ToOem(LongName, Text, LongLength);
    Text[LongLength] = 0;
    return;
  }
  FatNameToFileName(Text, Entry);
}
