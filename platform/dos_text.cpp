/*
 * Writes and reads CR LF text lines on DOS file handles. The reader keeps its place in the
 * caller's buffer and Remaining, so a run of ReadTextLine calls has to pass the same ones on, with
 * Remaining 0 at the start.
 */
#include <cstring>

#include "platform/dosfiles.h"

namespace {

constexpr uint8_t kEndMark = 0x1A;

// The caller's read buffer and counter: the current character is Buffer[Size - Remaining].
struct TLineReader {
  uint16_t Handle;
  int32_t Size;
  uint8_t* Buffer;
  int32_t& Remaining;

  uint8_t Current() const { return Buffer[Size - Remaining]; }

  // A read error, or nothing left, reads as the end mark.
  void Refill() {
    uint32_t got = 0;
    if (!ReadFileHandle(Handle, Buffer, uint32_t(Size), got)) got = 0;
    if (got < uint32_t(Size)) Buffer[got] = kEndMark;
    Remaining = Size;
  }

  void Advance() {
    // At 1 the current character is the buffer's last, so the next one needs a new block.
    // Remaining therefore never returns to 0, which means nothing read yet.
    if (Remaining > 1) --Remaining;
    else Refill();
  }
};

}  // namespace

bool WriteTextLine(uint16_t Handle, const char* Text) {
  const size_t length = Text == nullptr ? 0 : strlen(Text);
  if (length > 0xFFFFFFFFu) return false;
  if (length > 0 && !WriteFileWhole(Handle, Text, uint32_t(length))) return false;
  return WriteFileWhole(Handle, "\r\n", 2);
}

bool ReadTextLine(uint16_t Handle, char* Line, int32_t Size, uint8_t* ReadBuffer, int32_t& Remaining) {
  if (Line == nullptr || ReadBuffer == nullptr || Size <= 0 || Remaining < 0 || Remaining > Size) return false;
  Line[0] = 0;
  TLineReader reader{Handle, Size, ReadBuffer, Remaining};
  if (Remaining == 0) reader.Refill();
  if (reader.Current() == kEndMark) return false;
  int32_t length = 0;
  for (;;) {
    const uint8_t c = reader.Current();
    if (c == kEndMark) break;
    if (c == 0 || c == '\r') {
      reader.Advance();
      if (reader.Current() == '\n') reader.Advance();
      break;
    }
    if (length == Size) break;  // the character waits for the next call
    Line[length++] = char(c);
    reader.Advance();
  }
  // Line needs Size + 1 bytes: a line cut at Size puts this zero in Line[Size].
  Line[length] = 0;
  return true;
}
