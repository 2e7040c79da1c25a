// A group of check boxes or radio buttons, one item a row. Check boxes keep a bit set (bit i:
// item i checked), radio buttons the index of the chosen item. Items can be disabled one by
// one through the enable mask (a bit a row, so at most 32 items can be chosen); a mask of 0
// disables the whole group.
#pragma once

#include <cstdint>

#include "platform/screen/screen_rect.h"
#include "ui/view.h"

// Kind.
constexpr uint8_t cgRadioButtons = 0;
constexpr uint8_t cgCheckBoxes = 1;

// Templates and marks.
constexpr const char* CheckBoxTemplate = "[ ] ";
constexpr uint8_t CheckBoxMark = 0xFB;
constexpr const char* RadioButtonTemplate = "( ) ";
constexpr uint8_t RadioButtonMark = 0x07;

// Colours (attribute and hot attribute).
constexpr uint32_t ChoiceColour = 0x00740070;
constexpr uint32_t ChoiceDisabledColour = 0x00780078;

// The items' text starts after the full template.
constexpr int32_t ChoiceTemplateWidth = 4;

// Bits for the first Rows rows; every bit from 32 rows on.
uint32_t ChoiceRowsMask(int32_t Rows);

class TChoiceGroup : public TView {
 public:
  uint8_t Kind = cgRadioButtons;
  uint32_t EnableMask = 0;      // bit i: item i can be chosen
  int32_t Focused = 0;          // focused item (row), -1 none
  const char* Items = nullptr;  // multi-string with &-letters; not owned
  uint32_t Value = 0;
  const char* Template = nullptr;
  uint8_t Mark = 0;  // put into the template's second character when marked

  bool Init(const TCellRect& Bounds, uint8_t GroupKind, const char* GroupItems, const char* GroupTemplate,
            uint8_t GroupMark);

  void Draw(TDrawRegion& Region) override;
  void HandleEvent(TEventRecord& Event) override;
  // A change of vsFocused repaints when an item is focused.
  void SetState(uint16_t Bits, bool Enable) override;
  int32_t DataSize() override;
  void GetData(void* Record) override;
  // Loads Value; a radio group focuses the chosen item.
  void SetData(const void* Record) override;

  virtual bool IsMarked(int32_t Index);
  // Focuses Index; a mouse release, or a key in a radio group, also presses it.
  virtual void FocusItem(const TEventRecord& Event, int32_t Index);
  // An enabled item: check boxes toggle it, radio buttons choose it; cmdChoiceChanged is
  // queued even when the chosen radio button is chosen again.
  virtual void Press(int32_t Index);

  // Stores a different mask, disables the group for 0 and enables it otherwise; repaints.
  void SetEnableMask(uint32_t Mask);
  bool ItemEnabled(int32_t Index) const;
  int32_t ItemCount() const;

 private:
  int32_t Rows();
  // Up (Step -1) or Down (+1) to the next enabled item, wrapping; false when none but the
  // focused one.
  bool StepFocus(const TEventRecord& Event, int32_t Step);
  int32_t RowAt(const TEventRecord& Event);
};
