// The text encoding of the sector view's text columns and its pop-up menu.
#include "editor/text_encoding.h"

#include "editor/editor_commands.h"
#include "platform/input/events.h"
#include "platform/text/codepage.h"
#include "ui/menu.h"
#include "ui/menu_run.h"

const TCodePage* CurrentEncoding = nullptr;
uint8_t CharShift = 0;
const TCodePage* EncodingList[EncodingListSize] = {&Win1251CodePage, &UnicodeCodePage, nullptr};
int32_t EncodingCount = 0;
TMenu* EncodingMenu = nullptr;

namespace {

const char OemDosName[] = "OEM-DOS";

// The menu command that stands for Page; 0 when the list does not hold it.
uint32_t EncodingCommand(const TCodePage* Page) {
  if (Page == nullptr) return ecOemDos;
  for (int32_t i = 0; i < EncodingCount && i < EncodingListSize; ++i) {
    if (EncodingList[i] == Page) return uint32_t(i) + 2;
  }
  return 0;
}

}  // namespace

void BuildEncodingMenu() {
  if (EncodingMenu != nullptr) return;
  EncodingCount = EncodingListSize;
  // The items are made from the last one forwards; a list entry without a page has no item.
  TMenuItem* Items = nullptr;
  for (int32_t i = EncodingListSize - 1; i >= 0; --i) {
    if (EncodingList[i] == nullptr) continue;
    Items = CreateMenuItem(EncodingList[i]->Name, nullptr, 0, uint32_t(i) + 2, 0, Items);
    if (Items == nullptr) return;
  }
  Items = CreateMenuItem(OemDosName, nullptr, 0, ecOemDos, 0, Items);
  if (Items == nullptr) return;
  EncodingMenu = CreateMenu(Items);
}

const char* EncodingName(const TCodePage* Page) { return Page != nullptr ? Page->Name : OemDosName; }

void SetTextEncoding(const TCodePage* Page) {
  CurrentEncoding = Page;
  CharShift = Page != nullptr ? Page->Kind : 0;
}

bool ChooseTextEncoding(TView* Owner) {
  if (EncodingMenu == nullptr) return false;
  const uint32_t Marked = EncodingCommand(CurrentEncoding);
  CheckMenuChoice(EncodingMenu, 0, 0, Marked);
  SetMenuDefaultCommand(EncodingMenu, Marked);
  const uint32_t Command = RunPopupMenu(Owner, {0, 0}, EncodingMenu);
  if (Command == 0) return false;
  if (Command == ecOemDos) {
    SetTextEncoding(nullptr);
  } else {
    const int32_t Entry = int32_t(Command) - 2;
    if (Entry < 0 || Entry >= EncodingCount || Entry >= EncodingListSize || EncodingList[Entry] == nullptr) {
      return false;
    }
    SetTextEncoding(EncodingList[Entry]);
  }
  PostEvent(ekCommand, cmdEncodingChanged, 0);
  return true;
}
