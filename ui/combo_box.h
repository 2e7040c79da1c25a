// The combo box: shows the selected item of a multi-string and, while focused, opens its
// drop-down box on a press, Down or Enter. Its data share is the selected index (4 bytes).
#pragma once

#include <cstdint>

#include "platform/screen/screen_rect.h"
#include "ui/view.h"

class TDropDownWindow;

constexpr uint8_t ComboAttr = 0x8F;
constexpr uint8_t ComboFocusedAttr = 0x0F;
constexpr uint8_t ComboArrowChar = 0x19;

class TComboBox : public TView {
 public:
  const char* Items = nullptr;  // not owned
  int32_t Selected = 0;
  // The items come in pairs; only the first of each is shown, the second is the owner's.
  bool TwoColumns = false;

  bool Init(const TCellRect& Bounds, const char* ComboItems, bool Pairs);

  // A blank, the selected item and the down arrow in the last column.
  void Draw(TDrawRegion& Region) override;
  void HandleEvent(TEventRecord& Event) override;
  // A change of vsFocused repaints.
  void SetState(uint16_t Bits, bool Enable) override;
  int32_t DataSize() override;
  void GetData(void* Record) override;
  void SetData(const void* Record) override;

  // The text of the selected item; nullptr when there is none.
  virtual const char* GetSelectedItem();
  // The box for the combo box at Screen (screen coordinates); nullptr when it cannot be made.
  virtual TDropDownWindow* CreateDropDown(const TCellRect& Screen);

 private:
  void RunDropDown();
};
