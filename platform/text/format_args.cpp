// The packed argument area of FormatText and ScanText.
#include "platform/text/format_args.h"

#include <cstring>

// Subtracting after the first test avoids Pos + N, which could wrap when Size is SIZE_MAX. An
// empty range at the very end still fits.
bool AreaHolds(size_t Size, size_t Pos, size_t N) { return Pos <= Size && N <= Size - Pos; }

uint64_t LoadAreaValue(const uint8_t* Base, size_t Size, size_t Pos, size_t N) {
  if (Base == nullptr || N > 8 || !AreaHolds(Size, Pos, N)) return 0;
  uint64_t Value = 0;
  // Starts at the highest byte, so bytes 34 12 give 0x1234 whatever the host's byte order.
  for (size_t I = N; I-- > 0;) Value = (Value << 8) | Base[Pos + I];
  return Value;
}

const void* LoadAreaPointer(const uint8_t* Base, size_t Size, size_t Pos) {
  if (Base == nullptr || !AreaHolds(Size, Pos, faPointerSlot)) return nullptr;
  // Stored in host byte order (a pointer is only ever read back by this host).
  const void* Pointer;
  // A slot may be unaligned, for instance at position 2 after a word, so the pointer is copied
  // rather than dereferenced in place.
  std::memcpy(&Pointer, Base + Pos, sizeof Pointer);
  return Pointer;
}

bool StoreAreaValue(uint8_t* Base, size_t Size, size_t Pos, size_t N, uint64_t Value) {
  if (Base == nullptr || N > 8 || !AreaHolds(Size, Pos, N)) return false;
  for (size_t I = 0; I < N; I++, Value >>= 8) Base[Pos + I] = static_cast<uint8_t>(Value);
  return true;
}

bool TFormatArgs::Reserve(size_t N, size_t& Pos) {
  // Set even on failure, so a caller gets a position back in either case and must ask Overflowed
  // whether the value was stored.
  Pos = End;
  if (!AreaHolds(faCapacity, Pos, N)) {
    Overflow = true;
    End = faCapacity;
    return false;
  }
  End = Pos + N;
  return true;
}

size_t TFormatArgs::AddValue(uint64_t Value, size_t N) {
  size_t Pos;
  if (Reserve(N, Pos)) StoreAreaValue(Bytes, faCapacity, Pos, N, Value);
  return Pos;
}

size_t TFormatArgs::AddWord(uint16_t Value) { return AddValue(Value, 2); }
size_t TFormatArgs::AddLong(uint32_t Value) { return AddValue(Value, 4); }
size_t TFormatArgs::AddQWord(uint64_t Value) { return AddValue(Value, 8); }
// The unsigned cast stops a character above 127 from being sign-extended into the other three
// bytes.
size_t TFormatArgs::AddChar(char Value) { return AddValue(static_cast<uint8_t>(Value), 4); }

size_t TFormatArgs::AddText(const char* Text) {
  size_t Pos;
  // Only the address is stored, so the text must live until the area has been used.
  if (Reserve(faPointerSlot, Pos)) std::memcpy(Bytes + Pos, &Text, sizeof Text);
  return Pos;
}

size_t TFormatArgs::AddCountedText(const uint8_t* Text) {
  size_t Pos;
  if (Reserve(faPointerSlot, Pos)) std::memcpy(Bytes + Pos, &Text, sizeof Text);
  return Pos;
}

size_t TFormatArgs::AddChars(const void* Source, size_t N) {
  size_t Pos;
  // An N above the capacity becomes a size that is sure to be refused, which also keeps N + 3 from
  // wrapping. Otherwise 6 bytes claim 8, and the two padding bytes keep their contents.
  size_t Rounded = N > faCapacity ? faCapacity + 1 : (N + 3) & ~size_t{3};
  if (Reserve(Rounded, Pos) && N != 0) std::memcpy(Bytes + Pos, Source, N);
  return Pos;
}

size_t TFormatArgs::AddTextBuffer(char* Buffer, uint32_t Capacity) {
  size_t Pos;
  if (Reserve(faTextBufferSlot, Pos)) {
    std::memcpy(Bytes + Pos, &Buffer, sizeof Buffer);
    StoreAreaValue(Bytes, faCapacity, Pos + faPointerSlot, 4, Capacity);
  }
  return Pos;
}

void TFormatArgs::SeekTo(size_t Pos) {
  // Moving back cannot reopen an area closed by an overflow.
  if (Overflow) return;
  if (Pos > faCapacity) {
    Overflow = true;
    End = faCapacity;
    return;
  }
  // Moving back also lowers Used, and later values overwrite what was stored there.
  End = Pos;
}

// The getters test against the capacity, not Used, so slots behind the current end can be read.
uint16_t TFormatArgs::GetWord(size_t Pos) const {
  return static_cast<uint16_t>(LoadAreaValue(Bytes, faCapacity, Pos, 2));
}
uint32_t TFormatArgs::GetLong(size_t Pos) const {
  return static_cast<uint32_t>(LoadAreaValue(Bytes, faCapacity, Pos, 4));
}
uint64_t TFormatArgs::GetQWord(size_t Pos) const { return LoadAreaValue(Bytes, faCapacity, Pos, 8); }
