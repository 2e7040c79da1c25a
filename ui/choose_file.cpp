/*
 * Repeats the file dialog and an OK/Cancel question until the user confirms a name or leaves the
 * dialog.
 */
#include "ui/choose_file.h"

#include <cstring>

#include "platform/dos/paths.h"
#include "platform/text/format_args.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

bool ChooseFileConfirmed(TView* Owner, const char* Title, const char* Prompt, char* Path, const char* Filters,
                         uint32_t Mode) {
  // The dialog works on this copy, so Path stays untouched until OK; after Cancel the copy presets
  // the next round.
  char Chosen[PathBufferSize];
  const size_t Length = strnlen(Path, PathMaxChars);
  std::memcpy(Chosen, Path, Length);
  Chosen[Length] = 0;
  for (;;) {
    if (!FileDialog(Owner, Chosen, Filters, Title, Mode)) return false;
    TFormatArgs Args;
    Args.AddText(Prompt);
    Args.AddText(Chosen);
    if (MessageBox(Owner, "%S\r\"%S\"", &Args, mbOkCancel) != cmdOk) continue;
    std::memcpy(Path, Chosen, std::strlen(Chosen) + 1);
    return true;
  }
}
