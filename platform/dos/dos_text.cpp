/*
 * Writes and reads lines of text over DOS file handles, NUL-terminated or length-prefixed. The
 * writers send the text, then CR LF. Both readers check their arguments and share one loop, which
 * takes characters from the caller's buffer and refills it from the file as it runs out. Buffer
 * and counter carry the position between calls, so a file needs the same pair, untouched, until
 * its end.
 */
#include <cstring>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_text.h"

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
    // A full read leaves no room for the mark; if the file ended there, the next refill gets 0
    // bytes and puts it at index 0. Remaining still becomes Size, so later calls meet the mark
    // again without reading.
    if (got < uint32_t(Size)) Buffer[got] = kEndMark;
    Remaining = Size;
  }

  void Advance() {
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

namespace {

// One line into Line (Max characters and a NUL); -1 when no line is left.
int32_t ReadLineText(TLineReader& Reader, char* Line, int32_t Max) {
  Line[0] = 0;
  if (Reader.Remaining == 0) Reader.Refill();
  if (Reader.Current() == kEndMark) return -1;
  int32_t length = 0;
  for (;;) {
    const uint8_t c = Reader.Current();
    if (c == kEndMark) break;
    if (c == 0 || c == '\r') {
      Reader.Advance();
      // Advance may have refilled: with Size 3, "ab\r\ncd" arrives as "ab\r" and "\ncd", and the
      // LF is still skipped.
      if (Reader.Current() == '\n') Reader.Advance();
      break;
    }
    // Tested after the line ends, so with Max 4 "abcd\r\n" gives one line and no empty one after
    // it.
    if (length == Max) break;  // the character waits for the next call
    Line[length++] = char(c);
    Reader.Advance();
  }
  Line[length] = 0;
  return length;
}

bool ValidReader(const void* Line, int32_t Size, const uint8_t* ReadBuffer, int32_t Remaining) {
  return Line != nullptr && ReadBuffer != nullptr && Size > 0 && Remaining >= 0 && Remaining <= Size;
}

}  // namespace

bool ReadTextLine(uint16_t Handle, char* Line, int32_t Size, uint8_t* ReadBuffer, int32_t& Remaining) {
  if (!ValidReader(Line, Size, ReadBuffer, Remaining)) return false;
  TLineReader reader{Handle, Size, ReadBuffer, Remaining};
  return ReadLineText(reader, Line, Size) >= 0;
}

bool ReadTextLineShort(uint16_t Handle, uint8_t* Line, int32_t Size, uint8_t* ReadBuffer, int32_t& Remaining) {
  if (!ValidReader(Line, Size, ReadBuffer, Remaining)) return false;
  Line[0] = 0;
  TLineReader reader{Handle, Size, ReadBuffer, Remaining};
  // Room for 255 characters and the NUL; the length must also fit the single byte Line[0].
  char text[256];
  const int32_t length = ReadLineText(reader, text, Size < 255 ? Size : 255);
  if (length < 0) return false;
  Line[0] = uint8_t(length);
  memcpy(Line + 1, text, size_t(length));
  return true;
}

bool WriteTextLineShort(uint16_t Handle, const uint8_t* Line) {
  const uint8_t length = Line == nullptr ? 0 : Line[0];
  if (length > 0 && !WriteFileWhole(Handle, Line + 1, length)) return false;
  return WriteFileWhole(Handle, "\r\n", 2);
}
