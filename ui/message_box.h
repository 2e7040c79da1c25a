// The message box: a formatted text with up to four buttons, sized from its text and run
// modally; and the choice box, a text with a column of radio buttons under OK and Cancel.
// Neither keeps anything between calls.
#pragma once

#include <cstdint>

#include "ui/view_commands.h"

class TDialog;
class TFormatArgs;
class TView;

// Message box flags.
constexpr uint16_t mbError = 0x0001;      // an error report; the box looks the same
constexpr uint16_t mbDefaultNo = 0x0004;  // No (Cancel without No) is the default, and keeps no focus move
constexpr uint16_t mbYes = 0x0100;
constexpr uint16_t mbNo = 0x0200;
constexpr uint16_t mbOk = 0x0400;  // added when none of Yes, No and Cancel is given
constexpr uint16_t mbCancel = 0x0800;
constexpr uint16_t mbYesNo = mbYes | mbNo;
constexpr uint16_t mbOkCancel = mbOk | mbCancel;

// The buttons' captions, a multi-string: "&Ok", "&Cancel", "&Yes", "&No", and the Cancel used
// beside a No button. Set at start-up from the language's table; nullptr: that table's own.
extern const char* ButtonCaptions;
// Caption Item of ButtonCaptions (0 "&Ok", 1 "&Cancel", 2 "&Yes", 3 "&No", 4 the Cancel beside
// a No); an empty text when the list has no such item.
const char* ButtonCaption(int32_t Item);

// The longest text a box shows; a longer one is cut.
constexpr int32_t MessageTextMax = 1023;
// Lines wrap at this width, so that no box is wider than MessageTextWrap + 6 columns.
constexpr int32_t MessageTextWrap = 66;

// Text: Format filled from Args, or with Args nullptr copied as it stands; at most
// MessageTextMax characters into Buffer, which holds MessageTextMax + 1.
void PrepareMessageText(char* Buffer, const char* Format, const TFormatArgs* Args);
// The width of a box whose text is Widest columns wide: that rounded up to even, + 6, 6 more
// when it is 50 or less, at least 40.
int32_t MessageBoxWidth(int32_t Widest);

// Runs a built dialog modally with Record (nullptr: none), disposes of it and gives the
// command it ended with; cmdCancel for nullptr.
uint32_t RunAndDisposeDialog(TDialog* Dialog, void* Record);

// The box for a prepared Text (kept, not copied), built but not run; nullptr when the dialog
// cannot be made. Buttons in the order Yes, No, OK, Cancel.
TDialog* BuildMessageBox(const char* Text, uint16_t Flags);
// Shows Format with Args (nullptr: none) and waits for an answer: cmdOk, cmdCancel, cmdYes or
// cmdNo; cmdCancel when the box cannot be built. Owner is not used.
uint32_t MessageBox(TView* Owner, const char* Format, const TFormatArgs* Args, uint16_t Flags);

// The choice box for a prepared Text and the Choices multi-string, built but not run. Mask
// bit i enables choice i; 0 disables the whole column.
TDialog* BuildChoiceMessageBox(const char* Text, const char* Choices, uint32_t Mask);
// Shows the text with the choices, *Choice chosen; OK stores the chosen index into *Choice,
// Cancel leaves it. Returns cmdOk or cmdCancel. Owner is not used.
uint32_t ChoiceMessageBox(TView* Owner, const char* Format, const TFormatArgs* Args, const char* Choices, uint32_t Mask,
                          uint32_t* Choice);
