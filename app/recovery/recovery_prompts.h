// What a recovery asks and tells its user, in one interface: the program answers through its
// dialogs (recovery_screen.cpp), test drivers through a table of defaults.
#pragma once

#include <cstdint>

class TFormatArgs;
struct TRecoveryOptions;

class TRecoveryPrompts {
 public:
  virtual ~TRecoveryPrompts() = default;
  // The options dialog; true when accepted.
  virtual bool AskOptions(const char* Title, TRecoveryOptions& Options) = 0;
  // The destination with the short-names choice; Path (260 bytes) edited in place.
  virtual bool AskDestination(const char* Title, const char* Prompt, char* Path, bool& ShortNames) = 0;
  // A folder to go on in (Path, 260 bytes, edited in place); true on OK.
  virtual bool AskFolder(const char* Title, const char* Prompt, char* Path) = 0;
  // A name to go on in (Path, 260 bytes, edited in place); true on OK.
  virtual bool AskName(const char* Title, const char* Prompt, char* Path) = 0;
  // A message box: cmdOk, cmdCancel, cmdYes or cmdNo.
  virtual uint32_t Message(const char* Format, const TFormatArgs* Args, uint16_t Flags) = 0;
  // Between units of work: 1 when the user asked to stop and confirmed it.
  virtual int32_t CheckBreak() = 0;
  // The progress text; nullptr ends progress.
  virtual void Progress(const char* Format, const TFormatArgs* Args) = 0;
  // The end-of-run report.
  virtual void Summary(const char* Text) = 0;
};
