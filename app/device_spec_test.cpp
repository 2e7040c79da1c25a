/*
 * Runs the device specification parsers over tables of texts, first the three number parsers alone
 * and then ParseDeviceSpec, which combines them. Each row states the outputs and the text left at
 * the cursor, because ParseDeviceSpec looks for the '-' of a range exactly where the first number
 * ended. The rows are independent: each starts with a fresh cursor and fresh outputs.
 */
#include "app/device_spec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DeviceSpec, NumberParsers) {
  struct {
    // The three parsers share this signature, which lets one table and one loop serve them all.
    void (*Parse)(const char*&, int32_t&);
    const char* Text;
    int32_t Value;
    const char* Rest;  // what the cursor points at afterwards
  } kCases[] = {
      {ParseAtaPosition, "00", 0, ""},
      {ParseAtaPosition, "01", 1, ""},
      {ParseAtaPosition, "31x", 7, "x"},
      {ParseAtaPosition, "12", -1, "2"},  // no device 2
      {ParseAtaPosition, "4", -1, "4"},
      {ParseAtaPosition, "1", -1, ""},
      {ParseAtaPosition, "", -1, ""},
      {ParseBiosDriveNumber, "80", 0x80, ""},
      {ParseBiosDriveNumber, "fF", 0xFF, ""},
      {ParseBiosDriveNumber, "8", 8, ""},
      {ParseBiosDriveNumber, "8-9", 8, "-9"},
      {ParseBiosDriveNumber, "80 ", 0x80, " "},  // two digits end the number whatever follows
      {ParseBiosDriveNumber, "801", 0x80, "1"},
      {ParseBiosDriveNumber, "8 ", -1, " "},  // one digit only before the end or '-'
      {ParseBiosDriveNumber, "8:", -1, ":"},
      {ParseBiosDriveNumber, "g0", -1, "g0"},
      {ParseBiosDriveNumber, "", -1, ""},
      {ParseDriveLetter, "c:", 2, ""},
      {ParseDriveLetter, "Z", 25, ""},
      {ParseDriveLetter, "A:\\", 0, "\\"},
      {ParseDriveLetter, "a::", 0, ":"},
      {ParseDriveLetter, ":", -1, ":"},
      {ParseDriveLetter, "1", -1, "1"},
      {ParseDriveLetter, "", -1, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("\"") + c.Text + "\"");
    const char* Cursor = c.Text;
    // No row expects 1234, so a parser that returned without setting its output would fail here,
    // even on an empty text.
    int32_t Value = 1234;
    c.Parse(Cursor, Value);
    EXPECT_EQ(Value, c.Value);
    EXPECT_STREQ(Cursor, c.Rest);
  }
}

TEST(DeviceSpec, WholeSpecifications) {
  struct {
    const char* Text;
    // The columns stand in the order of ParseDeviceSpec's outputs. -1 means absent as well as
    // unparsable, so "B80" and "B80-x" would differ only in the cursor.
    int32_t Kind, Access, First, Last;
    const char* Rest;
  } kCases[] = {
      {"A01", diAta, -1, 1, -1, ""},
      {"al30", diAta, 0, 6, -1, ""},
      {"AX00-31", diAta, 1, 0, 7, ""},
      {"A12", diAta, -1, -1, -1, "2"},  // a bad first number stops everything after it
      {"BX80", diBios, 1, 0x80, -1, ""},
      {"b80-83", diBios, -1, 0x80, 0x83, ""},
      {"B83-80", diBios, -1, 0x83, 0x80, ""},
      {"B8 ", diBios, -1, -1, -1, " "},
      {"B80 ", diBios, -1, 0x80, -1, " "},
      {"Bzz", diBios, -1, -1, -1, "zz"},
      {"Ba0", diBios, -1, 0xA0, -1, ""},  // a hexadecimal digit, not an access letter
      {"B80-", diBios, -1, 0x80, -1, ""},
      {"B80-x", diBios, -1, 0x80, -1, "x"},
      {"Dc:", diDos, 1, 2, -1, ""},
      {"DX", diDos, 1, 23, -1, ""},  // D takes no access letter: X is the drive
      {"dc-e", diDos, 1, 2, 4, ""},
      {"D1", diDos, 1, -1, -1, "1"},
      {"I80", -1, -1, -1, -1, "I80"},
      {"", -1, -1, -1, -1, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("\"") + c.Text + "\"");
    const char* Cursor = c.Text;
    // No row expects 9 for Access, First or Last, which shows that the function resets them itself
    // even when it stops at an unknown kind letter.
    int32_t Kind = 9, Access = 9, First = 9, Last = 9;
    ParseDeviceSpec(Cursor, Kind, Access, First, Last);
    EXPECT_EQ(Kind, c.Kind);
    EXPECT_EQ(Access, c.Access);
    EXPECT_EQ(First, c.First);
    EXPECT_EQ(Last, c.Last);
    EXPECT_STREQ(Cursor, c.Rest);
  }
}

}  // namespace
