// The About and Help boxes of the Help menu.
#include <cstdio>
#include <cstring>

#include "app/main_window.h"
#include "platform/base_object.h"
#include "platform/text/messages.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/message_box.h"

namespace {

constexpr int MsgAboutTitle = 118;
constexpr int MsgHelpTitle = 119;
constexpr int MsgHelpText = 120;
constexpr int MsgOk = 226;
constexpr const char* ManualName = "manual.htm";

// A box of Width x Height with Text over its client area less the button rows, and an Ok
// button centred at the bottom.
void RunTextBox(const char* Title, const char* Text, int32_t Width, int32_t Height) {
  TDialog* Dialog = NewObject<TDialog>(TCellRect{{0, 0}, {Width, Height}}, Title);
  if (Dialog == nullptr) return;
  TCellRect Client;
  Dialog->GetClientRect(Client);
  constexpr int32_t ButtonWidth = 11;
  constexpr int32_t ButtonRows = 2;
  TCellRect Area = Client;
  Area.Grow(-2, 0);
  Area.A.Y += 1;
  Area.B.Y -= ButtonRows + 1;
  InsertStaticText(Dialog, Area, Text);
  const int32_t Left = (Client.A.X + Client.B.X + 1 - ButtonWidth) / 2;
  InsertButton(Dialog, TCellRect{{Left, Client.B.Y - ButtonRows}, {Left + ButtonWidth, Client.B.Y}}, Msg(MsgOk),
               uint16_t(cmdOk), true);
  RunAndDisposeDialog(Dialog, nullptr);
}

}  // namespace

void ShowAboutBox() {
  static char Text[160];
  std::snprintf(Text, sizeof Text, "\003%s\r\003Disk editor and data recovery\r\003for FAT and NTFS volumes",
                ReleaseText);
  RunTextBox(Msg(MsgAboutTitle), Text, 44, 10);
}

void ShowHelpNote() {
  static char Text[200];
  const char* Line = Msg(MsgHelpText);
  std::snprintf(Text, sizeof Text, "%s\r\003\"%s\"", Line, ManualName);
  const int32_t Visible = int32_t(std::strlen(Line)) - (Line[0] == '\003' ? 1 : 0);
  RunTextBox(Msg(MsgHelpTitle), Text, Visible + 12, 9);
}
