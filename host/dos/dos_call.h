#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// Conventional memory as the int 21h handlers see it: every access is checked against its
// end, so a caller's pointer can never reach past it.

// The NUL-terminated text at Address, of at most Max bytes before the NUL; false when no NUL
// comes within reach.
bool ReadDosText(uint32_t address, size_t max, std::string& text);
// Text and its NUL; false (nothing written) when it does not fit.
bool WriteDosText(uint32_t address, const std::string& text);
bool WriteDosBytes(uint32_t address, const void* data, size_t size);
bool ReadDosBytes(uint32_t address, void* data, size_t size);
// How many of Size bytes from Address lie inside conventional memory.
size_t DosBytesInReach(uint32_t address, size_t size);
uint8_t* DosMemoryAt(uint32_t address);

// The longest path the long-name functions take, with its NUL.
constexpr size_t kDosMaxPath = 260;

}  // namespace host
