// The file and folder dialog scenes. They run on the folders their script's fixture maps to
// drive letters (scripts/filedlg.fixture, scripts/folderdlg.fixture); the status row tells
// what each dialog gave.
#include <string>

#include "platform/dos/paths.h"
#include "platform/input/keys.h"
#include "platform/text/messages.h"
#include "tests/ui_demo/demo_scenes.h"
#include "tests/ui_demo/demo_views.h"
#include "ui/file_dialog.h"
#include "ui/folder_dialog.h"

namespace {

TCellRect Rect(int32_t AX, int32_t AY, int32_t BX, int32_t BY) { return {{AX, AY}, {BX, BY}}; }

const char* const ImageFilters = "*.ima;*.img;*.bin\0*.ima;*.img;*.bin\0all files (*.*)\0*.*\0";

// The nested folders of the fixture whose names fill a path almost to its limit.
const std::string DeepFolder = "C:\\" + std::string(120, 'a') + "\\" + std::string(120, 'b') + "\\";

void RunFileDialog(const char* What, const char* Preset, const char* Title, uint32_t Mode) {
  char Name[PathBufferSize];
  std::string(Preset).copy(Name, PathMaxChars);
  Name[std::string(Preset).size()] = 0;
  bool Exists = false;
  if (FileDialog(nullptr, Name, ImageFilters, Title, Mode, &Exists)) {
    ShowStatus(std::string(What) + ": " + Name + (Exists ? " (exists)" : " (new)"));
  } else {
    ShowStatus(std::string(What) + ": cancelled");
  }
}

bool FileKeys(TDemoWindow&, TKeyCode Key) {
  if (Key == kcF2) {
    RunFileDialog("open", "C:\\DIR\\", "Open image", fdMustExist);
  } else if (Key == kcF3) {
    RunFileDialog("save", "C:\\DIR\\a.img", "Save sectors", fdSave | fdConfirmOverwrite);
  } else {
    return false;
  }
  return true;
}

void RunFolderDialog(const std::string& Start) {
  char Path[PathBufferSize];
  Start.copy(Path, PathMaxChars);
  Path[Start.size()] = 0;
  if (FolderDialog(nullptr, Path, 0, "Destination", "Folder to write the files to:")) {
    // A path longer than the status row shows its length and its end.
    const std::string Chosen = Path;
    ShowStatus(Chosen.size() <= 60 ? "folder: \"" + Chosen + "\""
                                   : "folder: " + std::to_string(Chosen.size()) + " characters, \"..." +
                                         Chosen.substr(Chosen.size() - 40) + "\"");
  } else {
    ShowStatus("folder: cancelled");
  }
}

bool FolderKeys(TDemoWindow&, TKeyCode Key) {
  if (Key == kcF2) {
    RunFolderDialog("C:\\DIR\\SUB");
  } else if (Key == kcF3) {
    RunFolderDialog(DeepFolder);
  } else {
    return false;
  }
  return true;
}

bool AddSceneWindow(TView& Main, const char* Title, std::vector<std::string> Lines, TWindowKeys Keys) {
  Messages = MessagesEnglish;
  TDemoWindow* Window = NewObject<TDemoWindow>(Rect(2, 2, 52, 7), Title);
  if (Window == nullptr) return false;
  Window->Lines = std::move(Lines);
  Window->Keys = Keys;
  return InsertInto(Main, Window) != nullptr;
}

}  // namespace

bool BuildFileDialogScene(TView& Main) {
  return AddSceneWindow(Main, "Files", {"F2 opens an image (it must exist)", "F3 saves (asks before overwriting)"},
                        FileKeys);
}

bool BuildFolderDialogScene(TView& Main) {
  return AddSceneWindow(Main, "Folders", {"F2 picks a folder from C:\\DIR\\SUB", "F3 from a folder with a long path"},
                        FolderKeys);
}
