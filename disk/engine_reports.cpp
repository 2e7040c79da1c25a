#include "disk/engine_reports.h"

#include "platform/text/format.h"
#include "platform/text/messages.h"

namespace {

// Message numbers of the questions.
constexpr int32_t kLargerSizeMessage = 24;
constexpr int32_t kMbrGeometryMessage = 26;
constexpr int32_t kDetectLettersMessage = 122;
constexpr int32_t kBreakMftReadMessage = 505;

constexpr TQuestionEntry kQuestions[qnCount] = {
    {kLargerSizeMessage, qbYesNo, anNo},
    {kMbrGeometryMessage, qbYesNo, anYes},
    {kDetectLettersMessage, qbYesNo, anYes},
    {kBreakMftReadMessage, qbYesNo, anNo},
};

}  // namespace

const TQuestionEntry& QuestionEntry(TQuestion Question) {
  return Question >= 0 && Question < qnCount ? kQuestions[Question] : kQuestions[0];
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
  const char* Format = Msg(QuestionEntry(Question).Message);
  if (Args != nullptr) FormatText(Text, Format, *Args, kProgressTextMax);
  else FormatText(Text, Format, nullptr, kProgressTextMax);
  Asked(Question, Text);
  return Question >= 0 && Question < qnCount ? Answers[Question] : anCancel;
}
