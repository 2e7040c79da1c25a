// Message tables: every text of the user interface that depends on the language, by number.
//
// Both tables hold the same 533 messages in code page 866; entry i means the same in either and
// takes the same FormatText arguments. Conventions inside a text: CR (0Dh) breaks a line, a line
// that begins with 03h is centred, '&' marks the hot letter, and a multi-string is a list of
// NUL-ended items closed by an empty item.
#pragma once

inline constexpr int MessageCount = 533;

extern const char* const MessagesEnglish[MessageCount];
extern const char* const MessagesRussian[MessageCount];

// The table in use. Starts on Russian; start-up configuration may switch it to English before any
// window exists, and nothing changes it afterwards.
extern const char* const* Messages;

// Message Number of the table in use; an empty text for a number outside the table.
const char* Msg(int Number);

// Texts that do not depend on the language: file-dialog filters (multi-strings of description and
// mask pairs), default file names and the scan log's section line.
enum : int {
  fxAllFilesFilter = 0,    // NTFS copy-in file dialog
  fxPartTablesFilter = 1,  // saved partition tables
  fxScanLogFilter = 2,     // NTFS scan log
  fxImageFilter = 3,       // opening an image, writing objects to files
  fxRenameBatch = 4,       // rename batch file of recovery
  fxSectorsImage = 5,      // default name of written sectors
  fxScanLogName = 6,       // default NTFS scan log name
  fxScanLogSection = 7,    // section line of the NTFS scan log
  fxPartTablesName = 8,    // default saved-partition-tables name
  FixedTextCount = 9
};

extern const char* const FixedTexts[FixedTextCount];
