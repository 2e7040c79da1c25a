// Test support for the screen: a virtual PC with a text screen of a chosen size, a look at
// its text memory, a trace of the video BIOS calls, and a stand-in for the mouse pointer.
#pragma once

#include <cstdint>
#include <vector>

#include "host/bios/video.h"
#include "host/cpu/interrupts.h"
#include "host/cpu/memory.h"
#include "host/cpu/services.h"
#include "host/machine.h"
#include "platform/dos/realmode.h"
#include "platform/memblock.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_pointer.h"
#include "platform/screen/video_config.h"

namespace screen_testing {

inline host::TMachine ScreenMachine(uint16_t Columns, uint16_t Rows, uint32_t TransferBuffer = 16384) {
  host::TMachine Machine;
  Machine.Screen.Columns = Columns;
  Machine.Screen.Rows = Rows;
  Machine.Clock.Virtual = true;
  Machine.Extender.TransferBufferSize = TransferBuffer;
  return Machine;
}

// A fresh machine; the screen of an earlier test is dropped unseen.
inline void Build(const host::TMachine& Machine) {
  FreeBlock(ScreenBuffer);
  FreeBlock(ShadowBuffer);
  ScreenUpdateDepth = 0;
  SetScreenPointer(nullptr);
  cfgFont = {nullptr, 0};
  cfgPalette = nullptr;
  host::BuildMachine(Machine);
  InitRealModeUnit();
}

// The video BIOS calls as they reach the host's service, which still serves them.
class TVideoTrace {
 public:
  TVideoTrace() {
    host::SetRealModeService(0x10, [this](host::TRmRegs& Regs, uint8_t* Memory) {
      Calls.push_back(Regs);
      host::VideoService(Regs, Memory);
    });
  }
  int ModeSets() const {
    int N = 0;
    for (const auto& Regs : Calls) N += Regs.AH() == 0x00;
    return N;
  }
  std::vector<host::TRmRegs> Calls;
};

// Text memory as the adapter holds it: Stride cells a row from Address.
struct TTextMemory {
  uint32_t Address = 0xB8000;
  int32_t Stride = 80;

  uint16_t Cell(int32_t Row, int32_t Col) const { return host::ReadWord(Address + uint32_t(Row * Stride + Col) * 2); }
  void SetCell(int32_t Row, int32_t Col, uint16_t Cell) {
    host::WriteWord(Address + uint32_t(Row * Stride + Col) * 2, Cell);
  }
  void Fill(int32_t Rows, uint16_t Cell) {
    for (int32_t Row = 0; Row < Rows; ++Row) {
      for (int32_t Col = 0; Col < Stride; ++Col) SetCell(Row, Col, Cell);
    }
  }
};

// A marker no flush ever writes: where it is gone, the flush wrote.
constexpr uint16_t Untouched = 0xEEEE;

// The mouse pointer, as a record of what the screen asked of it.
class TPointerDouble : public TScreenPointer {
 public:
  bool Visible = true;
  TCellPoint At = {0, 0};
  int Hides = 0, Shows = 0, Acquired = 0, Released = 0;
  bool InterruptsAtCell = true;   // the flag when the screen read the pointer's cell
  bool InterruptsAtShow = false;  // the flag when it showed the pointer again

  bool Shown() override { return Visible; }
  TCellPoint Cell() override {
    InterruptsAtCell = host::InterruptsEnabled();
    return At;
  }
  void HideNow() override {
    ++Hides;
    Visible = false;
  }
  void ShowNow() override {
    ++Shows;
    Visible = true;
    InterruptsAtShow = host::InterruptsEnabled();
  }
  void AcquireHide() override { ++Acquired; }
  void ReleaseHide() override { ++Released; }
};

}  // namespace screen_testing
