// Device specification texts of the "startup=" and "exclude=" configuration keys: a kind
// letter (A ATA by ports, B BIOS drive, D DOS drive, either case), for A and B an optional
// access letter (L or X), a number and optionally "-" and a second number. "A01" is the
// primary channel's slave, "BX80" the first BIOS hard disk with access option 1, "Dc:" drive C.
#pragma once

#include <cstdint>

#include "disk/disk_config.h"  // the interface kinds

// Each parser reads one number at Cursor, advancing it past what it used, and gives -1 on a
// syntax error.
// Two digits: channel 0..3, then device 0 (master) or 1 (slave); 2 x channel + device.
void ParseAtaPosition(const char*& Cursor, int32_t& Value);
// One or two hexadecimal digits; a single digit must be followed by the end or '-'.
void ParseBiosDriveNumber(const char*& Cursor, int32_t& Value);
// A..Z or a..z as 0..25; a ':' after the letter is consumed.
void ParseDriveLetter(const char*& Cursor, int32_t& Value);

// One specification at Cursor. All four outputs start at -1 and are filled as far as the text
// parses: a number that does not parse stays -1 and parsing stops there.
void ParseDeviceSpec(const char*& Cursor, int32_t& Kind, int32_t& Access, int32_t& First, int32_t& Last);
