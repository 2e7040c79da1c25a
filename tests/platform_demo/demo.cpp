// platform-demo: starts video and input, draws a frame, and shows every event it gets as one
// line of text, newest at the bottom. Alt+X ends it. The tmux and headless tests read its
// screen to see what the keyboard, the mouse and the terminal made of their input.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/machine.h"
#include "platform/dos/realmode.h"
#include "platform/input/events.h"
#include "platform/input/keys.h"
#include "platform/screen/screen.h"

namespace {

constexpr uint8_t kFrameAttr = 0x1F;
constexpr uint8_t kTextAttr = 0x17;

TCellRect WholeScreen() {
  TCellRect r;
  r.Assign(0, 0, ScreenWidth, ScreenHeight);
  return r;
}

void WriteText(int32_t x, int32_t y, const char* text, uint8_t attr) {
  ScreenWriteText(x, y, WholeScreen(), text, -1, attr);
}

// A double-line frame round the screen, in code page 866 box characters, with a title.
void DrawFrame() {
  const TCellRect screen = WholeScreen();
  BeginScreenUpdate(screen);
  ScreenFillRect(screen, kTextAttr);
  std::string top(size_t(ScreenWidth), '\xCD'), bottom = top;
  top.front() = '\xC9';
  top.back() = '\xBB';
  bottom.front() = '\xC8';
  bottom.back() = '\xBC';
  WriteText(0, 0, top.c_str(), kFrameAttr);
  WriteText(0, ScreenHeight - 1, bottom.c_str(), kFrameAttr);
  for (int32_t y = 1; y < ScreenHeight - 1; ++y) {
    WriteText(0, y, "\xBA", kFrameAttr);
    WriteText(ScreenWidth - 1, y, "\xBA", kFrameAttr);
  }
  char title[64];
  std::snprintf(title, sizeof title, " Platform demo %dx%d \xB3 Alt+X ends ", int(ScreenWidth), int(ScreenHeight));
  WriteText(2, 0, title, kFrameAttr);
  EndScreenUpdate();
}

const char* KindName(uint32_t kind) {
  switch (kind) {
    case ekMouseDown: return "MouseDown";
    case ekMouseUp: return "MouseUp";
    case ekMouseMove: return "MouseMove";
    case ekMouseRepeat: return "MouseRepeat";
    case ekKeyDown: return "KeyDown";
    case ekKeyUp: return "KeyUp";
    default: return "Event";
  }
}

std::string DescribeEvent(const TEventRecord& e) {
  char line[96];
  if (e.Kind & ekKeyKinds) {
    std::snprintf(line, sizeof line, "%s scan %02Xh shift %02Xh char %02Xh", KindName(e.Kind), e.Key.ScanCode,
                  e.Key.ShiftState, e.Key.Char);
  } else if (e.Kind & ekMouseKinds) {
    std::snprintf(line, sizeof line, "%s buttons %u double %u x %d y %d", KindName(e.Kind), e.Mouse.Buttons,
                  e.Mouse.Double, int(e.Mouse.X), int(e.Mouse.Y));
  } else {
    std::snprintf(line, sizeof line, "%s kind %04Xh command %04Xh", KindName(e.Kind), unsigned(e.Kind),
                  unsigned(e.Message.Command));
  }
  return line;
}

// The log inside the frame, one event a row; the oldest row scrolls off the top.
class TEventLog {
 public:
  void Add(std::string line) {
    const size_t rows = size_t(ScreenHeight > 4 ? ScreenHeight - 3 : 1);
    Lines.push_back(std::move(line));
    while (Lines.size() > rows) Lines.erase(Lines.begin());
    Draw();
  }

 private:
  void Draw() {
    TCellRect inside;
    inside.Assign(1, 2, ScreenWidth - 1, ScreenHeight - 1);
    BeginScreenUpdate(inside);
    ScreenFillRect(inside, kTextAttr);
    for (size_t i = 0; i < Lines.size(); ++i) {
      ScreenWriteText(2, int32_t(2 + i), inside, Lines[i].c_str(), -1, kTextAttr);
    }
    EndScreenUpdate();
  }

  std::vector<std::string> Lines;
};

int RunDemo() {
  InitRealModeUnit();
  StartVideo();
  StartInput();
  DrawFrame();
  TEventLog log;
  for (;;) {
    TEventRecord e{};
    if (!FetchEvent(e, uint16_t(ekMouseKinds | ekKeyKinds), true)) continue;
    log.Add(DescribeEvent(e));
    if (e.Kind == ekKeyDown && e.Key.ScanCode == scX && (e.Key.ShiftState & ksAlt)) break;
  }
  StopInput();
  StopVideo();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  std::string error;
  if (!host::StartMachine(argc, argv, args, error)) {
    std::fprintf(stderr, "platform-demo: %s\n", error.c_str());
    return 2;
  }
  return host::EndMachine(RunDemo());
}
