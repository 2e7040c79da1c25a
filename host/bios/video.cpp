/*
 * Answers int 10h by splitting on AH: mode, cursor and state calls go to the BIOS data area or the
 * adapter, while AH = 10h and 11h go to helpers that move colours and glyphs between the caller's
 * memory and the adapter. Results travel back in the register record, so a function not handled
 * leaves it as it came. The adapter is also reached through an index and data port pair, whose
 * selected index is kept here. Installation resets the adapter and that index before the service
 * and the ports are hooked up.
 */
#include "host/bios/video.h"

#include <algorithm>

#include "host/bios/vga.h"
#include "host/cpu/memory.h"
#include "host/cpu/ports.h"
#include "host/cpu/services.h"
#include "host/screen_size.h"

namespace host {
namespace {

constexpr uint16_t kGcIndexPort = 0x3CE;
constexpr uint16_t kGcDataPort = 0x3CF;

// The index last written to 3CEh. Setting a mode leaves it alone; installation clears it.
uint8_t GcIndex = 0;

// How many registers of three bytes at Address fit both the DAC (from First) and memory.
uint32_t DacBlockCount(uint16_t first, uint16_t count, uint32_t address) {
  if (first > 255) return 0;
  // First 254 with count 10 gives 2 registers. The test above keeps 256 - first from wrapping.
  uint32_t n = std::min<uint32_t>(count, 256u - first);
  if (address >= kConventionalSize) return 0;
  // The division rounds down, so a register whose three bytes would cross the end of memory is
  // dropped whole.
  return std::min<uint32_t>(n, (kConventionalSize - address) / 3);
}

void DacService(TRmRegs& r, uint8_t* memory) {
  if (!HasDac()) return;
  switch (r.AL()) {
    case 0x10:
      // BX is a full word: without the test, 0101h would be cut to register 1.
      if (r.BX() <= 255) SetDac(uint8_t(r.BX()), {r.DH(), r.CH(), r.CL()});
      break;
    case 0x15:
      if (r.BX() <= 255) {
        const TDacColour c = GetDac(uint8_t(r.BX()));
        r.SetDH(c.Red);
        r.SetCH(c.Green);
        r.SetCL(c.Blue);
      }
      break;
    case 0x12: {
      const uint32_t address = Physical(r.ES, r.DX());
      const uint32_t n = DacBlockCount(r.BX(), r.CX(), address);
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* p = memory + address + i * 3;
        SetDac(uint8_t(r.BX() + i), {p[0], p[1], p[2]});
      }
      break;
    }
    case 0x17: {
      const uint32_t address = Physical(r.ES, r.DX());
      const uint32_t n = DacBlockCount(r.BX(), r.CX(), address);
      for (uint32_t i = 0; i < n; ++i) {
        const TDacColour c = GetDac(uint8_t(r.BX() + i));
        uint8_t* p = memory + address + i * 3;
        p[0] = c.Red;
        p[1] = c.Green;
        p[2] = c.Blue;
      }
      break;
    }
    default: break;
  }
}

void FontService(TRmRegs& r, uint8_t* memory) {
  if (r.AL() != 0x00 && r.AL() != 0x10) return;
  const uint8_t height = r.BH();
  // A zero height would also divide by zero below, and a DX past 256 would wrap the count.
  if (height == 0 || height > kMaxGlyphLines || r.DX() > 255) return;
  const uint32_t address = Physical(r.ES, r.BP());
  uint32_t count = std::min<uint32_t>(r.CX(), 256u - r.DX());
  // Never read past conventional memory, whatever ES:BP and CX say.
  if (address >= kConventionalSize) return;
  count = std::min<uint32_t>(count, (kConventionalSize - address) / height);
  StoreFont(uint8_t(r.BL() & 7), r.DX(), uint16_t(count), height, memory + address);
}

}  // namespace

void VideoService(TRmRegs& r, uint8_t* memory) {
  switch (r.AH()) {
    case 0x00: SetVideoMode(uint8_t(r.AL() & 0x7F), (r.AL() & 0x80) == 0); break;
    case 0x01: WriteWord(kBdaCursorShape, r.CX()); break;
    // One word per page, so page 1 is at offset 2; the mask keeps BH within eight pages.
    case 0x02: WriteWord(kBdaCursorPos + (r.BH() & 7) * 2u, r.DX()); break;
    case 0x03:
      r.SetDX(ReadWord(kBdaCursorPos + (r.BH() & 7) * 2u));
      r.SetCX(ReadWord(kBdaCursorShape));
      break;
    case 0x0F:
      r.SetAL(ReadByte(kBdaVideoMode));
      r.SetAH(uint8_t(std::min<uint16_t>(ReadWord(kBdaColumns), kMaxColumns)));
      r.SetBH(ReadByte(kBdaActivePage));
      break;
    case 0x10:
      if (r.AL() == 0x03) {
        if (r.BL() <= 1) SetBlinking(r.BL() == 1);
      } else {
        DacService(r, memory);
      }
      break;
    case 0x11: FontService(r, memory); break;
    default: break;
  }
}

void InstallVideo(const TScreenDescription& screen) {
  ResetVga(screen);
  GcIndex = 0;
  SetRealModeService(0x10, VideoService);
  const bool readable = screen.Video != TVideoProfile::Ega;
  TPortDevice gc;
  gc.In8 = [readable](uint16_t port) -> uint8_t {
    if (port == kGcIndexPort) return GcIndex;
    // On EGA data reads give FFh, yet the index port still reads back.
    return readable ? GraphicsRegister(GcIndex) : 0xFF;
  };
  gc.Out8 = [](uint16_t port, uint8_t value) {
    if (port == kGcIndexPort) GcIndex = uint8_t(value & 0x0F);
    else SetGraphicsRegister(GcIndex, value);
  };
  AddPortDevice(kGcIndexPort, kGcDataPort, gc);
}

}  // namespace host
