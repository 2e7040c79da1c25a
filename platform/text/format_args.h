// The packed argument area of FormatText and ScanText, and a builder for it.
#pragma once

#include <cstddef>
#include <cstdint>

// Slot sizes and the area's size. Numbers keep their sizes on every host (2 bytes for h, 4 for
// none or l, 8 for I; a character 4), so that byte positions written into formats ("%6#")
// address the same values everywhere. Pointer slots ('s' and 'S' of FormatText, 'S' of
// ScanText) take the host pointer's size: 8 bytes on a 64-bit host instead of 4.
enum TFormatAreaSize : size_t {
  faPointerSlot = sizeof(void*),
  // ScanText's 'S' slot: the destination pointer, then the destination's capacity in bytes
  // (32-bit, NUL included), so that a parsed word can never run past its buffer. The pointer
  // comes first, so an area holding one text pointer serves FormatText's "%S" as well.
  faTextBufferSlot = faPointerSlot + 4,
  // Capacity of a TFormatArgs; enough for every message of the program.
  faCapacity = 512,
};

// Builds an area value by value in the order the format uses them, so that no caller computes
// a layout by hand. Values are stored little-endian. The area starts zeroed: a slot that was
// never filled reads as 0 or as a nil pointer.
class TFormatArgs {
 public:
  // Each Add returns the byte position of its slot (for "%N#", and for reading back what
  // ScanText stored there).
  size_t AddWord(uint16_t Value);
  size_t AddLong(uint32_t Value);
  size_t AddQWord(uint64_t Value);
  size_t AddChar(char Value);                             // 'c' without a width
  size_t AddText(const char* Text);                       // 'S' of FormatText: NUL-terminated, may be nil
  size_t AddCountedText(const uint8_t* Text);             // 's': length byte, then the characters
  size_t AddChars(const void* Bytes, size_t N);           // 'c' with width N; next slot N rounded up to 4 on
  size_t AddTextBuffer(char* Buffer, uint32_t Capacity);  // 'S' of ScanText
  // The next value goes to byte Pos; the bytes skipped over stay as they are (zero if unused).
  void SeekTo(size_t Pos);

  uint16_t GetWord(size_t Pos) const;
  uint32_t GetLong(size_t Pos) const;
  uint64_t GetQWord(size_t Pos) const;
  const uint8_t* GetBytes(size_t Pos) const { return Pos < faCapacity ? Bytes + Pos : nullptr; }

  const uint8_t* Data() const { return Bytes; }
  uint8_t* Data() { return Bytes; }
  size_t Used() const { return End; }
  // True when a value did not fit into the area (it was not stored).
  bool Overflowed() const { return Overflow; }

 private:
  // Claims N bytes at the end; on overflow the area is closed for every later value.
  bool Reserve(size_t N, size_t& Pos);
  size_t AddValue(uint64_t Value, size_t N);

  uint8_t Bytes[faCapacity] = {};
  size_t End = 0;
  bool Overflow = false;
};

// Bounded little-endian access to an area of Size bytes (SIZE_MAX for a caller's raw area of
// unknown size). Reads outside the area give 0; writes outside it are refused (false).
uint64_t LoadAreaValue(const uint8_t* Base, size_t Size, size_t Pos, size_t N);
const void* LoadAreaPointer(const uint8_t* Base, size_t Size, size_t Pos);
bool StoreAreaValue(uint8_t* Base, size_t Size, size_t Pos, size_t N, uint64_t Value);
bool AreaHolds(size_t Size, size_t Pos, size_t N);
