// The Select drive dialog: an interface, a device found on it and, in the parameter area, the
// access method, the device options, the geometry and the partition search.
#include "app/dialogs/select_drive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/config.h"
#include "app/screen_reports.h"
#include "disk/disk.h"
#include "disk/size_text.h"
#include "platform/base_object.h"
#include "platform/dos/dos_call.h"
#include "platform/screen/screen.h"
#include "platform/text/format.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "platform/text/numtext.h"
#include "ui/button.h"
#include "ui/choice_group.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/dispatch.h"
#include "ui/list_view.h"
#include "ui/message_box.h"
#include "ui/static_text.h"
#include "ui/status_line.h"
#include "ui/value_input.h"
#include "ui/view_commands.h"

// The row accepted last, kept between dialogs; -1 leaves the choice to the default that the
// enumeration reports.
int32_t LastDriveRow = -1;
// Follows the Parameters check box at once, so the next dialog opens in the same form even after a
// Cancel.
uint8_t ShowDriveParameters = 0;

namespace {

constexpr int kMsgAtaWarning = 4, kMsgWindowsAta = 5, kMsgWindowsDos = 6, kMsgTitle = 8, kMsgCapacity = 9,
              kMsgInterfaces = 10, kMsgParameters = 12, kMsgAtaAccess = 13, kMsgOptions = 16, kMsgModify = 17,
              kMsgFindPartitions = 18, kMsgOk = 226, kMsgCancel = 227;

// The order of these lines is also that of Inputs, ReportedTexts and the arrays in
// UpdateDeviceTexts: 0 and 3 are the wide values, cylinders and total sectors.
constexpr const char* kGeometryLabels =
    "Cylinders Number: \rHeaders Number:   \rSectors per Track:\rSize in Sectors:  \rBytes per Sector: ";

// The access, option and geometry controls start at row 12, so the lower height cuts them off
// without removing them.
constexpr int16_t kHiddenHeight = 12, kShownHeight = 22;

// Borrows the dialog's array of device numbers. A number gets its name only together with
// Interface, so the two have to change together, as FillDeviceList sees to.
class TDriveListBox : public TListView {
 public:
  const int32_t* Devices = nullptr;
  int32_t Interface = diBios;

  bool Init(const TCellRect& Bounds, const int32_t* DeviceNumbers) {
    if (!InitSingleColumn(Bounds, sbVertical)) return false;
    Devices = DeviceNumbers;
    return true;
  }
  // A double click on a device ends the dialog as OK.
  bool ItemDoubleClick(bool Flag) override {
    if (Flag) QueueMessage(Owner, ekCommand, cmdOk, uintptr_t(this));
    return Flag;
  }
  void GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t&) override {
    char Name[kDeviceNameSize];
    DiskDeviceName(Interface, Devices[Index], Name);
    // A negative MaxLength counts as 0. The terminator may land at Text[MaxLength], so the buffer
    // needs one byte more than MaxLength.
    const size_t Length = std::min(std::strlen(Name), size_t(std::max(MaxLength, 0)));
    std::memcpy(Text, Name, Length);
    Text[Length] = 0;
  }
};

// Centred in the 26 columns right of the device list.
TCellRect RightColumn(const char* FirstItem, int16_t Top, int16_t Bottom, int32_t Extra) {
  int32_t Widest = 0, Lines = 0;
  MeasureText(FirstItem, mtSkipHotMarks, 60, Widest, Lines);
  const int16_t Width = int16_t(Widest + Extra);
  // With a widest line of 12 and 4 extra columns the width is 16, the right edge 50 - 5 = 45 and
  // the left one 29, five columns free on either side.
  const int16_t Right = int16_t(50 - (26 - Width) / 2);
  return TCellRect{{int16_t(Right - Width), Top}, {Right, Bottom}};
}

// Spec is the state the controls share: DescribeFocusedDevice and AccessChanged fill it,
// UpdateDeviceTexts shows it, and StoreChoices writes the edited values back when the dialog is
// accepted. A change of interface starts the chain again through FillDeviceList.
class TSelectDriveDialog : public TDialog {
 public:
  // Device numbers by list row; a row is only an index into this array and holds for the interface
  // last enumerated.
  int32_t Devices[256] = {};
  TDeviceSpec Spec = {};
  TDriveListBox* DeviceList = nullptr;
  TStaticText* CapacityText = nullptr;
  bool ParametersShown = false;
  TChoiceGroup* InterfaceGroup = nullptr;
  TChoiceGroup* ParametersCheck = nullptr;
  TChoiceGroup* AccessGroup = nullptr;
  TChoiceGroup* OptionsGroup = nullptr;
  TChoiceGroup* FindPartitionsCheck = nullptr;
  char CapacityBuffer[98] = {};
  TValueInput* Inputs[5] = {};  // cylinders, heads, sectors, size, sector size
  TStaticText* ReportedTexts[5] = {};
  char ReportedBuffers[5][32] = {};

  bool Init() {
    if (!TDialog::Init(TCellRect{{0, 0}, {50, kHiddenHeight}}, Msg(kMsgTitle))) return false;
    EventMask |= ekCommand | ekNotify;
    DeviceList = NewObject<TDriveListBox>(TCellRect{{3, 2}, {24, 10}}, static_cast<const int32_t*>(Devices));
    // The list cannot be selected until FillDeviceList sets the flag again, after the devices have
    // been enumerated.
    if (DeviceList != nullptr) DeviceList->Options &= uint16_t(~soSelectable);
    InsertControl(DeviceList);
    InterfaceGroup = InsertChoiceGroup(this, RightColumn(Msg(kMsgInterfaces), 2, 5, 4), false, Msg(kMsgInterfaces));
    CapacityText = InsertStaticText(this, TCellRect{{3, 10}, {29, 12}}, CapacityBuffer);
    InsertButton(this, TCellRect{{31, 6}, {44, 8}}, Msg(kMsgOk), uint16_t(cmdOk), true);
    InsertButton(this, TCellRect{{31, 8}, {44, 10}}, Msg(kMsgCancel), uint16_t(cmdCancel), false);
    ParametersCheck = InsertChoiceGroup(this, RightColumn(Msg(kMsgParameters), 10, 11, 4), true, Msg(kMsgParameters));
    // Uses the same interface that SetDataRecord selects later, so that the method names match the
    // group before any change.
    AccessGroup = InsertChoiceGroup(this, TCellRect{{3, 12}, {24, 15}}, false, AccessItems(cfgStartupKind));
    OptionsGroup = InsertChoiceGroup(this, TCellRect{{26, 12}, {51, 14}}, true, Msg(kMsgOptions));
    InsertStaticText(this, TCellRect{{34, 14}, {46, 15}}, Msg(kMsgModify));
    InsertStaticText(this, TCellRect{{3, 15}, {21, 20}}, kGeometryLabels);
    for (int16_t I = 0; I < 5; ++I)
      ReportedTexts[I] =
          InsertStaticText(this, TCellRect{{22, int16_t(15 + I)}, {32, int16_t(16 + I)}}, ReportedBuffers[I]);
    // Size is the number of bytes a field exchanges through its data pointer. UpdateDeviceTexts
    // and StoreChoices have to pass a variable of that width: 32 bits for cylinders and total, 16
    // for the others.
    const struct {
      uint8_t Size;
      int32_t Length;
      const char* Format;
    } kInputs[5] = {{4, 10, "%lu"}, {2, 3, "%hu"}, {2, 2, "%hu"}, {4, 10, "%lu"}, {2, 4, "%hu"}};
    for (int16_t I = 0; I < 5; ++I)
      Inputs[I] = InsertValueInput(this, TCellRect{{34, int16_t(15 + I)}, {46, int16_t(16 + I)}}, kInputs[I].Size,
                                   kInputs[I].Length, kInputs[I].Format);
    FindPartitionsCheck = InsertChoiceGroup(this, TCellRect{{3, 20}, {39, 21}}, true, Msg(kMsgFindPartitions));
    return !ControlMissing;
  }

  static const char* AccessItems(int32_t Interface) {
    return Msg(Interface == diBios ? kMsgAtaAccess + 1 : Interface == diDos ? kMsgAtaAccess + 2 : kMsgAtaAccess);
  }

  int32_t Focused() const { return DeviceList != nullptr ? DeviceList->Focused : -1; }

  // The state comes from globals, which is why callers pass a null record. The interface is set
  // before the list is filled, because FillDeviceList reads it, and the parameter area comes last,
  // because its controls are enabled by the masks in Spec.
  void SetDataRecord(void* Record) override {
    TDialog::SetDataRecord(Record);
    InterfaceGroup->SetValue(uint32_t(cfgStartupKind));
    FillDeviceList(LastDriveRow);
    if (DeviceList->ItemCount > 0) DeviceList->Select();
    SetParametersShown(ShowDriveParameters != 0);
  }

  // Row is the row to focus, or -1 for the enumeration's default. Spec is cleared first, so an
  // empty list shows zeros instead of the previous device.
  void FillDeviceList(int32_t Row) {
    Spec = {};
    const int32_t Kind = int32_t(InterfaceGroup->Value);
    // The list is emptied before its interface changes; otherwise a redraw could name the old
    // device numbers under the new interface.
    DeviceList->SetRange(0);
    DeviceList->Interface = Kind;
    int32_t Count = 0, Default = -1;
    bool Enumerate = true;
    // Under Windows the ATA and DOS interfaces are enumerated only after a Yes. A refusal leaves
    // Count at 0 and goes on as if no device had been found.
    if (GetWindowsVersion() != 0 && Kind == diAta)
      Enumerate = MessageBox(this, Msg(kMsgWindowsAta), nullptr, mbYesNo | mbError) == cmdYes;
    else if (GetWindowsVersion() != 0 && Kind == diDos)
      Enumerate = MessageBox(this, Msg(kMsgWindowsDos), nullptr, mbYesNo | mbError | mbDefaultNo) == cmdYes;
    if (Enumerate) Count = EnumDevices(Kind, cfgExclude, ConfiguredDiskSettings(), ScreenReports(), Devices, Default);
    DeviceList->Options |= soSelectable;
    DeviceList->SetRange(Count);
    // A remembered row that no longer exists gives -1 and then row 0: row 5 with three devices
    // focuses the first one. The default is used only when no row was asked for.
    int32_t Position = Row != -1 && Row < Count ? Row : Row == -1 ? Default : -1;
    if (Count == 0) {
      DeviceList->FocusItem(-1, false);
    } else {
      if (Position == -1) Position = 0;
      DeviceList->FocusItem(Position, true);
    }
    DeviceList->Redraw();
    if (Focused() >= 0) {
      DescribeFocusedDevice();
    } else {
      // Without a device there is no access method to choose, so the group is reset here;
      // DescribeFocusedDevice, which sets it otherwise, is not called.
      AccessGroup->SetValue(0);
      AccessGroup->SetEnableMask(0);
      UpdateDeviceTexts();
    }
  }

  // Describes the device with no access method asked for (-1) and sets the groups to what comes
  // back. AccessChanged is the counterpart that passes the user's choice.
  void DescribeFocusedDevice() {
    if (Focused() < 0) return UpdateDeviceTexts();
    if (!DescribeDevice(Spec, DeviceList->Interface, -1, Devices[Focused()], -1, ConfiguredDiskSettings())) Spec = {};
    OptionsGroup->SetValue(Spec.CheckBoxValues);
    OptionsGroup->SetEnableMask(Spec.CheckBoxMask);
    OptionsGroup->SetState(vsDisabled, !(ParametersShown && Spec.CheckBoxMask != 0));
    AccessGroup->SetEnableMask(Spec.AccessMask);
    // One possible method leaves nothing to choose, so at least two bits are needed: a mask of 5
    // enables the group, a mask of 4 does not.
    AccessGroup->SetState(vsDisabled, !(ParametersShown && CountBits32(Spec.AccessMask) > 1));
    const TDriveIdentity& Id = Spec.Identity;
    const TEddGeometry& G = Id.Geometry;
    uint32_t Item = 0;
    // Item is the line of the access group that stands for the method, so each branch has to
    // follow the order of the lines AccessItems supplies for that interface.
    switch (InterfaceGroup->Value) {
      case diAta:
        Item = Spec.Method == amAta28 ? 0 : Spec.Method == amAta48 ? 1 : 2;
        SetDiskGeometry(Spec.Method == amAta48 ? uint32_t(G.TotalSectors) : Id.Total28, G.Cylinders, G.Heads,
                        G.SectorsPerTrack, G.BytesPerSector, Spec.Geometry, false);
        break;
      case diBios:
        Item = Spec.Method == amBiosChs ? 0 : 1;
        // The CHS values come without a total and a sector size, so both are passed as 0.
        if (Spec.Method == amBiosChs)
          SetDiskGeometry(0, Spec.BiosChs.Cylinders, Spec.BiosChs.Heads, Spec.BiosChs.SectorsPerTrack, 0, Spec.Geometry,
                          false);
        else
          SetDiskGeometry(CutTotal(G.TotalSectors), G.Cylinders, G.Heads, G.SectorsPerTrack, G.BytesPerSector,
                          Spec.Geometry, false);
        break;
      default:
        Item = Spec.Method == amDosAbs ? 0 : Spec.Method == amWin9xFat32 ? 1 : 2;
        if (Spec.Method == amDosAbs)
          SetDiskGeometry(Spec.DosParams.TotalSectors, 0, Spec.DosParams.Heads, Spec.DosParams.SectorsPerTrack,
                          Spec.DosParams.BytesPerSector, Spec.Geometry, true);
        else
          SetDiskGeometry(uint32_t(G.TotalSectors), G.Cylinders, G.Heads, G.SectorsPerTrack, G.BytesPerSector,
                          Spec.Geometry, true);
        break;
    }
    AccessGroup->SetValue(Item);
    UpdateDeviceTexts();
  }

  // A total past the 32-bit sector numbers is cut to them, not wrapped; ValidateGeometry asks.
  static uint32_t CutTotal(uint64_t Total) { return Total > 0x7FFFFFFFu ? 0x7FFFFFFFu : uint32_t(Total); }

  // Fills the reported column and the editable one from Spec. With no device focused it writes
  // zeros and leaves early, so the status line and the option group are not touched.
  void UpdateDeviceTexts() {
    const uint64_t Reported[5] = {Spec.ReportedCylinders, Spec.ReportedHeads, Spec.ReportedSectorsPerTrack,
                                  Spec.ReportedTotalSectors, Spec.ReportedBytesPerSector};
    for (int I = 0; I < 5; ++I) {
      TFormatArgs Args;
      // Cylinders and total sectors are formatted as 64-bit numbers, the others as 32-bit ones;
      // the argument added has to match the format chosen below.
      if (I == 0 || I == 3) Args.AddQWord(Reported[I]);
      else Args.AddLong(uint32_t(Reported[I]));
      FormatText(ReportedBuffers[I], I == 0 || I == 3 ? "%Iu" : "%lu", Args, 31);
      SetStaticText(ReportedTexts[I], ReportedBuffers[I]);
    }
    char SizeText[16];
    if (Focused() < 0) {
      const uint32_t Zero = 0;
      for (TValueInput* Input : Inputs) {
        // One 32-bit zero serves both field widths, as a two-byte field reads only half of it.
        Input->SetData(&Zero);
        Input->Redraw();
      }
      std::strcpy(CapacityBuffer, Msg(kMsgCapacity));
      FormatSize(SizeText, 0, 512, 9);
      std::strcat(CapacityBuffer, SizeText);
      SetStaticText(CapacityText, CapacityBuffer);
      FindPartitionsCheck->SetValue(0);
      return;
    }
    const TDiskGeometry& G = Spec.Geometry;
    const uint32_t Values[5] = {G.Cylinders, G.Heads, G.SectorsPerTrack, G.TotalSectors, G.BytesPerSector};
    for (int I = 0; I < 5; ++I) {
      const uint16_t Short = uint16_t(Values[I]);
      // The pointer has to suit the field's size: the four-byte fields get the value itself, the
      // two-byte ones its 16-bit copy.
      Inputs[I]->SetData(I == 0 || I == 3 ? static_cast<const void*>(&Values[I]) : &Short);
      Inputs[I]->Redraw();
    }
    if (Spec.Method == amAtapi) {
      CapacityBuffer[0] = ' ';
      // The name takes the place of the capacity. Ending it at index 94 of the 98 bytes leaves
      // room for the two characters appended below and the terminator.
      std::strncpy(CapacityBuffer + 1, Spec.Identity.MediaName, sizeof CapacityBuffer - 4);
      CapacityBuffer[sizeof CapacityBuffer - 4] = 0;
    } else {
      std::strcpy(CapacityBuffer, Msg(kMsgCapacity));
      FormatSize(SizeText, G.TotalSectors, G.BytesPerSector, 9);
      std::strcat(CapacityBuffer, SizeText);
    }
    std::strcat(CapacityBuffer, "\r ");
    if (InterfaceGroup->Value == diAta) {
      char Status[70];
      // The precisions limit the text to 39 + 1 + 19 + 7 = 66 characters, which fits the 70 bytes
      // with its terminator.
      std::snprintf(Status, sizeof Status, "%.39s %.19s%.7s", Spec.Identity.Model, Spec.Identity.Serial,
                    Spec.Identity.Firmware);
      ShowStatusMessage(Status);
    } else {
      ShowStatusMessage(nullptr);
    }
    SetStaticText(CapacityText, CapacityBuffer);
    OptionsGroup->SetValue(Spec.CheckBoxValues);
    OptionsGroup->Redraw();
    FindPartitionsCheck->SetValue(Spec.FindPartitions != 0 ? 1 : 0);
  }

  // Brings the check box, the enabled states, the height and the remembered setting into line. It
  // serves both the start and a click on the box, and relies on the masks in Spec being those of
  // the focused device.
  void SetParametersShown(bool Show) {
    ParametersShown = Show;
    ShowDriveParameters = Show ? 1 : 0;
    ParametersCheck->SetValue(Show ? 1 : 0);
    AccessGroup->SetState(vsDisabled, !(Show && CountBits32(Spec.AccessMask) > 1));
    OptionsGroup->SetState(vsDisabled, !(Show && Spec.CheckBoxMask != 0));
    for (TValueInput* Input : Inputs) Input->SetEnabled(Show);
    EnableControlQuiet(FindPartitionsCheck, Show);
    TCellRect Bounds = GetBounds();
    Bounds.B.Y = int16_t(Bounds.A.Y + (Show ? kShownHeight : kHiddenHeight));
    // The dialog leaves its owner while its height changes between 12 and 22 rows and is then
    // inserted again, so the owner does not hold it in mid-change. Without an owner the bounds are
    // simply set.
    if (TView* Parent = Owner) {
      Parent->Delete(this);
      SetBoundsAndRealign(Bounds);
      Parent->Insert(this);
    } else {
      SetBounds(Bounds);
    }
  }

  void InterfaceChanged() {
    // The new lines go in before the list is filled, because filling it describes a device and
    // sets the value and mask that belong to these lines.
    AccessGroup->Items = AccessItems(int32_t(InterfaceGroup->Value));
    AccessGroup->Redraw();
    // The old row means nothing on another interface, so -1 asks for the default.
    FillDeviceList(-1);
  }

  // Describes the same device again by the method chosen. The access group keeps its value and
  // mask, and the texts are renewed only when the description succeeds.
  void AccessChanged() {
    if (Focused() < 0) return;
    if (DescribeDevice(Spec, int32_t(InterfaceGroup->Value), int32_t(AccessGroup->Value), Devices[Focused()], -1,
                       ConfiguredDiskSettings()))
      UpdateDeviceTexts();
  }

  void HandleEvent(TEventRecord& Event) override {
    TDialog::HandleEvent(Event);
    if (Event.Kind != ekCommand) return;
    // Info holds the address of the sending control. Commands from a sender not known here return
    // without being marked as handled.
    const uintptr_t From = Event.Message.Info;
    switch (Event.Message.Command) {
      case cmdListFocusChanged:
        if (From != uintptr_t(DeviceList)) return;
        // A focus of -1, as when the list is empty, is passed over; FillDeviceList shows that
        // state itself.
        if (Focused() >= 0) DescribeFocusedDevice();
        break;
      case cmdChoiceChanged:
        if (From == uintptr_t(InterfaceGroup)) {
          InterfaceChanged();
        } else if (From == uintptr_t(OptionsGroup)) {
          const uint32_t Value = OptionsGroup->Value;
          // The comparison needs the old option bits, so it comes before they are replaced. Only a
          // change of the raw bit alters the sector size; other options leave the geometry as it
          // is.
          const bool RawChanged = ((Value ^ Spec.CheckBoxValues) & doRawCd) != 0;
          // Has to be stored before UpdateDeviceTexts, which sets the option group from Spec and
          // would otherwise undo the click.
          Spec.CheckBoxValues = uint16_t(Value);
          if (RawChanged) {
            Spec.Geometry.BytesPerSector = (Value & doRawCd) != 0 ? 2352 : 2048;
            Spec.ReportedBytesPerSector = Spec.Geometry.BytesPerSector;
            UpdateDeviceTexts();
          }
        } else if (From == uintptr_t(AccessGroup)) {
          AccessChanged();
        } else if (From == uintptr_t(ParametersCheck)) {
          SetParametersShown(ParametersCheck->Value == 1);
        } else {
          return;
        }
        break;
      case cmdInputChanged:
        // A new heads, sectors or size: the cylinders are computed again from them.
        if (From == uintptr_t(Inputs[1]) || From == uintptr_t(Inputs[2]) || From == uintptr_t(Inputs[3]))
          Inputs[0]->SetValue(0);
        break;
      default: return;
    }
    MarkHandled(Event);
  }

  // The options and the partition search are taken in any case, the geometry only while its fields
  // are shown; when they are hidden, the described geometry stands.
  void StoreChoices() {
    if (Focused() < 0) return;
    Spec.CheckBoxValues = uint16_t(OptionsGroup->Value);
    Spec.FindPartitions = int32_t(FindPartitionsCheck->Value & 1);
    if (!ParametersShown) return;
    TDiskGeometry& G = Spec.Geometry;
    // The two-byte fields are read into a 16-bit variable and then widened; read straight into a
    // 32-bit member they would leave its upper half unchanged.
    uint16_t Short = 0;
    Inputs[0]->GetData(&G.Cylinders);
    Inputs[1]->GetData(&Short);
    G.Heads = Short;
    Inputs[2]->GetData(&Short);
    G.SectorsPerTrack = Short;
    Inputs[3]->GetData(&G.TotalSectors);
    Inputs[4]->GetData(&Short);
    G.BytesPerSector = Short;
  }

  void EndModal(uint32_t Command) override {
    // A Cancel, 0 and -1 leave the choices unstored, so the remembered row and interface stay
    // those of the last accepted dialog.
    if (Command != cmdCancel && Command != 0 && Command != uint32_t(-1)) {
      StoreChoices();
      LastDriveRow = Focused();
      cfgStartupKind = int32_t(InterfaceGroup->Value);
    }
    TDialog::EndModal(Command);
  }
};

}  // namespace

bool DriveDialogAvailable() { return true; }

TDialog* NewSelectDriveDialog() { return NewObject<TSelectDriveDialog>(); }
void LoadSelectDriveDialog(TDialog& Dialog) { Dialog.SetDataRecord(nullptr); }
// The casts here and in FocusedDriveSpec are unchecked, so Dialog must be one that
// NewSelectDriveDialog made. The reference to the spec ends with the dialog.
int32_t FocusedDriveRow(TDialog& Dialog) { return static_cast<TSelectDriveDialog&>(Dialog).Focused(); }
const TDeviceSpec& FocusedDriveSpec(TDialog& Dialog) { return static_cast<TSelectDriveDialog&>(Dialog).Spec; }

// Runs one dialog until its geometry is accepted or the user cancels. Result may have been
// overwritten even when false comes back, after a refused geometry or a No to the last question,
// so callers have to go by the return value.
bool SelectDrive(TDeviceSpec& Result) {
  auto* Dialog = static_cast<TSelectDriveDialog*>(NewSelectDriveDialog());
  if (Dialog == nullptr) return false;
  for (;;) {
    const uint32_t Command = RunDialog(Dialog, nullptr);
    ShowStatusMessage(nullptr);
    if (Command != cmdOk) {
      DisposeView(Dialog);
      return false;
    }
    // The geometry is checked on the copy, so the dialog's own Spec is not the object handed to
    // ValidateGeometry.
    Result = Dialog->Spec;
    if (ValidateGeometry(Result)) break;
  }
  cfgStartupKind = int32_t(Dialog->InterfaceGroup->Value);
  DisposeView(Dialog);
  // The three direct ATA methods need one more Yes after the dialog has closed; a device reached
  // through the BIOS or DOS is accepted at once.
  if (Result.Method == amAta28 || Result.Method == amAta48 || Result.Method == amAtapi)
    return MessageBox(nullptr, Msg(kMsgAtaWarning), nullptr, mbYesNo) == cmdYes;
  return true;
}
