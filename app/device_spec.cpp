/*
 * Reads a device specification from left to right through one shared cursor, which each step moves
 * past the characters it accepts. ParseDeviceSpec picks a number parser by the kind letter and
 * runs it once, or again after a '-', so both ends of a range follow the same syntax. Text after
 * the specification is not reported: the caller finds the cursor on it.
 */
#include "app/device_spec.h"

namespace {

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// The access letter after A or B: L gives 0, X gives 1, anything else stays unread.
int32_t ParseAccessLetter(const char*& Cursor) {
  const char C = *Cursor;
  if (C == 'L' || C == 'l') return ++Cursor, 0;
  if (C == 'X' || C == 'x') return ++Cursor, 1;
  return -1;
}

}  // namespace

void ParseAtaPosition(const char*& Cursor, int32_t& Value) {
  Value = -1;
  if (*Cursor < '0' || *Cursor > '3') return;
  const int32_t Channel = *Cursor++ - '0';
  if (*Cursor != '0' && *Cursor != '1') return;
  // A bad device digit is left unread, but the channel digit before it is already consumed.
  Value = 2 * Channel + (*Cursor++ - '0');
}

void ParseBiosDriveNumber(const char*& Cursor, int32_t& Value) {
  Value = -1;
  int32_t Number = 0;
  for (int Digits = 0; Digits < 2; ++Digits) {
    // One digit is a whole number only at the end of the text or before a range's '-'.
    if (Digits == 1 && (*Cursor == 0 || *Cursor == '-')) break;
    const int Digit = HexDigit(*Cursor);
    if (Digit < 0) return;
    Number = Number * 16 + Digit;
    ++Cursor;
  }
  // Value is set only here, so a bad second character leaves -1 although Number holds the first
  // digit. "80" gives 8, then 8 * 16 + 0 = 128.
  Value = Number;
}

void ParseDriveLetter(const char*& Cursor, int32_t& Value) {
  const char C = *Cursor;
  if (C >= 'A' && C <= 'Z') {
    Value = C - 'A';
  } else if (C >= 'a' && C <= 'z') {
    Value = C - 'a';
  } else {
    Value = -1;
    return;
  }
  ++Cursor;
  if (*Cursor == ':') ++Cursor;
}

void ParseDeviceSpec(const char*& Cursor, int32_t& Kind, int32_t& Access, int32_t& First, int32_t& Last) {
  Kind = Access = First = Last = -1;
  void (*ParseNumber)(const char*&, int32_t&) = nullptr;
  switch (*Cursor) {
    case 'A':
    case 'a':
      Kind = diAta;
      ++Cursor;
      Access = ParseAccessLetter(Cursor);
      ParseNumber = ParseAtaPosition;
      break;
    case 'B':
    case 'b':
      Kind = diBios;
      ++Cursor;
      Access = ParseAccessLetter(Cursor);
      ParseNumber = ParseBiosDriveNumber;
      break;
    case 'D':
    case 'd':
      Kind = diDos;
      Access = 1;
      ++Cursor;
      ParseNumber = ParseDriveLetter;
      break;
    default: return;
  }
  ParseNumber(Cursor, First);
  // The order of First and Last is not checked, and a '-' stays consumed when no number follows
  // it.
  if (First == -1 || *Cursor != '-') return;
  ++Cursor;
  ParseNumber(Cursor, Last);
}
