// The identify data of the virtual ATA and ATAPI devices.
#include "host/devices/ata_identify.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace host {
namespace {

// An identify text: two characters a word, the first in the high byte, padded with blanks.
void PutText(uint16_t* words, int count, const char* text) {
  const size_t length = std::strlen(text);
  for (int i = 0; i < count * 2; ++i) {
    const uint8_t c = size_t(i) < length ? uint8_t(text[i]) : ' ';
    if (i % 2 == 0) words[i / 2] = uint16_t(c << 8);
    else words[i / 2] |= c;
  }
}

void PutCommonTexts(uint16_t words[256], int number, const char* model) {
  char serial[21];
  std::snprintf(serial, sizeof serial, "VPC%04d", number);
  PutText(words + 10, 10, serial);
  PutText(words + 23, 4, "1.0");
  PutText(words + 27, 20, model);
}

}  // namespace

void BuildDiskIdentify(const TStore& store, int number, uint16_t words[256]) {
  std::fill(words, words + 256, uint16_t(0));
  const uint64_t total = store.SectorCount();
  words[0] = 0x0040;  // fixed disk
  words[1] = uint16_t(std::min<uint64_t>(total / (16 * 63), 16383));
  words[3] = 16;
  words[6] = 63;
  PutCommonTexts(words, number, "VIRTUAL ATA DISK");
  words[49] = 0x0200;  // LBA
  const uint32_t total28 = uint32_t(std::min<uint64_t>(total, 0x0FFFFFFF));
  words[60] = uint16_t(total28);
  words[61] = uint16_t(total28 >> 16);
  words[83] = 0x4000 | 0x0400;  // valid, 48-bit addressing
  words[86] = 0x0400;
  for (int i = 0; i < 4; ++i) words[100 + i] = uint16_t(total >> (16 * i));
  if (store.SectorSize() != 512) {
    words[106] = 0x4000 | 0x1000;  // valid, logical sectors longer than 256 words
    words[117] = uint16_t(store.SectorSize() / 2);
    words[118] = uint16_t(store.SectorSize() / 2 >> 16);
  }
}

void BuildPacketIdentify(int number, uint16_t words[256]) {
  std::fill(words, words + 256, uint16_t(0));
  words[0] = 0x85C0;  // ATAPI, CD-ROM, removable, 12-byte packets
  PutCommonTexts(words, number, "VIRTUAL CD-ROM");
  words[49] = 0x0200;
}

}  // namespace host
