// The message box scene: a window whose keys run message boxes of several sizes and button
// rows, a choice box and a value dialog; the status row tells how each was answered.
#include <string>
#include <vector>

#include "platform/input/keys.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "tests/ui_demo/demo_scenes.h"
#include "tests/ui_demo/demo_views.h"
#include "ui/message_box.h"
#include "ui/small_dialogs.h"

namespace {

TCellRect Rect(int32_t AX, int32_t AY, int32_t BX, int32_t BY) { return {{AX, AY}, {BX, BY}}; }

// The digit keys: 1 to 9 and then 0.
constexpr TKeyCode KeyOfDigit(int Digit) { return MakeKeyCode(uint8_t(Digit == 0 ? 0x0B : 0x01 + Digit), 0); }
// The same scan codes as in the Ctrl+C and Ctrl+V hot keys of the menus scene, here with a shift
// state of 0.
constexpr TKeyCode kcC = MakeKeyCode(0x2E, 0);
constexpr TKeyCode kcV = MakeKeyCode(0x2F, 0);

// Any other result shows as "?", so an unexpected answer is visible on the status row.
const char* AnswerName(uint32_t Command) {
  switch (Command) {
    case cmdOk: return "OK";
    case cmdCancel: return "Cancel";
    case cmdYes: return "Yes";
    case cmdNo: return "No";
    default: return "?";
  }
}

// Text is a std::string because some cases are built by repeating a character to an exact length.
struct TBoxCase {
  TKeyCode Key;
  uint16_t Flags;
  std::string Text;
};

// Built on the first call and kept, so the returned reference stays valid. A carriage return
// starts a new line, and in case 3 the \003 mark is repeated for the second line. The lengths 44,
// 46, 67 and 1200 are named in the window's key list, so change them together.
const std::vector<TBoxCase>& BoxCases() {
  static const std::vector<TBoxCase> Cases = {
      {KeyOfDigit(1), mbOk | mbError, "Disk is write-protected."},
      {KeyOfDigit(2), mbYesNo, "\003Save the changed sectors?"},
      {KeyOfDigit(3), mbYesNo | mbCancel | mbDefaultNo, "\003Write the partition table\r\003to the disk now?"},
      {KeyOfDigit(4), mbOkCancel | mbDefaultNo, "Overwrite the image file?"},
      {KeyOfDigit(5), mbOk, std::string(44, 'a')},
      {KeyOfDigit(6), mbOk, std::string(46, 'b')},
      {KeyOfDigit(7), mbOk, "First line\rSecond line, a little longer\rThird"},
      {KeyOfDigit(8), mbOk, std::string(67, 'c')},
      {KeyOfDigit(9), mbOkCancel, std::string(1200, 'd')},
  };
  return Cases;
}

// Shared by two keys: V edits it and 0 prints it, so a number entered with V appears in the next
// "cannot be read" message.
uint32_t SectorValue = 2048;

// Looks through the table first, then tries 0, C and V, which need arguments or a result that a
// table row cannot hold. False leaves the key unhandled.
bool MessageKeys(TDemoWindow&, TKeyCode Key) {
  for (const TBoxCase& Case : BoxCases()) {
    if (Case.Key != Key) continue;
    const uint32_t Answer = MessageBox(nullptr, Case.Text.c_str(), nullptr, Case.Flags);
    ShowStatus(std::string("answer: ") + AnswerName(Answer));
    return true;
  }
  if (Key == KeyOfDigit(0)) {
    TFormatArgs Args;
    // The arguments are added in the order of the format: the number for %lu, then the text for
    // %S.
    Args.AddLong(SectorValue);
    Args.AddText("DISK.IMG");
    ShowStatus(std::string("answer: ") +
               AnswerName(MessageBox(nullptr, "Sector %lu of \"%S\"\rcannot be read.", &Args, mbOk | mbError)));
    return true;
  }
  if (Key == kcC) {
    // Static, so the box opens with the choice left by the previous run.
    static uint32_t Choice = 0;
    // The 5 is a bit mask of enabled choices: binary 101 allows the first and third and disables
    // the second. Each item ends with a zero, and the literal's own terminator closes the list.
    const uint32_t Answer = ChoiceMessageBox(nullptr, "Which copy of the table?", nullptr,
                                             "&First copy\0&Second copy (damaged)\0&Third copy\0", 5, &Choice);
    ShowStatus(std::string("answer: ") + AnswerName(Answer) + ", choice " + std::to_string(Choice));
    return true;
  }
  if (Key == kcV) {
    const bool Ok = InputValueDialog("Go to sector", "Sector number:", "%lu", 0, 4, &SectorValue);
    ShowStatus(std::string("answer: ") + (Ok ? "OK" : "Cancel") + ", sector " + std::to_string(SectorValue));
    return true;
  }
  return false;
}

}  // namespace

bool BuildMessagesScene(TView& Main) {
  // Selects the message texts before any box can run.
  Messages = MessagesEnglish;
  TDemoWindow* Window = NewObject<TDemoWindow>(Rect(2, 2, 52, 17), "Message boxes");
  if (Window == nullptr) return false;
  Window->Lines = {"1 a short report       6 46 columns",
                   "2 Yes / No             7 three lines",
                   "3 Yes / No / Cancel    8 67 columns",
                   "4 OK / Cancel          9 1200 characters",
                   "5 44 columns           0 a formatted text",
                   "C three choices, the second one disabled",
                   "V a value"};
  Window->Keys = MessageKeys;
  return InsertInto(Main, Window) != nullptr;
}
