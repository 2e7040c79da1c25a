/*
 * Makes each control on the heap with NewObject and passes it through Place to the dialog's
 * InsertControl, which takes it over or destroys it. The order of calls matters: shares are laid
 * out in insertion order, so a value input inserted after a choice group starts at record offset
 * 4. A failure gives nullptr here and leaves ControlMissing set in the dialog, so a caller can
 * build the whole dialog without checking each result.
 */
#include "ui/dialog_build.h"

#include "ui/button.h"
#include "ui/choice_group.h"
#include "ui/combo_box.h"
#include "ui/dialog.h"
#include "ui/hex_bytes_input.h"
#include "ui/scroll_bar.h"
#include "ui/static_text.h"
#include "ui/value_input.h"

namespace {

// A control without a dialog to go into is not kept.
template <typename T>
T* Place(TDialog* Dialog, T* Control) {
  // Nothing else would own the control, and there is no dialog to mark as incomplete.
  if (Dialog == nullptr) {
    delete Control;
    return nullptr;
  }
  // InsertControl returns the pointer it was given or nullptr, so the cast back to T holds.
  return static_cast<T*>(Dialog->InsertControl(Control));
}

}  // namespace

TButton* InsertButton(TDialog* Dialog, const TCellRect& Bounds, const char* Text, uint16_t Command, bool IsDefault) {
  return Place(Dialog, NewObject<TButton>(Bounds, Text, Command, uint8_t(IsDefault ? bfDefault : 0)));
}

TStaticText* InsertStaticText(TDialog* Dialog, const TCellRect& Bounds, const char* Text) {
  return Place(Dialog, NewObject<TStaticText>(Bounds, Text));
}

TChoiceGroup* InsertChoiceGroup(TDialog* Dialog, const TCellRect& Bounds, bool CheckBoxes, const char* Items) {
  return Place(Dialog, CheckBoxes ? NewObject<TChoiceGroup>(Bounds, cgCheckBoxes, Items, CheckBoxTemplate, CheckBoxMark)
                                  : NewObject<TChoiceGroup>(Bounds, cgRadioButtons, Items, RadioButtonTemplate,
                                                            RadioButtonMark));
}

TComboBox* InsertComboBox(TDialog* Dialog, const TCellRect& Bounds, const char* Items) {
  return Place(Dialog, NewObject<TComboBox>(Bounds, Items, false));
}

TScrollBar* InsertScrollBar(TDialog* Dialog, const TCellRect& Bounds, uint8_t BarOptions) {
  return Place(Dialog, NewObject<TScrollBar>(Bounds, uint16_t(BarOptions)));
}

TValueInput* InsertValueInput(TDialog* Dialog, const TCellRect& Bounds, uint8_t ValueSize, int32_t MaxLength,
                              const char* Format) {
  return Place(Dialog, NewObject<TValueInput>(Bounds, ValueSize, MaxLength, Format, true));
}

THexBytesInput* InsertHexBytesInput(TDialog* Dialog, const TCellRect& Bounds, int32_t MaxBytes) {
  return Place(Dialog, NewObject<THexBytesInput>(Bounds, MaxBytes));
}
