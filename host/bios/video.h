#pragma once

#include "host/cpu/regs.h"
#include "host/machine_description.h"

namespace host {

// The video BIOS, int 10h, over the virtual adapter of host/vga.h:
//   00h  set mode AL (bit 7: keep text memory); modes 0-3 and 7, others refused
//   01h  cursor shape CX (bit 5 of CH hides it)          02h  cursor position DX of page BH
//   03h  DX = position, CX = shape of page BH             0Fh  AL = mode, AH = columns (at most
//        132: wider screens keep their real width as the row stride at 0040h:004Ah), BH = page
//   1003h BL = 0 bright backgrounds, 1 blinking
//   1010h/1015h one DAC register BX: DH, CH, CL = red, green, blue
//   1012h/1017h CX registers from BX, three bytes each at ES:DX
//   1100h/1110h CX glyphs from DX, BH lines each, block BL, at ES:BP: stored only; the rows
//        stay as they are (a terminal's rows do not follow a font)
// Everything else returns the registers unchanged. Installs the graphics controller's ports
// 3CEh/3CFh too; the adapter is reset for Machine.
void InstallVideo(const TScreenDescription& screen);

// The service itself, for tests that call it with a register record.
void VideoService(TRmRegs& regs, uint8_t* memory);

}  // namespace host
