/*
 * Keeps one message in a global buffer and writes it directly to the bottom screen row. Showing
 * and clearing both end in WriteStatusLine, which pads, flushes, and sets the stamp and the shown
 * flag that ExpireStatusMessage relies on.
 */
#include "ui/status_line.h"

#include <cstring>

#include "platform/input/events.h"
#include "platform/screen/screen.h"
#include "platform/text/format.h"
#include "ui/progress.h"

char StatusMessageText[1 + StatusMessageMax + 1] = {};
int16_t StatusColumn = 0;
int16_t StatusRow = 0;
uint32_t StatusStamp = 0;
bool StatusShown = false;

namespace {

// The buffer padded with blanks over the row's message columns.
void WriteStatusLine() {
  // On 80 columns this gives 70. The upper limit keeps the row inside its local buffer, the lower
  // one keeps the size conversions below from wrapping.
  int32_t Columns = ScreenWidth - StatusIndicatorColumns;
  if (Columns > MaxTextColumns) Columns = MaxTextColumns;
  if (Columns < 0) Columns = 0;
  char Row[MaxTextColumns];
  const size_t Length = strnlen(StatusMessageText, size_t(Columns));
  std::memcpy(Row, StatusMessageText, Length);
  std::memset(Row + Length, BlankChar, size_t(Columns) - Length);
  StatusColumn = 0;
  StatusRow = int16_t(ScreenHeight - 1);
  const TCellRect Screen{{0, 0}, {ScreenWidth, ScreenHeight}};
  if (Columns > 0) ScreenWriteText(StatusColumn, StatusRow, Screen, Row, Columns, StatusMessageAttr);
  FlushScreen();
  StatusStamp = GetBiosTicks();
  // An empty buffer is a cleared line, not a message.
  StatusShown = StatusMessageText[0] != 0;
}

}  // namespace

void ShowStatusMessage(const char* Text) {
  if (Text == nullptr) {
    if (!StatusShown && StatusMessageText[0] == 0) return;
    StatusMessageText[0] = 0;
    WriteStatusLine();
    return;
  }
  RefreshProgress(true);
  StatusMessageText[0] = ' ';
  // Compares at most StatusMessageMax characters, so a longer text with the same beginning counts
  // as a repeat.
  if (StatusShown && std::strncmp(StatusMessageText + 1, Text, StatusMessageMax) == 0) {
    StatusStamp = GetBiosTicks();
    return;
  }
  const size_t Length = strnlen(Text, StatusMessageMax);
  std::memcpy(StatusMessageText + 1, Text, Length);
  StatusMessageText[1 + Length] = 0;
  WriteStatusLine();
}

void ShowStatusMessageFmt(const char* Format, const TFormatArgs& Args) {
  char Text[StatusMessageMax + 1];
  FormatText(Text, Format, Args, StatusMessageMax);
  ShowStatusMessage(Text);
}

bool ExpireStatusMessage() {
  if (!StatusShown) return false;
  const uint32_t Now = GetBiosTicks();
  // The counter restarts at midnight, hence the first test. Shown at tick 1000, a message stays
  // through 1035 and goes at 1036.
  if (Now < StatusStamp || Now - StatusStamp >= StatusMessageTicks) {
    ShowStatusMessage(nullptr);
    StatusShown = false;
  }
  return true;
}
