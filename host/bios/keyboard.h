#pragma once

#include <cstdint>
#include <vector>

#include "host/console/input_atoms.h"
#include "host/machine_description.h"

namespace host {

// The PC keyboard: the keyboard controller's data port 60h (the latch of the last byte sent),
// port 61h (its acknowledge bit; writes are recorded), the interrupt controller's EOI at port
// 20h (counted), IRQ 1 and the BIOS int 16h with the key buffer at 0040h:001Eh.
//
// Keystrokes wait in a queue and are turned into scan-code bytes when they are delivered, so
// that the synthesizer sees the Caps Lock bit and the layout the program has by then. Each
// byte is latched and the program's protected-mode int 9 handler is called once for it; with
// the host's default vector in place (no handler of the program) the BIOS key word goes into
// the BIOS buffer instead. Pacing: a keystroke is taken from the queue only after the program
// has asked int 16h function 01h since the previous one; Ctrl+Break (also from SIGINT) goes
// at once.
void InstallKeyboard();

void QueueKeyStroke(const TKeyStroke& stroke);
// Raw bytes go to the program's handler as given; without one the BIOS makes what key words
// it can of them.
void QueueScanBytes(const std::vector<uint8_t>& bytes);

// A keystroke queued or half sent, or a key word in the BIOS buffer.
bool KeyboardPending();

// int 16h function 01h (and 11h) calls: all of them, those that found no key, and the run of
// no-key calls since the last one that found a key or the last atom delivered.
uint64_t KeyPollCount();
uint64_t NoKeyPollTotal();
uint32_t NoKeyPollRun();
// An atom reached the program (keyboard or mouse): the idle run starts anew.
void NoteInputDelivered();

// The layout the host believes the program has (the mirror of its layout bit).
bool ProgramLayoutRussian();

std::vector<uint8_t> RecordedPort61Writes();
uint32_t RecordedEndOfInterrupts();

}  // namespace host
