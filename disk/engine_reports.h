// What the engines (disk/, fs/, partitions/) tell the user and ask: one reports object per
// disk, handed to OpenDisk. The program answers with the status line, the progress window and
// message boxes; tests, probes and fuzz targets answer from a table. An engine never reaches
// the screen any other way.
#pragma once

#include <cstdint>

#include "platform/text/format_args.h"

// The answers a question can get.
enum TAnswer : int32_t { anYes, anNo, anOk, anCancel };

// The buttons a question offers.
enum TQuestionButtons : uint8_t { qbYesNo, qbOkCancel };

// Every question an engine may ask. Each is one row of the question table: its message,
// buttons and default answer, so that one policy answers them all.
enum TQuestion : int32_t {
  qnLargerDiskSize,      // the MBR entries imply a larger disk than the device reports: take it?
  qnMbrGeometry,         // the MBR entries were written with another CHS geometry: take it?
  qnDetectDriveLetters,  // ask DOS for the drive letters of the listed partitions?
  qnBreakMftRead,        // Esc while every MFT record is read for the folder tree: stop?
  qnCount
};

struct TQuestionEntry {
  int32_t Message;  // the message-table text, formatted with the question's arguments
  TQuestionButtons Buttons;
  TAnswer Default;  // the button that Enter presses
};

// The row of Question (the first row for a value outside the table).
const TQuestionEntry& QuestionEntry(TQuestion Question);

class TEngineReports {
 public:
  virtual ~TEngineReports() = default;
  // A one-line message on the status line: Format with Args (nullptr: none).
  virtual void Status(const char* Format, const TFormatArgs* Args) = 0;
  // The progress text of long work, shown at once; Progress(nullptr, nullptr) ends it.
  virtual void Progress(const char* Format, const TFormatArgs* Args) = 0;
  // Between units of long work: nonzero when the user asked to stop (Esc).
  virtual int Break() = 0;
  // Question formatted with Args; the user's answer.
  virtual TAnswer Ask(TQuestion Question, const TFormatArgs* Args) = 0;
};

// The room a status and a progress text get on the screen.
constexpr int32_t kStatusTextMax = 131;
constexpr int32_t kProgressTextMax = 2047;

// Reports as plain texts: each status and progress text is formatted and handed to StatusText
// and ProgressText (which do nothing here), every question gets its answer from Answers (each
// question's default until set), and Break gives BreakAnswer. For test drivers, tests and fuzz
// targets.
class TTextReports : public TEngineReports {
 public:
  TAnswer Answers[qnCount];
  int BreakAnswer = 0;

  TTextReports();
  virtual void StatusText(const char*) {}
  virtual void ProgressText(const char*) {}      // nullptr: the progress ends
  virtual void Asked(TQuestion, const char*) {}  // the question's text as it would be shown

  void Status(const char* Format, const TFormatArgs* Args) override;
  void Progress(const char* Format, const TFormatArgs* Args) override;
  int Break() override { return BreakAnswer; }
  TAnswer Ask(TQuestion Question, const TFormatArgs* Args) override;
};

// Reports that go nowhere, every question answered with its default: for engine work that has
// no disk to report to (a record parsed on its own).
TEngineReports& QuietReports();
