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
enum TQuestionButtons : uint8_t {
  qbYesNo,
  qbOkCancel,
  qbOk,      // a notice: OK alone
  qbChoice,  // the choices of the row's Choices text under OK and Cancel (Choose)
  qbFile,    // a file name (ChooseFile)
};

// Every question an engine may ask. Each is one row of the question table: its message,
// buttons and default answer, so that one policy answers them all.
enum TQuestion : int32_t {
  qnLargerDiskSize,      // the MBR entries imply a larger disk than the device reports: take it?
  qnMbrGeometry,         // the MBR entries were written with another CHS geometry: take it?
  qnDetectDriveLetters,  // ask DOS for the drive letters of the listed partitions?
  // Editing the partition tables.
  qnTableEditNotice,      // a refusal or an error of a table change (the text is the argument)
  qnConfirmOverwrite,     // these sectors will be written: continue? (the text is the argument)
  qnSaveBeforeChange,     // save the tables to a file before changing them, or not?
  qnPartitionKind,        // add the volume as a primary partition or as a logical disk?
  qnBootNotFound,         // the volume's boot sector was not found: add it all the same?
  qnUnknownFileSystem,    // the volume's file system is unknown: add it all the same?
  qnReplacePartition,     // a partition starts at the same sector: replace it?
  qnCreateExtended,       // an extended partition will be created: continue?
  qnRemoveExtended,       // remove the extended partition with its logical disks?
  qnRemovePrimary,        // remove the primary partition?
  qnRemoveLogical,        // remove the logical disk?
  qnApplySavedTables,     // write the saved configuration to the disk?
  qnSaveTablesFile,       // the file to save the tables to
  qnOpenTablesFile,       // the saved-tables file to open
  qnBreakMftRead,         // Esc while every MFT record is read for the folder tree: stop?
  qnBreakFragmentSearch,  // stop the folder-fragment search (folders will show as lost)?
  qnAddFileName,          // a new file's name could not be entered in its folder: go on without it?
  qnBreakProcess,         // Esc during long work that keeps what it did: "Break process?"
  qnCount
};

struct TQuestionEntry {
  int32_t Message;  // the message-table text, formatted with the question's arguments;
                    // kComposedQuestion: the first argument is the whole text (%S)
  TQuestionButtons Buttons;
  TAnswer Default;  // the button that Enter presses
  int32_t Extra;    // qbChoice: the choices' multi-string; qbFile: the prompt (0 none)
};

constexpr int32_t kComposedQuestion = -1;

// The row of Question (the first row for a value outside the table).
const TQuestionEntry& QuestionEntry(TQuestion Question);
// The format of Question's text: its message, or "%S" for a composed one.
const char* QuestionFormat(TQuestion Question);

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
  // A qbChoice question: the index of the choice taken (bit i of Mask enables choice i, Preset
  // is chosen at first), -1 for Cancel. By default Ask decides: Yes choice 0, No choice 1, OK
  // the preset.
  virtual int32_t Choose(TQuestion Question, const TFormatArgs* Args, uint32_t Mask, int32_t Preset);
  // A qbFile question: Path (kQuestionPathSize bytes) is the preset name and, on true, the
  // chosen one. By default no file is chosen.
  virtual bool ChooseFile(TQuestion, char* /*Path*/) { return false; }
};

constexpr int32_t kQuestionPathSize = 260;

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
  const char* FileAnswer = nullptr;  // the name every qbFile question gets; nullptr: none

  TTextReports();
  virtual void StatusText(const char*) {}
  virtual void ProgressText(const char*) {}      // nullptr: the progress ends
  virtual void Asked(TQuestion, const char*) {}  // the question's text as it would be shown

  void Status(const char* Format, const TFormatArgs* Args) override;
  void Progress(const char* Format, const TFormatArgs* Args) override;
  int Break() override { return BreakAnswer; }
  TAnswer Ask(TQuestion Question, const TFormatArgs* Args) override;
  bool ChooseFile(TQuestion Question, char* Path) override;
};

// Reports that go nowhere, every question answered with its default: for engine work that has
// no disk to report to (a record parsed on its own).
TEngineReports& QuietReports();
