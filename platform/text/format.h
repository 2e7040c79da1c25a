// Text formatter and scanner over a packed little-endian argument area (format_args.h).
// Texts are code page 866 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/text/format_args.h"

// Writes Format with its conversions filled from Args into Dest: at most Max characters, then
// a NUL (Dest holds at least Max + 1 bytes; a negative Max counts as 0). Returns the address of
// that NUL, so that calls can append to one buffer. The raw form reads a caller's own area
// (a record's bytes) and trusts the format to stay inside it; the TFormatArgs form reads slots
// outside the area as 0 / nil.
char* FormatText(char* Dest, const char* Format, const void* Args, int32_t Max);
char* FormatText(char* Dest, const char* Format, const TFormatArgs& Args, int32_t Max);

// One number conversion (Letter b, d, i, u or x; 'o' builds no text) into at most Room
// characters at Out, no NUL. Value points to the value zero-extended to 64 bits; Is64 tells
// an 8-byte value from a 2- or 4-byte one. Width 0 or below is none. Returns the new end.
char* FormatNumberField(char Letter, char* Out, int32_t Room, int32_t Width, const uint64_t* Value, bool Is64,
                        bool ZeroPad, bool LeftAlign, bool Plus, char Separator);

// Parses Text by Format, storing values into Args. Returns 0 when the whole format was used,
// else the number of values stored before the mismatch, or -1 when none was. An 'S' slot holds
// the destination pointer and its capacity (faTextBufferSlot); a word that does not fit stops
// the parse with the destination untouched. A size letter before a letter that cannot take it
// stops the parse. The TFormatArgs form never writes outside the area.
int ScanText(const char* Text, const char* Format, void* Args);
int ScanText(const char* Text, const char* Format, TFormatArgs& Args);
// As the raw ScanText; Rest gets the text the parse did not use (where it stopped, or what
// was left behind the end of the format), for callers that must refuse trailing text.
int ScanTextRest(const char* Text, const char* Format, void* Args, const char*& Rest);

// 0 when the N bytes are equal (also for N = 0), else A[i] - B[i] as unsigned bytes at the
// first position i where they differ.
int CompareBytes(const void* A, const void* B, size_t N);

struct TFormatConversion {
  char Letter;     // conversion letter as the formatter reads it: d i u x b o c s S #
  char Size;       // 'h', 'l', 'I' or 0
  char Separator;  // ' ', '\'', ',' or 0
  bool LeftAlign, ZeroPad, Plus;
  int32_t Width;      // -1 none, -2 '*'
  int32_t Precision;  // -1 none, -2 '*'
};

// The conversions of Format in order, as FormatText reads them ("%%" and letters that name no
// conversion are not listed). Stores at most MaxOut of them; returns how many there are.
int ListFormatConversions(const char* Format, TFormatConversion* Out, int MaxOut);
