/*
 * Decides which names from a disk can be used for output and builds substitutes for the rest. The
 * checks build on each other: the batch check starts with the output check, which ends with the
 * device check. The makers write into buffers of the caller, who must give the sizes they expect.
 * ScanBatchCounter reads back the counter line that closes a rename batch. Nothing here keeps
 * state between calls.
 */
#include "app/recovery/recovery_names.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

bool IsReservedChar(uint8_t c) { return c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr; }

// strchr also finds the terminating NUL, so a zero byte would count as a batch character; the loop
// in IsBatchSafeName stops before it.
bool IsBatchChar(uint8_t c) { return std::strchr("%&|<>^\"", c) != nullptr; }

bool IsNameChar(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

// The DOS devices answer to their names whatever extension follows, so "nul.txt" opens the
// device, not a file.
bool IsDeviceName(const char* Name) {
  size_t Base = 0;
  while (Name[Base] != 0 && Name[Base] != '.') ++Base;
  while (Base > 0 && Name[Base - 1] == ' ') --Base;
  // Room for four characters and a NUL, which is why the length check must come before the copy.
  char Up[5] = {};
  if (Base < 3 || Base > 4) return false;
  for (size_t i = 0; i < Base; ++i) Up[i] = char(Upper(uint8_t(Name[i])));
  for (const char* Device : {"CON", "PRN", "AUX", "NUL", "CLOCK$"})
    if (std::strcmp(Up, Device) == 0) return true;
  // Only the digits 1 to 9 make a port name: "COM1" is a device, "COM0" an ordinary name.
  if (Base == 4 && (std::memcmp(Up, "COM", 3) == 0 || std::memcmp(Up, "LPT", 3) == 0))
    return Up[3] >= '1' && Up[3] <= '9';
  return false;
}

}  // namespace

bool IsSafeOutputName(const char* Name) {
  const size_t n = std::strlen(Name);
  if (n == 0) return false;
  bool OnlyDots = true;
  size_t HostBytes = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = uint8_t(Name[i]);
    // Bytes from 80h up are counted at their longest host spelling: 85 of them make 255 and pass,
    // 86 make 258 and are refused.
    HostBytes += c < 0x80 ? 1 : 3;
    if (IsReservedChar(c) || HostBytes > size_t(HostNameMax)) return false;
    if (c != '.' && c != ' ') OnlyDots = false;
  }
  if (OnlyDots || Name[n - 1] == '.' || Name[n - 1] == ' ') return false;
  return !IsDeviceName(Name);
}

bool IsBatchSafeName(const char* Name) {
  if (!IsSafeOutputName(Name)) return false;
  for (const char* p = Name; *p != 0; ++p)
    if (IsBatchChar(uint8_t(*p))) return false;
  return true;
}

void MakeNumberedName(int32_t Number, const char* Name, char* Out) {
  // The remainder keeps a number from 0 up at exactly eight digits, where the extension is then
  // attached: 100000005 gives "00000005".
  std::snprintf(Out, NumberedNameMax + 1, "%08ld", long(Number % 100000000));
  const char* Dot = std::strrchr(Name, '.');
  if (Dot == nullptr || Dot[1] == 0) return;
  char* p = Out + 8;
  *p++ = '.';
  for (int i = 1; i <= 3 && Dot[i] != 0; ++i) *p++ = IsNameChar(uint8_t(Dot[i])) ? Dot[i] : '_';
  *p = 0;
}

bool MakePartName(const char* Name, int32_t Part, char* Out, int32_t Max) {
  const char* Dot = std::strrchr(Name, '.');
  const size_t n = std::strlen(Name);
  const size_t Base = Dot == nullptr ? n : size_t(Dot - Name);
  // The extension's length is worked out only when there is a dot; without one n - Base - 1 would
  // wrap around. "BIG.ISO" has 3 and 3, so part 2 is "BIG.002"; "movie.mpeg" has an extension of 4
  // and keeps its whole name.
  const bool Short = Base <= 8 && (Dot == nullptr || n - Base - 1 <= 3);
  const int Wrote = Short ? std::snprintf(Out, size_t(Max) + 1, "%.*s.%03ld", int(Base), Name, long(Part))
                          : std::snprintf(Out, size_t(Max) + 1, "%s.%03ld", Name, long(Part));
  return Wrote > 0 && Wrote <= Max;
}

bool HexName(const char* Name, char* Out, int32_t Max) {
  const size_t n = std::strlen(Name);
  if (n * 2 > size_t(Max)) return false;
  // Each call writes two digits and a NUL that the next one overwrites. The uint8_t cast keeps a
  // byte above 7Fh from being sign-extended into more digits.
  for (size_t i = 0; i < n; ++i) std::snprintf(Out + i * 2, 3, "%02X", unsigned(uint8_t(Name[i])));
  // Needed for an empty name, for which the loop writes nothing.
  Out[n * 2] = 0;
  return true;
}

void JoinText(char* Out, size_t Size, const char* A, const char* B, const char* C) {
  size_t n = 0;
  for (const char* Part : {A, B, C}) {
    // n never passes Size - 1, so the NUL always has its place; Size must be at least 1.
    const size_t k = std::min(std::strlen(Part), Size - 1 - n);
    std::memcpy(Out + n, Part, k);
    n += k;
  }
  Out[n] = 0;
}

bool ScanBatchCounter(const char* Tail, uint32_t Length, int32_t& Last) {
  while (Length > 0 && (Tail[Length - 1] == '\r' || Tail[Length - 1] == '\n')) --Length;
  // The last line begins after the last LF, or without one after the last CR.
  uint32_t Start = Length;
  while (Start > 0 && Tail[Start - 1] != '\n') --Start;
  if (Start == 0)
    for (Start = Length; Start > 0 && Tail[Start - 1] != '\r';) --Start;
  const char* p = Tail + Start;
  const char* End = Tail + Length;
  // Tail has no NUL to stop at, so the length is tested before the compare.
  if (End - p < 4 || std::memcmp(p, "rem ", 4) != 0) return false;
  p += 4;
  // The digit loop stops once Value reaches 100000000, so a long run of digits cannot overflow;
  // such a value is then refused. Last is written only on success.
  int64_t Value = 0;
  const char* Digits = p;
  while (p < End && *p >= '0' && *p <= '9' && Value < 100000000) Value = Value * 10 + (*p++ - '0');
  if (p == Digits || Value >= 100000000) return false;
  while (p < End && *p == ' ') ++p;
  if (p == End || *p != '-') return false;
  Last = int32_t(Value);
  return true;
}
