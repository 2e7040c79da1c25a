// The dialog scene: Enter runs a dialog with two choice groups, a 2-byte value input, a hex
// bytes input, two combo boxes (one opens below, one above with its height cut to half the
// screen), a list box and three buttons. The status row shows how it ended and the record.
#include "tests/ui_demo/demo_dialogs.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/containers.h"
#include "platform/input/keys.h"
#include "tests/ui_demo/demo_views.h"
#include "ui/button.h"
#include "ui/choice_group.h"
#include "ui/combo_box.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/hex_bytes_input.h"
#include "ui/list_box.h"
#include "ui/static_text.h"
#include "ui/value_input.h"

namespace {

constexpr uint16_t cmdTestButton = 0x1101;
constexpr int32_t PatternBytes = 8;

TCellRect Rect(int32_t AX, int32_t AY, int32_t BX, int32_t BY) { return {{AX, AY}, {BX, BY}}; }

// The dialog's record: the controls' shares in insertion order.
#pragma pack(push, 1)
struct TDemoRecord {
  uint32_t Attributes;   // check boxes
  uint32_t Units;        // radio buttons
  uint16_t Count;        // value input, 2 bytes
  int32_t PatternCount;  // hex bytes input: count, pointer
  uint8_t* Pattern;
  int32_t Colour;            // combo box
  TRecordCollection* Names;  // list box: collection, focused index
  int32_t NameIndex;
  int32_t ClusterSize;  // combo box
};
#pragma pack(pop)

uint8_t PatternBuffer[PatternBytes] = {0x55, 0xAA};
TDemoRecord Record = {5, 1, 512, 2, PatternBuffer, 0, nullptr, 0, 3};

const char* const AttributeItems = "&Read-only\0&Hidden\0S&ystem\0Archi&ve\0";
const char* const UnitItems = "&Sectors\0&Bytes\0&Kilobytes\0";
const char* const ColourItems = "Black\0Blue\0Green\0Cyan\0Red\0";
const char* const NameList[] = {"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS", "FROST",
                                "GREEN", "HAYES", "IRWIN", "JONES", "KELLY", "LEWIS"};

// "1 sector", "2 sectors" ... "30 sectors": more items than half the screen holds.
const char* ClusterItems() {
  static char Items[400];
  if (Items[0] == 0) {
    char* At = Items;
    for (int N = 1; N <= 30; ++N) At += std::snprintf(At, 16, "%d sector%s", N, N == 1 ? "" : "s") + 1;
    *At = 0;
  }
  return Items;
}

// The list box takes the collection of the record over, so every run gets a new one.
TRecordCollection* MakeNames() {
  auto* Names = NewObject<TOwnedRecordCollection>(16, 4, 16);
  if (Names == nullptr) return nullptr;
  for (const char* Name : NameList) {
    uint8_t Item[16] = {};
    Item[0] = uint8_t(std::strlen(Name));
    std::memcpy(Item + 1, Name, Item[0]);
    Names->InsertItemAt(Names->Records.Count, Item);
  }
  return Names;
}

// Counts the presses of its Test button in a static text.
class TDemoDialog : public TDialog {
 public:
  TStaticText* Presses = nullptr;
  int32_t Count = 0;
  char Text[40] = "Test not pressed";

  void HandleEvent(TEventRecord& Event) override {
    TDialog::HandleEvent(Event);
    if (Event.Kind != ekCommand || Event.Message.Command != cmdTestButton) return;
    ++Count;
    std::snprintf(Text, sizeof Text, "Test pressed %d time%s", int(Count), Count == 1 ? "" : "s");
    SetStaticText(Presses, Text);
    MarkHandled(Event);
  }
};

TDemoDialog* BuildDialog() {
  TDemoDialog* Dialog = NewObject<TDemoDialog>(Rect(0, 0, 72, 20), "Every control");
  if (Dialog == nullptr) return nullptr;
  InsertStaticText(Dialog, Rect(2, 1, 70, 2), "Tab and Shift+Tab move, Alt+letter presses, Enter is OK.");
  InsertStaticText(Dialog, Rect(2, 3, 26, 4), "Attributes:");
  InsertStaticText(Dialog, Rect(30, 3, 50, 4), "Units:");
  InsertChoiceGroup(Dialog, Rect(2, 4, 26, 8), true, AttributeItems);
  InsertChoiceGroup(Dialog, Rect(30, 4, 50, 7), false, UnitItems);
  InsertStaticText(Dialog, Rect(2, 9, 12, 10), "Count:");
  InsertValueInput(Dialog, Rect(14, 9, 22, 10), 2, 0, "%hu");
  InsertStaticText(Dialog, Rect(2, 10, 12, 11), "Pattern:");
  InsertHexBytesInput(Dialog, Rect(14, 10, 40, 11), PatternBytes);
  InsertStaticText(Dialog, Rect(2, 11, 12, 12), "Colour:");
  InsertComboBox(Dialog, Rect(14, 11, 30, 12), ColourItems);
  InsertStaticText(Dialog, Rect(52, 3, 70, 4), "Names:");
  Dialog->InsertControl(NewObject<TListBox>(Rect(52, 4, 70, 12), 0, hbVertical));
  InsertStaticText(Dialog, Rect(2, 13, 12, 14), "Cluster:");
  InsertComboBox(Dialog, Rect(14, 13, 30, 14), ClusterItems());
  Dialog->Presses = InsertStaticText(Dialog, Rect(2, 15, 40, 16), Dialog->Text);
  InsertButton(Dialog, Rect(20, 17, 32, 19), "&OK", uint16_t(cmdOk), true);
  InsertButton(Dialog, Rect(34, 17, 46, 19), "&Cancel", uint16_t(cmdCancel), false);
  InsertButton(Dialog, Rect(48, 17, 60, 19), "&Test", cmdTestButton, false);
  Dialog->FocusNext(false);
  return Dialog;
}

std::string RecordText() {
  char Text[160];
  std::string Pattern;
  for (int32_t I = 0; I < Record.PatternCount && I < PatternBytes; ++I) {
    char Pair[4];
    std::snprintf(Pair, sizeof Pair, "%02X", PatternBuffer[I]);
    Pattern += Pair;
  }
  std::snprintf(Text, sizeof Text, "attr %u units %u count %u pattern %s colour %d name %d cluster %d",
                unsigned(Record.Attributes), unsigned(Record.Units), unsigned(Record.Count), Pattern.c_str(),
                int(Record.Colour), int(Record.NameIndex), int(Record.ClusterSize));
  return Text;
}

bool DialogWindowKeys(TDemoWindow&, TKeyCode Key) {
  if (Key != kcEnter) return false;
  TDemoDialog* Dialog = BuildDialog();
  Record.Names = MakeNames();
  const uint32_t Result = RunDialog(Dialog, &Record);
  // The list box owned the names; they went with the dialog.
  DisposeView(Dialog);
  Record.Names = nullptr;
  ShowStatus(std::string(Result == cmdOk ? "OK: " : "Cancel: ") + RecordText());
  return true;
}

}  // namespace

bool BuildDialogScene(TView& Main) {
  TDemoWindow* Window = NewObject<TDemoWindow>(Rect(4, 3, 60, 10), "Dialogs");
  if (Window == nullptr) return false;
  Window->Lines = {"Enter runs the dialog with every control"};
  Window->Keys = DialogWindowKeys;
  if (Main.Insert(Window) == nullptr) {
    delete Window;
    return false;
  }
  return true;
}
