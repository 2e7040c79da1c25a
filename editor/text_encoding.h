// The text encoding of the sector view's text columns, chosen for the whole run: OEM-DOS (code
// page 866 itself, a nil page), CP-1251 or Unicode (UTF-16), and its pop-up menu.
#pragma once

#include <cstdint>

#include "platform/screen/screen_rect.h"

struct TCodePage;
struct TMenu;
class TView;

// Nil: OEM-DOS.
extern const TCodePage* CurrentEncoding;
// A character is 1 << CharShift bytes: 0 for the 8-bit pages, 1 for UTF-16.
extern uint8_t CharShift;
// The choosable encodings besides OEM-DOS; menu command c (2 and up) chooses entry c - 2.
constexpr int32_t EncodingListSize = 3;
extern const TCodePage* EncodingList[EncodingListSize];
extern int32_t EncodingCount;
// Built once by BuildEncodingMenu and never freed; nil when it could not be made.
extern TMenu* EncodingMenu;

// Commands of the encoding menu: OEM-DOS, then list entry i as i + 2.
enum TEncodingCommand : uint32_t {
  ecOemDos = 1,
};

// The menu's items: "OEM-DOS", then the name of each list entry. Done once at start-up; a
// second call keeps the menu it has.
void BuildEncodingMenu();
// The encoding's name ("OEM-DOS" for nil).
const char* EncodingName(const TCodePage* Page);
// Makes Page current (nil: OEM-DOS) and sets the character shift from its kind.
void SetTextEncoding(const TCodePage* Page);
// The pop-up at the owner's top-left corner with the current encoding checked and made the
// default. A choice makes that encoding current and queues cmdEncodingChanged; true then.
// Esc (or no menu) changes nothing.
bool ChooseTextEncoding(TView* Owner);
