// viewerhost: one viewer over a disk image in a window of its own, started on the virtual
// PC as the program starts, so that the viewer can be driven by headless scripts and in tmux
// before the main window exists. Never installed.
//
//   viewerhost [HOST OPTIONS] IMAGE [--sector N] [--view KIND]
//
// KIND is hex (the default), text, partition, fatboot, fat32boot, ntfsboot, mft, index, attrlist
// or fatdir. The window's title names the object, its bottom edge shows the view's caption.
// Keys: F2 hex, F3 text, F7 the boot sector templates, F8 the text encoding, Ctrl+E edit mode,
// Ctrl+W write the sector, Ctrl+R read it again, Ctrl+B/C/V blocks; Enter on a partition entry
// shows what it opens in the window; Esc or Alt+X ends the run (asking first for a modified
// sector).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/screen_reports.h"
#include "disk/disk.h"
#include "editor/editor_commands.h"
#include "editor/object_describe.h"
#include "editor/sector_view.h"
#include "editor/text_encoding.h"
#include "editor/viewer_factory.h"
#include "host/cpu/exit.h"
#include "host/machine.h"
#include "partitions/mbr_geometry.h"
#include "partitions/partition_info.h"
#include "partitions/partition_scan.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/realmode.h"
#include "platform/input/events.h"
#include "platform/input/keys.h"
#include "platform/screen/screen.h"
#include "platform/text/messages.h"
#include "tests/probe_support.h"
#include "ui/desktop.h"
#include "ui/draw_region.h"

namespace {

constexpr uint8_t FrameAttr = 0x1F;
constexpr uint8_t CaptionAttr = 0x1E;
constexpr int32_t MsgViewCaption = 418;  // "View: "

int Fail(const std::string& Text, int Status = 1) {
  std::fprintf(stderr, "viewerhost: %s\n", Text.c_str());
  return Status;
}

// The window around the viewer: a frame with the object's name on top and the viewer's
// caption on the bottom edge; it runs the editor window's keys.
class THostWindow : public TView {
 public:
  TObjectEditor* Viewer = nullptr;
  TPartitionInfo* Partitions = nullptr;
  char Title[128] = {};

  // Shows Ref (taken over) in place of the viewer there is; false leaves that one.
  bool Show(TObjectRef& Ref) {
    const uint32_t Record = Ref.UnitPos;
    TObjectEditor* Fresh = NewObjectViewer(TCellRect{{1, 1}, {Size.X - 1, Size.Y - 1}}, Ref, nullptr);
    if (Fresh == nullptr) return false;
    Fresh->InWindow = 1;
    Fresh->Partitions = Partitions;
    if (Viewer != nullptr) {
      FreeObjectRef(Viewer->Ref);
      DisposeView(Viewer);
    }
    // The record asked for starts the view; it is placed there before it is first drawn.
    Fresh->TopRecord = Record;
    Fresh->SetPosition(Record, 0, 0, true);
    Insert(Fresh);
    Viewer = Fresh;
    DescribeObject(Fresh->Ref, Title, int32_t(sizeof Title - 1));
    Redraw();
    // The window's redraw leaves the rows the viewer drew on going in.
    Fresh->Redraw();
    return true;
  }

  bool Init(const TCellRect& Bounds) {
    if (!TView::Init(Bounds)) return false;
    SelectOptions |= soSelectable;
    EventMask = ekKeyDown | ekCommand | ekEndModal;
    return true;
  }

  void Draw(TDrawRegion& Region) override {
    Region.Colour = FrameAttr;
    Region.DrawLineBox(GetExtent(), Title, false);
    DrawCaption(Region);
  }

  void DrawCaption(TDrawRegion& Region) {
    if (Viewer == nullptr) return;
    char Text[96];
    std::snprintf(Text, sizeof Text, " %s", Msg(MsgViewCaption));
    const size_t Used = std::strlen(Text);
    Viewer->GetTitle(Text + Used, int32_t(sizeof Text - Used - 2));
    std::strcat(Text, " ");
    Region.Colour = CaptionAttr;
    Region.WriteText({{2, Size.Y - 1}, {Size.X - 2, Size.Y}}, Text, int32_t(std::strlen(Text)));
  }

  TObjectRef Pending;  // what a viewer's Enter opens next

  void RedrawCaption() { RedrawRect({{0, Size.Y - 1}, {Size.X, Size.Y}}); }

  void Send(uint32_t Command) {
    TEventRecord Event{};
    Event.Kind = ekCommand;
    Event.Message = {Command, 0};
    Viewer->HandleEvent(Event);
  }

  void HandleEvent(TEventRecord& Event) override {
    if (Viewer == nullptr) return;
    if (Event.Kind == ekCommand) {
      switch (Event.Message.Command) {
        case cmdEncodingChanged:
          Viewer->Relayout();
          RedrawCaption();
          break;
        case cmdViewCaptionChanged: RedrawCaption(); break;
        case cmdTitleChanged: Redraw(); break;
        case cmdDiskDataChanged: Viewer->Refresh(); break;
        case cmdOpenPendingMode2: {
          // What Enter opened replaces the viewer, once its record may be left.
          auto* Source = reinterpret_cast<TObjectRef*>(Event.Message.Info);
          if (Source == nullptr) break;
          if (!Viewer->Valid(cmdLeaveObject)) {
            FreeObjectRef(*Source);
            break;
          }
          if (Source != &Pending) {
            Pending = *Source;
            *Source = TObjectRef();
          }
          if (!Show(Pending)) FreeObjectRef(Pending);
          break;
        }
        default: return;
      }
      MarkHandled(Event);
      return;
    }
    if (Event.Kind != ekKeyDown) return;
    const uint8_t Shift = Event.Key.ShiftState & (ksShift | ksCtrl | ksAlt);
    const uint8_t Scan = Event.Key.ScanCode;
    if (Shift == 0 && Scan == scF2) {
      Send(cmdViewHex);
    } else if (Shift == 0 && Scan == scF3) {
      Send(cmdViewText);
    } else if (Shift == 0 && Scan == scF7) {
      Send(cmdViewBoot);
    } else if (Shift == 0 && Scan == scF8) {
      ChooseTextEncoding(this);
    } else if ((Shift == 0 && Scan == scEsc) || (Shift == ksAlt && Scan == scX)) {
      // Valid asks before a modified sector is given up.
      EndModal(cmdCancel);
    } else if (Shift == ksCtrl) {
      switch (Scan) {
        case 0x12:  // E
          // Off asks about a modified sector first, as leaving it would.
          if (Viewer->Valid(cmdEditMode)) Viewer->SetEditMode(!Viewer->EditMode);
          break;
        case 0x11: Send(cmdWriteChanges); break;  // W
        case 0x13: Send(cmdRereadRecord); break;  // R
        case 0x30: Send(cmdSelectBlock); break;   // B
        case scC: Send(cmdCopyBlock); break;
        case 0x2F: Send(cmdPasteBlock); break;  // V
        default: return;
      }
    } else {
      return;
    }
    MarkHandled(Event);
  }
};

// The view kinds --view names.
const struct {
  const char* Name;
  uint8_t Kind;
} ViewKindNames[] = {
    {"hex", vkHex},         {"text", vkText},           {"partition", vkPartTable},
    {"fatboot", vkFatBoot}, {"fat32boot", vkFat32Boot}, {"ntfsboot", vkNtfsBoot},
    {"mft", vkMftRecord},   {"index", vkNtfsIndex},     {"attrlist", vkAttrList},
    {"fatdir", vkFatDir},
};

int Run(const std::vector<char*>& Args) {
  const char* Usage = "usage: viewerhost [HOST OPTIONS] IMAGE [--sector N] [--view KIND]";
  uint32_t Sector = 0;
  uint8_t Kind = vkNone;
  if (Args.size() < 2 || Args.size() % 2 != 0) return Fail(Usage, 2);
  for (size_t i = 2; i + 1 < Args.size(); i += 2) {
    if (std::strcmp(Args[i], "--sector") == 0) {
      if (!ParseNumber(Args[i + 1], Sector)) return Fail("--sector takes a sector number", 2);
    } else if (std::strcmp(Args[i], "--view") == 0) {
      for (const auto& Named : ViewKindNames) {
        if (std::strcmp(Args[i + 1], Named.Name) == 0) Kind = Named.Kind;
      }
      if (Kind == vkNone || !ViewKindBuilt(Kind)) return Fail(std::string("no viewer of kind ") + Args[i + 1], 2);
    } else {
      return Fail(Usage, 2);
    }
  }

  InitRealModeUnit();
  Messages = MessagesEnglish;
  TDeviceSpec Spec;
  if (!DescribeImageFile(Spec, DosPath(Args[1]).c_str()))
    return Fail(std::string(Args[1]) + ": " + DosErrorText(LastDosError));
  TDisk* Disk = OpenDisk(Spec, TDiskSettings{}, ScreenReports());
  if (Disk == nullptr) return Fail("not enough memory for the disk");
  if (Disk->Geometry.TotalSectors == 0 || Sector >= Disk->Geometry.TotalSectors) {
    FreeDisk(Disk);
    return Fail(std::string(Args[1]) + ": no such sector");
  }

  StartVideo();
  InitDesktop();
  StartInput();
  BuildEncodingMenu();
  int Code = 1;
  TPartitionInfo* Partitions = nullptr;
  THostWindow* Window = NewObject<THostWindow>(TCellRect{{0, 0}, {ScreenWidth, ScreenHeight}});
  if (Window != nullptr && Desktop.Insert(Window) != nullptr) {
    MainViewRef = Window;
    // The partition engine's record of the disk, for the marks of the structure views.
    Window->Partitions = AllocPartitionInfo(*Disk, psUnknown);
    if (Window->Partitions != nullptr) {
      DetectMbrGeometry(*Window->Partitions);
      ScanPartitions(*Window->Partitions);
    }
    TObjectRef Ref;
    InitDiskRangeRef(Ref, Disk);
    Ref.ViewKind = Kind != vkNone ? Kind : LastHexTextKind;
    Ref.UnitPos = Sector;
    if (Window->Show(Ref)) {
      RunEventLoop();
      FreeObjectRef(Window->Viewer->Ref);
      Code = 0;
    } else {
      FreeObjectRef(Ref);
    }
    FreeObjectRef(Window->Pending);
    Partitions = Window->Partitions;
    MainViewRef = nullptr;
    DisposeView(Window);
  } else {
    delete Window;
  }
  StopInput();
  StopVideo();
  CloseDisk(Disk, Partitions);
  return Code;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> Host = DriverHostArgs(argc, argv);
  std::vector<char*> Args;
  std::string Error;
  if (!host::StartMachine(int(Host.size()), Host.data(), Args, Error)) return Fail(Error);
  // A sector read of a damaged image passes no interrupt point, Ctrl+Break means nothing to the
  // viewer alone, and nothing needs finishing: TERM, INT and HUP end it wherever it is, the
  // terminal restored.
  host::EndOnRequestSignals();
  return host::EndMachine(Run(Args));
}
