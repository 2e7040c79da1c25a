// The base of the files panels (FAT and NTFS): a framed window with a column header on its
// first client row, progress texts in its title bar while the panel fills, and the notice
// to the main window when it becomes or stops being the current pane.
#pragma once

#include <cstdint>

#include "platform/screen/screen_rect.h"
#include "ui/view.h"
#include "ui/window.h"

struct TDisk;
struct TMenu;

constexpr uint8_t FilesWindowFlags = woMovable | woResizable | woClosable | woMaximizable | woMinimizable;
constexpr uint8_t HeaderLineAttr = 0x8B;
// The header messages: FAT panels end with the first cluster, NTFS panels with the record.
constexpr int MsgFatFilesHeader = 508;
constexpr int MsgNtfsFilesHeader = 506;
// The longest progress text the title bar takes.
constexpr int32_t FrameTextMax = 79;

// One row of column names: a message of the table in HeaderLineAttr over the whole row.
class THeaderLine : public TView {
 public:
  int MessageIndex = 0;

  bool Init(const TCellRect& Bounds, int Message);
  void Draw(TDrawRegion& Region) override;
};

class TFilesWindow : public TWindow {
 public:
  TDisk* Disk = nullptr;  // the volume's disk, not owned
  THeaderLine* HeaderLine = nullptr;
  char FrameText[FrameTextMax + 1] = {};  // shown in the title bar while not empty

  // No title, FilesWindowFlags and a frame; the header line of HeaderMessage on the first
  // client row. False when the header line cannot be made or inserted.
  bool Init(const TCellRect& Bounds, TDisk* VolumeDisk, int HeaderMessage, uint32_t Value = 0);

  // Tells the main window at once (cmdPaneActivated): the window when it became active,
  // nullptr when it stopped being so.
  void ActiveChanged(bool Active) override;
  // The progress text while one is shown, else the title.
  bool GetTitle(char* Buffer, int32_t Max) override;

  // Setup lists the panel, once the window is in place and whenever its rows must be read
  // again. UpdateCommands enables in InMenu (the current menu) the panel's commands, as far as
  // Enable allows, while the window is the current pane. Nothing here.
  virtual void Setup();
  virtual void UpdateCommands(TMenu* InMenu, bool Enable);

  // Shows Text (cut to FrameTextMax) as the title of the frame, for the progress of filling
  // the panel; ClearFrameText gives the title bar back.
  void ShowFrameText(const char* Text);
  void ClearFrameText();
};
