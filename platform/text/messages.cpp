// The table in use, its accessor and the language-independent texts.
#include "platform/text/messages.h"

// Constant-initialised, so no reader running before main can see anything but the Russian table.
constinit const char* const* Messages = MessagesRussian;

const char* Msg(int Number) {
  if (Number < 0 || Number >= MessageCount) return "";
  return Messages[Number];
}

// Each literal's own NUL closes the multi-string after the last "\0".
constinit const char* const FixedTexts[FixedTextCount] = {
    "all files (*.*)\0*.*\0",
    "*.dat\0*.dat\0all files (*.*)\0*.*\0",
    "*.log\0*.log\0all files (*.*)\0*.*\0",
    "*.ima;*.img;*.bin\0*.ima;*.img;*.bin\0all files (*.*)\0*.*\0",
    "lrename.bat",
    "sectors.ima",
    "ntfsscan.log",
    "[ntfsscan]",
    "ptables.dat",
};
