/*
 * Turns a byte count into a short size text by integer arithmetic in thousandths of a unit, and
 * maps a partition type byte to a file-system name without reading the partition.
 */
#include "disk/size_text.h"

#include "platform/text/format.h"

namespace {

// From 1023.5 units on, rounding to a whole number would print 1024, so the next unit takes over.
bool NeedsLargerUnit(uint64_t V) { return V > 0x7FFFFFFF || V >= 1023500; }

}  // namespace

char* FormatSize(char* Text, uint64_t Count, uint32_t Unit, int32_t Width) {
  // In thousandths of the unit.
  uint64_t V = Count * Unit * 1000 / 1024;
  char Letter = 'k';
  // 2880 sectors of 512 bytes give 1440000, past the limit, so V becomes 1406 with M: "1.41 MiB"
  // at width 9. G is the last step; larger sizes just grow more digits.
  if (NeedsLargerUnit(V)) {
    V /= 1024;
    Letter = 'M';
    if (NeedsLargerUnit(V)) {
      V /= 1024;
      Letter = 'G';
    }
  }
  const bool Wide = Width >= 9;
  TFormatArgs Args;
  const char* Format;
  // The limits sit where rounding would add a digit: 99994 still prints as 99.99, while 99995
  // would become 100.00 and so drops to one decimal.
  if (V < (Wide ? 99995u : 9950u)) {
    const uint64_t Hundredths = (V + 5) / 10;
    Args.AddLong(uint32_t(Hundredths / 100));
    Args.AddLong(uint32_t(Hundredths % 100));
    Format = "%lu.%02lu";
  } else if (V < (Wide ? 999950u : 99950u)) {
    const uint64_t Tenths = (V / 10 + 5) / 10;
    Args.AddLong(uint32_t(Tenths / 10));
    Args.AddLong(uint32_t(Tenths % 10));
    Format = "%lu.%lu";
  } else {
    Args.AddLong(uint32_t((V + 500) / 1000));
    Format = "%lu";
  }
  char* End = FormatText(Text, Format, Args, 11);
  if (Width > 5) *End++ = ' ';
  *End++ = Letter;
  if (Width > 7) *End++ = 'i', *End++ = 'B';
  *End = 0;
  return End;
}

const char* PartTypeFsName(uint8_t Type) {
  switch (Type) {
    case 0x01:
    case 0x11:
    case 0xC1:
    case 0xE1: return "FAT12";
    case 0x04:
    case 0x06:
    case 0x14:
    case 0x16:
    case 0x86:
    case 0xC4:
    case 0xE4: return "FAT16";
    case 0x05: return "DOSEXT";
    case 0x07:
    case 0x17:
    case 0x87:
    case 0xC7: return "NTFS";
    case 0x0B:
    case 0x1B: return "FAT32";
    case 0x0C:
    case 0x1C: return "FAT32x";
    case 0x0E: return "FAT16x";
    case 0x0F: return "EXTx";
    default: return nullptr;
  }
}
