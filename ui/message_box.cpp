/*
 * Builds message boxes sized to their text, runs them and returns the command that ended them. The
 * text is first formatted into a fixed buffer, then measured; the measured width and line count
 * set the dialog's size, and text, choices and buttons are placed from its client rectangle. The
 * build functions return a dialog that has not run yet, and RunAndDisposeDialog takes it over, so
 * a caller that only builds one must dispose it.
 */
#include "ui/message_box.h"

#include <cstring>
#include <initializer_list>

#include "platform/screen/screen.h"
#include "platform/text/format.h"
#include "platform/text/messages.h"
#include "ui/choice_group.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/multi_string.h"

// While this is null, captions come from the message table. A replacement list must keep the order
// of the bi constants, since Caption picks items by number.
const char* ButtonCaptions = nullptr;

namespace {

// Items of the caption list.
constexpr int32_t biOk = 0;
constexpr int32_t biCancel = 1;
constexpr int32_t biYes = 2;
constexpr int32_t biNo = 3;
constexpr int32_t biCancelBesideNo = 4;

constexpr int32_t ButtonWidth = 11;
// One blank column between buttons, so N buttons take 12 * N - 1 columns: 35 for three.
constexpr int32_t ButtonStep = 12;
constexpr int32_t ButtonRows = 2;

constexpr int32_t ButtonCaptionsMessage = 27;

const char* Caption(int32_t Item) {
  const char* Captions = ButtonCaptions != nullptr ? ButtonCaptions : Msg(ButtonCaptionsMessage);
  const char* Text = GetMultiStringItem(Captions, Item);
  return Text != nullptr ? Text : "";
}

// The text's area: the client rectangle less 3 columns and 1 row on each side.
TCellRect TextArea(TDialog& Dialog) {
  TCellRect Area;
  Dialog.GetClientRect(Area);
  Area.Grow(-3, -1);
  return Area;
}

// The bottom two rows of the client area, Left where the first button goes.
TCellRect FirstButton(TDialog& Dialog, int32_t Left) {
  TCellRect Row;
  Dialog.GetClientRect(Row);
  return {{Left, Row.B.Y - ButtonRows}, {Left + ButtonWidth, Row.B.Y}};
}

int32_t RoundUpEven(int32_t Value) { return (Value + 1) & ~1; }

}  // namespace

// Buffer needs MessageTextMax + 1 bytes. Without Args the text is copied as it stands, cut at
// MessageTextMax, and nothing in it is expanded.
void PrepareMessageText(char* Buffer, const char* Format, const TFormatArgs* Args) {
  if (Format == nullptr) Format = "";
  if (Args != nullptr) {
    FormatText(Buffer, Format, *Args, MessageTextMax);
    return;
  }
  const size_t Length = strnlen(Format, MessageTextMax);
  std::memcpy(Buffer, Format, Length);
  Buffer[Length] = 0;
}

// A widest line of 31 gives 32 + 6 = 38, then 44; one of 20 gives 32, raised to 40; one of 46
// gives 52 and gets no extra margin.
int32_t MessageBoxWidth(int32_t Widest) {
  int32_t Width = RoundUpEven(Widest) + 6;
  if (Width <= 50) Width += 6;
  return Width < 40 ? 40 : Width;
}

TDialog* BuildMessageBox(const char* Text, uint16_t Flags) {
  int32_t Widest = 0;
  int32_t Lines = 0;
  MeasureText(Text, mtBreakAtBlanks | mtWrapLines, MessageTextWrap, Widest, Lines);
  Widest = RoundUpEven(Widest);
  if (Lines < 2) Lines = 2;
  TDialog* Dialog = NewObject<TDialog>(TCellRect{{0, 0}, {MessageBoxWidth(Widest), Lines + 5}}, "");
  if (Dialog == nullptr) return nullptr;

  TCellRect Area = TextArea(*Dialog);
  Area.A.X = (Area.A.X + Area.B.X - Widest) / 2;
  Area.B.X = Area.A.X + Widest;
  InsertStaticText(Dialog, Area, Text);

  // Makes sure that the box has at least one button to close it.
  if ((Flags & (mbYes | mbNo | mbCancel)) == 0) Flags |= mbOk;
  const bool DefaultNo = (Flags & mbDefaultNo) != 0;
  const bool HasNo = (Flags & mbNo) != 0;
  int32_t Count = 0;
  for (const uint16_t Flag : {mbYes, mbNo, mbOk, mbCancel}) Count += (Flags & Flag) != 0;

  TCellRect Client;
  Dialog->GetClientRect(Client);
  // The + 1 rounds an odd remainder up: two buttons in a client area 40 wide start at (41 - 23) /
  // 2 = 9.
  TCellRect Button = FirstButton(*Dialog, (Client.A.X + Client.B.X + 1 - (ButtonStep * Count - 1)) / 2);
  // Button moves on only after an insertion, so absent buttons leave no gap.
  const auto Add = [&](uint16_t Flag, int32_t Item, uint32_t Command, bool IsDefault) {
    if ((Flags & Flag) == 0) return;
    InsertButton(Dialog, Button, Caption(Item), uint16_t(Command), IsDefault);
    Button.Move(ButtonStep, 0);
  };
  Add(mbYes, biYes, cmdYes, !DefaultNo);
  Add(mbNo, biNo, cmdNo, DefaultNo);
  Add(mbOk, biOk, cmdOk, !DefaultNo);
  // Without a No button, mbDefaultNo makes Cancel the default. Being inserted last, it then also
  // keeps the focus.
  Add(mbCancel, HasNo ? biCancelBesideNo : biCancel, cmdCancel, !HasNo && DefaultNo);
  // From the last button the walk wraps to the first one; the text takes no focus.
  if (!DefaultNo) Dialog->FocusNext(false);
  return Dialog;
}

// A dialog that could not be created counts as cancelled. Dialog is no longer valid after the
// call.
uint32_t RunAndDisposeDialog(TDialog* Dialog, void* Record) {
  if (Dialog == nullptr) return cmdCancel;
  const uint32_t Command = RunDialog(Dialog, Record);
  DisposeView(Dialog);
  return Command;
}

uint32_t MessageBox(TView* /*Owner*/, const char* Format, const TFormatArgs* Args, uint16_t Flags) {
  char Text[MessageTextMax + 1];
  PrepareMessageText(Text, Format, Args);
  return RunAndDisposeDialog(BuildMessageBox(Text, Flags), nullptr);
}

TDialog* BuildChoiceMessageBox(const char* Text, const char* Choices, uint32_t Mask) {
  int32_t Widest = 0;
  int32_t TextLines = 0;
  MeasureText(Text, mtWrapLines, MessageTextWrap, Widest, TextLines);
  const int32_t Items = CountMultiString(Choices);
  for (int32_t I = 0; I < Items; ++I) {
    int32_t ItemWidth = 0;
    int32_t ItemLines = 0;
    MeasureText(GetMultiStringItem(Choices, I), mtSkipHotMarks, MessageTextWrap, ItemWidth, ItemLines);
    // The widest choice, with room for its mark, can widen the box beyond its text.
    if (ItemWidth + ChoiceTemplateWidth > Widest) Widest = ItemWidth + ChoiceTemplateWidth;
  }
  Widest = RoundUpEven(Widest);
  TDialog* Dialog = NewObject<TDialog>(TCellRect{{0, 0}, {MessageBoxWidth(Widest), TextLines + Items + 5}}, "");
  if (Dialog == nullptr) return nullptr;

  TCellRect Area = TextArea(*Dialog);
  // The text keeps only its own rows, so that the choices, one row each, start right below it.
  Area.B.Y = Area.A.Y + TextLines;
  Area.A.X += (Area.B.X - Area.A.X - Widest) / 2;
  Area.B.X = Area.A.X + Widest;
  InsertStaticText(Dialog, Area, Text);
  const TCellRect ChoiceArea{{Area.A.X, Area.B.Y}, {Area.B.X, Area.B.Y + Items}};
  TChoiceGroup* Group = InsertChoiceGroup(Dialog, ChoiceArea, false, Choices);
  if (Group != nullptr) Group->SetEnableMask(Mask);

  TCellRect Client;
  Dialog->GetClientRect(Client);
  TCellRect Button = FirstButton(*Dialog, (Client.A.X + Client.B.X - (2 * ButtonStep - 1)) / 2);
  InsertButton(Dialog, Button, Caption(biCancel), cmdCancel, false);
  Button.Move(ButtonStep, 0);
  // Inserted last, OK keeps the focus.
  InsertButton(Dialog, Button, Caption(biOk), cmdOk, true);
  return Dialog;
}

uint32_t ChoiceMessageBox(TView* /*Owner*/, const char* Format, const TFormatArgs* Args, const char* Choices,
                          uint32_t Mask, uint32_t* Choice) {
  char Text[MessageTextMax + 1];
  PrepareMessageText(Text, Format, Args);
  // Choice serves as the dialog's record; if the build fails, it is not touched.
  return RunAndDisposeDialog(BuildChoiceMessageBox(Text, Choices, Mask), Choice);
}
