/*
 * Maps questions to their messages and default answers, and turns reports into finished text.
 * TTextReports expands the formats, hands the results to StatusText, ProgressText and Asked, and
 * answers from Answers, which starts with the table's defaults. Choose works on top of Ask and
 * narrows its answer to a choice number.
 */
#include "disk/engine_reports.h"

#include <cstdio>

#include "platform/text/format.h"
#include "platform/text/messages.h"

namespace {

// Message numbers of the questions.
constexpr int32_t kLargerSizeMessage = 24;
constexpr int32_t kMbrGeometryMessage = 26;
constexpr int32_t kDetectLettersMessage = 122;
constexpr int32_t kBreakMftReadMessage = 505;
constexpr int32_t kAddFileNameMessage = 532;
constexpr int32_t kBreakProcessMessage = 520;

// Indexed by TQuestion, so the rows must keep the order of that enum; a row left out at the end
// would be zero-filled without a compile error.
constexpr TQuestionEntry kQuestions[qnCount] = {
    {kLargerSizeMessage, qbYesNo, anNo, 0},
    {kMbrGeometryMessage, qbYesNo, anYes, 0},
    {kDetectLettersMessage, qbYesNo, anYes, 0},
    // Table changes, by the numbers of their messages: every write is confirmed with No as the
    // default.
    {kComposedQuestion, qbOk, anOk, 0},
    {kComposedQuestion, qbYesNo, anNo, 0},
    {148, qbChoice, anCancel, 149},  // answered from a table: no change at all
    {156, qbChoice, anOk, 157},
    {159, qbYesNo, anYes, 0},
    {160, qbYesNo, anYes, 0},
    {161, qbYesNo, anYes, 0},
    {158, qbYesNo, anYes, 0},
    {162, qbYesNo, anYes, 0},
    {163, qbYesNo, anYes, 0},
    {164, qbYesNo, anYes, 0},
    {165, qbYesNo, anYes, 0},
    {151, qbFile, anOk, 152},
    {153, qbFile, anOk, 0},
    {kBreakMftReadMessage, qbYesNo, anNo, 0},
    {268, qbYesNo, anNo, 0},
    // No by default: a file its folder does not list is reached by no path.
    {kAddFileNameMessage, qbYesNo, anNo, 0},
    {kBreakProcessMessage, qbYesNo, anNo, 0},
};

}  // namespace

const TQuestionEntry& QuestionEntry(TQuestion Question) {
  // A question outside the table gets the first row, so the reference stays valid.
  return Question >= 0 && Question < qnCount ? kQuestions[Question] : kQuestions[0];
}

const char* QuestionFormat(TQuestion Question) {
  const int32_t Message = QuestionEntry(Question).Message;
  // A composed question has no message number; its text comes in through the arguments.
  return Message == kComposedQuestion ? "%S" : Msg(Message);
}

// Yes is choice 0, No is 1 and OK is Preset. With Mask 2 only choice 1 is allowed, so No returns 1
// and Yes returns -1.
int32_t TEngineReports::Choose(TQuestion Question, const TFormatArgs* Args, uint32_t Mask, int32_t Preset) {
  int32_t Choice = -1;
  switch (Ask(Question, Args)) {
    case anYes: Choice = 0; break;
    case anNo: Choice = 1; break;
    case anOk: Choice = Preset; break;
    default: return -1;
  }
  // The range is tested first because shifting by a negative count or by 32 and more is undefined.
  return Choice >= 0 && Choice < 32 && (Mask >> Choice & 1) != 0 ? Choice : -1;
}

TEngineReports& QuietReports() {
  static TTextReports Quiet;
  return Quiet;
}

TTextReports::TTextReports() {
  for (int32_t Q = 0; Q < qnCount; ++Q) Answers[Q] = kQuestions[Q].Default;
}

void TTextReports::Status(const char* Format, const TFormatArgs* Args) {
  char Text[kStatusTextMax + 1];
  if (Args != nullptr) FormatText(Text, Format, *Args, kStatusTextMax);
  else FormatText(Text, Format, nullptr, kStatusTextMax);
  StatusText(Text);
}

void TTextReports::Progress(const char* Format, const TFormatArgs* Args) {
  if (Format == nullptr) {
    ProgressText(nullptr);
    return;
  }
  static char Text[kProgressTextMax + 1];
  if (Args != nullptr) FormatText(Text, Format, *Args, kProgressTextMax);
  else FormatText(Text, Format, nullptr, kProgressTextMax);
  ProgressText(Text);
}

TAnswer TTextReports::Ask(TQuestion Question, const TFormatArgs* Args) {
  static char Text[kProgressTextMax + 1];
  const char* Format = QuestionFormat(Question);
  if (Args != nullptr) FormatText(Text, Format, *Args, kProgressTextMax);
  else FormatText(Text, Format, nullptr, kProgressTextMax);
  Asked(Question, Text);
  // Here a question outside the table is cancelled; it does not get the first row's default.
  return Question >= 0 && Question < qnCount ? Answers[Question] : anCancel;
}

bool TTextReports::ChooseFile(TQuestion Question, char* Path) {
  Asked(Question, Msg(QuestionEntry(Question).Message));
  // The question has been reported by now, but Path stays untouched.
  if (FileAnswer == nullptr) return false;
  // Path needs room for kQuestionPathSize bytes; a longer answer is cut and still ends with a
  // zero.
  std::snprintf(Path, kQuestionPathSize, "%s", FileAnswer);
  return true;
}
