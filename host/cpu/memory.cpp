#include "host/cpu/memory.h"

#include <cstring>

namespace host {
namespace {

alignas(16) uint8_t Memory[kConventionalSize];

}  // namespace

uint8_t* ConventionalMemory() { return Memory; }

uint8_t ReadByte(uint32_t a) { return a < kConventionalSize ? Memory[a] : 0; }
uint16_t ReadWord(uint32_t a) { return uint16_t(ReadByte(a) | ReadByte(a + 1) << 8); }
uint32_t ReadDword(uint32_t a) { return ReadWord(a) | uint32_t(ReadWord(a + 2)) << 16; }

void WriteByte(uint32_t a, uint8_t v) {
  if (a < kConventionalSize) Memory[a] = v;
}
void WriteWord(uint32_t a, uint16_t v) {
  WriteByte(a, uint8_t(v));
  WriteByte(a + 1, uint8_t(v >> 8));
}
void WriteDword(uint32_t a, uint32_t v) {
  WriteWord(a, uint16_t(v));
  WriteWord(a + 2, uint16_t(v >> 16));
}

void ResetConventionalMemory(const TMachine& machine) {
  // The first machine of a run finds the memory as the process got it, all zeros: clearing it
  // would only touch every page of it for nothing.
  static bool Used = false;
  if (Used) std::memset(Memory, 0, sizeof Memory);
  Used = true;

  for (int n = 0; n < 256; ++n) {
    WriteByte(Physical(kRomSegment, uint16_t(kRomVectorBase + n)), 0xCF);  // IRET
    WriteWord(kIvtAddress + n * 4, uint16_t(kRomVectorBase + n));
    WriteWord(kIvtAddress + n * 4 + 2, kRomSegment);
  }
  WriteByte(Physical(kRomSegment, kRomReturnOffset), 0xCF);
  if (machine.Mouse == TMouseProfile::Absent) WriteDword(kIvtAddress + 0x33 * 4, 0);  // "no driver"

  const bool mono = machine.Screen.Video == TVideoProfile::Mono;
  // Equipment: diskettes in bits 0 and 6-7, initial video 80x25 colour (10b) or mono (11b).
  uint16_t equipment = uint16_t((mono ? 3 : 2) << 4);
  if (machine.Dos.Floppies > 0) equipment = uint16_t(equipment | 1 | (machine.Dos.Floppies - 1) << 6);
  WriteWord(kBdaEquipment, equipment);
  WriteWord(kBdaMemorySize, 640);
  WriteWord(kBdaKeyHead, 0x1E);
  WriteWord(kBdaKeyTail, 0x1E);
  WriteWord(kBdaKeyBufferStart, 0x1E);
  WriteWord(kBdaKeyBufferEnd, 0x3E);
  WriteByte(kBdaVideoMode, mono ? 7 : 3);
  WriteWord(kBdaColumns, machine.Screen.Columns);
  const uint32_t cells = uint32_t(machine.Screen.Columns) * machine.Screen.Rows;
  WriteWord(kBdaPageSize, uint16_t((cells * 2 + 0xFFF) & ~0xFFFu));
  WriteWord(kBdaCrtcPort, mono ? 0x3B4 : 0x3D4);
  WriteByte(kBdaRowsMinusOne, uint8_t(machine.Screen.Rows - 1));
  WriteWord(kBdaCharHeight, mono ? 14 : 16);

  // A cleared screen: blanks in light grey on black.
  const uint32_t text = mono ? kMonoTextAddress : kColourTextAddress;
  for (uint32_t i = 0; i < cells; ++i) WriteWord(text + i * 2, 0x0720);
}

}  // namespace host
