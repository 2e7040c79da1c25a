// The "Open FAT volume" dialog and its problem boxes: the program's answers to the checks.
#include <cstring>

#include "app/dialogs/fat_params.h"
#include "app/dialogs/params_question.h"
#include "disk/disk.h"
#include "platform/base_object.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "ui/button.h"
#include "ui/choice_group.h"
#include "ui/combo_box.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/message_box.h"
#include "ui/value_input.h"
#include "ui/view_commands.h"

namespace {

constexpr int MsgTitle = 224;
constexpr int MsgOk = 226;
constexpr int MsgCancel = 227;
constexpr int MsgContinueAnyway = 236;
constexpr int MsgDetectChoices = 237;
constexpr int MsgFileSystem = 255;
constexpr int MsgFatUsing = 256;
constexpr int MsgFatChoices = 257;
constexpr int MsgCheck = 258;
constexpr int MsgSearchAll = 259;
constexpr int MsgAllFolders = 260;

// One label per row, in the order of the value inputs beside them: first the five 16-bit fields,
// then the four 32-bit ones. LoadRecord and StoreRecord use the same order.
constexpr const char* FieldLabels =
    "Bytes per Sector:\rSectors per Clus:\rReserved Sectors:\rNumber of FATs:\rRoot Dir Entries:\r"
    "Total Sectors:\rSectors per FAT:\rRoot Clus(FAT32):\rStart Sector:";
// The literal's own final zero supplies the empty string that ends the list.
constexpr const char FatTypes[] = "FAT12\0FAT16\0FAT32\0";

// The dialog's record, in the controls' order: type, five 16-bit and four 32-bit fields, the
// copy option and the two check boxes.
constexpr int32_t RecordType = 0;
constexpr int32_t RecordWords = 4;
// The offsets come to 4 for the words, 14 for the longs, 30, 34 and 38 for the last three fields
// and 42 bytes in all. The longs are therefore not aligned to four bytes.
constexpr int32_t RecordLongs = RecordWords + 5 * 2;
constexpr int32_t RecordOption = RecordLongs + 4 * 4;
constexpr int32_t RecordCheck = RecordOption + 4;
constexpr int32_t RecordSearch = RecordCheck + 4;
constexpr int32_t RecordBytes = RecordSearch + 4;

// Copying bytes instead of casting the pointer allows values at unaligned offsets such as 14.
template <typename T>
void Put(uint8_t* Record, int32_t At, T Value) {
  std::memcpy(Record + At, &Value, sizeof Value);
}

template <typename T>
T Take(const uint8_t* Record, int32_t At) {
  T Value;
  std::memcpy(&Value, Record + At, sizeof Value);
  return Value;
}

// Fills all 42 bytes of R, so the record needs no clearing beforehand.
void LoadRecord(const TFatGeometry& G, uint8_t* R) {
  Put<int32_t>(R, RecordType, G.FatType);
  const uint16_t Words[5] = {G.BytesPerSector, G.SectorsPerCluster, G.ReservedSectors, G.FatCount, G.RootEntries};
  const uint32_t Longs[4] = {G.TotalSectors, G.SectorsPerFat, G.RootCluster, G.StartSector};
  std::memcpy(R + RecordWords, Words, sizeof Words);
  std::memcpy(R + RecordLongs, Longs, sizeof Longs);
  Put<int32_t>(R, RecordOption, G.FatCopyOption);
  Put<uint32_t>(R, RecordCheck, G.CheckFatSectors != 0 ? 1 : 0);
  Put<uint32_t>(R, RecordSearch, G.SearchAllFolders != 0 ? 1 : 0);
}

// The reverse of LoadRecord. Fields of G without a control, such as Primary and Backup, keep their
// values; ConfirmFatParams clears those two if the geometry was changed.
void StoreRecord(const uint8_t* R, TFatGeometry& G) {
  const int32_t Type = Take<int32_t>(R, RecordType);
  // The list index is compared directly with the type constants, so FatTypes must follow their
  // order. Any other value, including no selection, becomes FAT32.
  G.FatType = Type == ftFat12 ? ftFat12 : Type == ftFat16 ? ftFat16 : ftFat32;
  uint16_t Words[5];
  uint32_t Longs[4];
  std::memcpy(Words, R + RecordWords, sizeof Words);
  std::memcpy(Longs, R + RecordLongs, sizeof Longs);
  G.BytesPerSector = Words[0];
  G.SectorsPerCluster = Words[1];
  G.ReservedSectors = Words[2];
  G.FatCount = Words[3];
  G.RootEntries = Words[4];
  G.TotalSectors = Longs[0];
  G.SectorsPerFat = Longs[1];
  G.RootCluster = Longs[2];
  G.StartSector = Longs[3];
  G.FatCopyOption = Take<int32_t>(R, RecordOption);
  G.CheckFatSectors = int32_t(Take<uint32_t>(R, RecordCheck) & 1);
  G.SearchAllFolders = int32_t(Take<uint32_t>(R, RecordSearch) & 1);
}

// "detect" is no choice for FAT12, whose copies are not tested.
uint32_t CopyOptionsMask(int32_t FatType) { return FatType == ftFat12 ? 7 : 0x0F; }

// The input dialog for a TFatGeometry record. It ties two controls together: the file system type
// decides which FAT copy options can be chosen, both when a record is loaded and when the user
// changes the type.
class TFatParamsDialog : public TDialog {
 public:
  TComboBox* Type = nullptr;
  TChoiceGroup* Copies = nullptr;

  // The data controls must be inserted in the order of the record's fields, since the record is
  // exchanged with them in that order. Moving one means moving its offset too.
  bool Init() {
    if (!TDialog::Init(TCellRect{{0, 0}, {56, 16}}, Msg(MsgTitle))) return false;
    constexpr int32_t X = 3, Y = 2;
    InsertStaticText(this, TCellRect{{X, Y}, {X + 18, Y + 1}}, Msg(MsgFileSystem));
    InsertStaticText(this, TCellRect{{X, Y + 2}, {X + 18, Y + 11}}, FieldLabels);
    Type = InsertComboBox(this, TCellRect{{X + 18, Y}, {X + 29, Y + 1}}, FatTypes);
    for (int32_t I = 0; I < 9; I++) {
      // Rows 0 to 4 take 2 bytes each and rows 5 to 8 take 4, matching RecordWords and
      // RecordLongs. Row 5, "Total Sectors", is the first long one.
      const bool Word = I < 5;
      InsertValueInput(this, TCellRect{{X + 18, Y + 2 + I}, {X + 29, Y + 3 + I}}, Word ? 2 : 4, 0,
                       Word ? "%hu" : "%lu");
    }
    constexpr int32_t R = X + 31, Right = 55;
    InsertStaticText(this, TCellRect{{R, Y}, {Right, Y + 1}}, Msg(MsgFatUsing));
    Copies = InsertChoiceGroup(this, TCellRect{{R, Y + 1}, {Right, Y + 5}}, false, Msg(MsgFatChoices));
    InsertChoiceGroup(this, TCellRect{{R, Y + 5}, {Right, Y + 6}}, true, Msg(MsgCheck));
    InsertChoiceGroup(this, TCellRect{{R, Y + 7}, {Right, Y + 8}}, true, Msg(MsgSearchAll));
    InsertStaticText(this, TCellRect{{R, Y + 8}, {Right, Y + 9}}, Msg(MsgAllFolders));
    InsertButton(this, TCellRect{{14, 13}, {25, 15}}, Msg(MsgCancel), uint16_t(cmdCancel), false);
    InsertButton(this, TCellRect{{30, 13}, {41, 15}}, Msg(MsgOk), uint16_t(cmdOk), true);
    FocusNext(false);
    return true;
  }

  void SetDataRecord(void* Record) override {
    TDialog::SetDataRecord(Record);
    // The mask is set after the base call because it depends on the type just loaded.
    // ControlMissing is tested before either control pointer is used.
    if (Record != nullptr && !ControlMissing) Copies->SetEnableMask(CopyOptionsMask(Type->Selected));
  }

  void HandleEvent(TEventRecord& Event) override {
    TDialog::HandleEvent(Event);
    if (Event.Kind != ekCommand || Event.Message.Command != cmdChoiceChanged) return;
    if (Event.Message.Info == uintptr_t(Type)) {
      // FAT12 gets mask 7, which lacks bit 3 and so the option fcDetectFat; the other types get
      // all four bits. Should FAT12 still come back with fcDetectFat, CheckPass replaces it by
      // fcFirstFat.
      Copies->SetEnableMask(CopyOptionsMask(Type->Selected));
      Copies->Redraw();
      MarkHandled(Event);
    } else if (Event.Message.Info == uintptr_t(Copies)) {
      // A change of the copy option affects no other control, so the event is only marked as
      // handled.
      MarkHandled(Event);
    }
  }
};

}  // namespace

TScreenFatParamsUi::~TScreenFatParamsUi() {
  if (Dialog != nullptr) DisposeView(Dialog);
}

bool TScreenFatParamsUi::Init() {
  // A second call keeps the dialog already made.
  if (Dialog == nullptr) Dialog = NewObject<TFatParamsDialog>();
  return Dialog != nullptr;
}

bool TScreenFatParamsUi::EditValues(TFatGeometry& G) {
  uint8_t Record[RecordBytes];
  LoadRecord(G, Record);
  // The dialog is run without being disposed of, because CheckFatParams calls this again after
  // each pass that sends the user back, with the repaired values in G. Any end other than Ok
  // leaves G untouched.
  if (Dialog == nullptr || RunDialog(Dialog, Record) != cmdOk) return false;
  StoreRecord(Record, G);
  return true;
}

void TScreenFatParamsUi::Report(int Message, const TFormatArgs* Args) {
  MessageBox(nullptr, Msg(Message), Args, mbError);
}

int32_t TScreenFatParamsUi::AskProblem(int Message, bool CanContinue, int ChoicesMessage, bool OfferDetection) {
  return AskFatParamsProblem(Msg(Message), CanContinue, ChoicesMessage, OfferDetection);
}

void TScreenFatParamsUi::TestCopies(TDisk& Disk, uint32_t First, uint32_t PerFat, uint32_t Count, bool IsFat32,
                                    int32_t Highest, int32_t& Option, int32_t& Check) {
  // The owner can be null since TestFatCopies does not use it.
  TestFatCopies(nullptr, Disk, First, PerFat, Count, IsFat32, Highest, Option, Check);
}

int32_t AskFatParamsProblem(const char* Text, bool CanContinue, int ChoicesMessage, bool OfferDetection) {
  return AskParamsQuestion(Text, CanContinue, ChoicesMessage != 0 ? Msg(ChoicesMessage) : nullptr, OfferDetection,
                           Msg(MsgContinueAnyway), Msg(MsgDetectChoices));
}

TFatFs* EditFatParams(TDisk& Disk, const TFatGeometry& Geometry, bool& OfferDetection) {
  TScreenFatParamsUi Ui;
  if (!Ui.Init()) {
    // A null result with OfferDetection still set would mean that the user chose automatic
    // detection, so it is cleared when there was no dialog to ask with.
    OfferDetection = false;
    return nullptr;
  }
  return ConfirmFatParams(Disk, Geometry, OfferDetection, Ui);
}
