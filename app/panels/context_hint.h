// The status-row hint of a view's hint context. A context is a text number in its low 12
// bits, with two bits a view ORs in: HintBackBit puts "[Esc]: back" in front (the view was
// reached from another and Esc returns), HintRecoveryBit appends "Ctrl+U: recovery..." (the
// view's object can be recovered).
#pragma once

#include <cstdint>

constexpr uint16_t HintBackBit = 0x4000;
constexpr uint16_t HintRecoveryBit = 0x8000;
constexpr uint16_t HintTextMask = 0x0FFF;

// The hint into Buffer (Capacity bytes, NUL included; the text is cut to fit) and its
// length. Contexts without a text of their own give only what their bits add.
int32_t GetContextHint(uint16_t Context, char* Buffer, int32_t Capacity);
