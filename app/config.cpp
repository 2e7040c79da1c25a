#include "app/config.h"

#include <cstring>

#include "app/device_spec.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_text.h"
#include "platform/memblock.h"
#include "platform/screen/screen.h"
#include "platform/text/format.h"
#include "platform/text/messages.h"

const char* const*& cfgLanguage = Messages;
int32_t cfgStartupMode = -1;
char cfgStartupImage[PathBufferSize] = {};
int32_t cfgStartupKind = diBios;
int32_t cfgStartupAccess = -1;
int32_t cfgStartupNumber = -1;
bool cfgDetectCpuSpeed = false;
TExcludeSets cfgExclude = {};
int32_t cfgRetries = kDefaultRetries;
int32_t cfgDiskCache = kDefaultDiskCache;
int32_t cfgBuffer = kDefaultBuffer;

TDiskSettings ConfiguredDiskSettings() {
  TDiskSettings Settings;
  Settings.Retries = cfgRetries;
  Settings.DiskCache = cfgDiskCache;
  Settings.Buffer = cfgBuffer;
  Settings.DetectCpuSpeed = cfgDetectCpuSpeed;
  return Settings;
}

namespace {

// cfgPalette points here once a palette line has been read.
uint8_t PaletteArea[48];

using TPath = char[PathBufferSize];

// Source into Dest, cut at the path buffer: an over-long name names a shorter one, never
// writes past Dest.
void CopyPath(char* Dest, const char* Source, size_t Max = PathMaxChars) {
  size_t I = 0;
  for (; I < Max && Source[I]; ++I) Dest[I] = Source[I];
  Dest[I] = 0;
}

void AppendPath(char* Dest, const char* Tail) {
  const size_t Used = std::strlen(Dest);
  CopyPath(Dest + Used, Tail, size_t(PathMaxChars) - Used);
}

// A name as the configuration writes it: one leading quote skipped, one trailing quote removed.
void CopyQuotedName(char* Dest, const char* Value) {
  if (*Value == '"') ++Value;
  CopyPath(Dest, Value);
  const size_t Length = std::strlen(Dest);
  if (Length > 0 && Dest[Length - 1] == '"') Dest[Length - 1] = 0;
}

void ProgramPath(TPath Path) {
  char Arg[kConfigLineMax + 1];
  CopyPath(Path, CopyProgramArg(Arg, 0, kConfigLineMax));
}

// Name as it stands, else, when it has no folder part, beside the program.
uint16_t OpenNamedFile(const char* Name) {
  uint16_t Handle = OpenExistingFile(Name, omRead);
  if (Handle != kNoDosHandle || FindFileName(Name) != Name) return Handle;
  TPath Beside;
  ProgramPath(Beside);
  CutFileName(Beside);
  AppendPath(Beside, Name);
  return OpenExistingFile(Beside, omRead);
}

// The default file: the program's path with "INI" after the dot of its file name, first by
// its bare name (the current folder), then in the program's folder.
uint16_t OpenDefaultFile() {
  TPath Path;
  ProgramPath(Path);
  char* Ext = FindFileExt(Path);
  if (Ext == FindFileName(Path) || Ext[-1] != '.') {
    // A file name without a dot (as a host executable has) gets one.
    *Ext = 0;
    AppendPath(Path, ".");
    Ext = FindFileExt(Path);
  }
  *Ext = 0;
  AppendPath(Path, "INI");
  const char* Bare = FindFileName(Path);
  const uint16_t Handle = OpenExistingFile(Bare, omRead);
  if (Handle != kNoDosHandle || Bare == Path) return Handle;
  return OpenExistingFile(Path, omRead);
}

bool IsDeviceKindLetter(char C) { return std::strchr("ABDabd", C) != nullptr && C != 0; }

void ReadStartup(const char* Value) {
  if (cfgStartupMode != -1) return;
  if (IsDeviceKindLetter(*Value)) {
    cfgStartupMode = 0;
    int32_t Last;
    ParseDeviceSpec(Value, cfgStartupKind, cfgStartupAccess, cfgStartupNumber, Last);
  } else if (*Value == 'I' || *Value == 'i') {
    cfgStartupMode = 1;
    ++Value;
    if (*Value == '"') ++Value;
    CopyPath(cfgStartupImage, Value);
    if (char* Quote = std::strchr(cfgStartupImage, '"')) *Quote = 0;
  }
}

void ReadExclude(const char* Value) {
  if (!IsDeviceKindLetter(*Value)) return;
  int32_t Kind, Access, First, Last;
  ParseDeviceSpec(Value, Kind, Access, First, Last);
  if (Kind < diAta || Kind > diDos || First < 0 || First > 255) return;
  if (Last <= First || Last > 255) Last = First;
  for (int32_t Number = First; Number <= Last; ++Number) AddExcluded(cfgExclude, Kind, Number);
}

void ReadFont(const char* Value) {
  TPath Name;
  CopyQuotedName(Name, Value);
  const uint16_t Handle = OpenNamedFile(Name);
  if (Handle == kNoDosHandle) return;
  // The size decides the height before it sizes anything; bytes past the last glyph are ignored.
  const uint32_t Height = GetFileHandleSize(Handle) / 256;
  uint8_t* Glyphs = nullptr;
  if (Height >= 8 && Height <= 19) Glyphs = static_cast<uint8_t*>(AllocBlock(int32_t(Height * 256)));
  uint32_t Got = 0;
  const bool Read = Glyphs && ReadFileHandle(Handle, Glyphs, Height * 256, Got) && Got == Height * 256;
  CloseFileHandle(Handle);
  if (!Read) {
    FreeBlock(Glyphs);
    return;
  }
  // A later font line replaces an earlier one.
  FreeBlock(cfgFont.Glyphs);
  cfgFont = {Glyphs, uint8_t(Height)};
}

// Eight entries "#RRGGBB" back to back for the colours from First; any bad entry drops the
// whole palette.
void ReadPalette(const char* Value, int First) {
  if (!cfgPalette) {
    // Without the hardware colours the other eight would be made up: the line is ignored.
    if (!ReadPalette16(PaletteArea)) return;
    cfgPalette = PaletteArea;
  }
  const size_t Length = std::strlen(Value);
  for (int I = 0; I < 8; ++I) {
    TFormatArgs Args;
    const size_t Red = Args.AddWord(0), Green = Args.AddWord(0), Blue = Args.AddWord(0);
    if (size_t(7 * I) > Length || ScanText(Value + 7 * I, "#%02hx%02hx%02hx", Args) != 0) {
      cfgPalette = nullptr;
      return;
    }
    const size_t Slots[3] = {Red, Green, Blue};
    for (int C = 0; C < 3; ++C) {
      const uint32_t Dac = (Args.GetWord(Slots[C]) + 2u) / 4u;  // 8-bit component to 6-bit DAC
      PaletteArea[(First + I) * 3 + C] = uint8_t(Dac > 63 ? 63 : Dac);
    }
  }
}

void ReadRetries(const char* Value) {
  TFormatArgs Args;
  const size_t Slot = Args.AddWord(0);
  if (ScanText(Value, "%hd", Args) != 0) return;
  const int16_t Retries = int16_t(Args.GetWord(Slot));
  cfgRetries = Retries < 1 ? 1 : Retries > 64 ? 64 : Retries;
}

// The smallest power of two from Low up to High that holds the value; the comparison is
// signed, so values from 2^31 on give Low.
void ReadPowerOfTwo(const char* Value, int32_t& Setting, int32_t Low, int32_t High) {
  TFormatArgs Args;
  const size_t Slot = Args.AddLong(0);
  if (ScanText(Value, "%ld", Args) != 0) return;
  const int32_t Wanted = int32_t(Args.GetLong(Slot));
  int32_t Size = Low;
  while (Size < Wanted && Size < High) Size *= 2;
  Setting = Size;
}

void ReadDetectCpuSpeed(const char* Value) {
  bool Equal = true;
  for (int I = 0; I < 4 && Equal; ++I) Equal = (Value[I] & ~0x20) == "TRUE"[I];
  cfgDetectCpuSpeed = Equal;
}

void ReadDiskCache(const char* Value) { ReadPowerOfTwo(Value, cfgDiskCache, 4096, 4194304); }
void ReadBuffer(const char* Value) { ReadPowerOfTwo(Value, cfgBuffer, 4096, 1048576); }
void ReadPaletteLow(const char* Value) { ReadPalette(Value, 0); }
void ReadPaletteHigh(const char* Value) { ReadPalette(Value, 8); }
void ReadLanguage(const char* Value) {
  if (*Value == 'e' || *Value == 'E') Messages = MessagesEnglish;
}

struct TConfigKey {
  const char* Key;
  void (*Read)(const char* Value);
};

// In the order they are tried; a key takes a line that begins with it, in this case.
const TConfigKey kConfigKeys[] = {
    {"lang=", ReadLanguage},           {"startup=", ReadStartup},
    {"exclude=", ReadExclude},         {"font=", ReadFont},
    {"vgapalettelo=", ReadPaletteLow}, {"vgapalettehi=", ReadPaletteHigh},
    {"retries=", ReadRetries},         {"diskcache=", ReadDiskCache},
    {"buffer=", ReadBuffer},           {"detectcpuspeed=", ReadDetectCpuSpeed},
};

void ReadConfigLine(const char* Line) {
  if (*Line == ';') return;
  for (const TConfigKey& Key : kConfigKeys) {
    const size_t Length = std::strlen(Key.Key);
    if (std::strncmp(Line, Key.Key, Length) == 0) return Key.Read(Line + Length);
  }
}

// The options of the command line; false when "-ini" with no name forbids any file. Name is
// the last "-ini" name given, or empty.
bool ReadCommandLine(TPath Name) {
  Name[0] = 0;
  bool FileAllowed = true;
  char Arg[kConfigLineMax + 1];
  for (int Index = 1; Index < GetProgramArgCount(); ++Index) {
    CopyProgramArg(Arg, Index, kConfigLineMax);
    const char* P = Arg;
    if (*P == '-' || *P == '/') ++P;
    if (*P == 'e' || *P == 'E') {
      Messages = MessagesEnglish;
    } else if (std::strncmp(P, "ini", 3) == 0 || std::strncmp(P, "INI", 3) == 0) {
      CopyQuotedName(Name, P + 3);
      if (Name[0] == 0) FileAllowed = false;
    }
  }
  return FileAllowed;
}

}  // namespace

void ResetConfiguration() {
  Messages = MessagesRussian;
  cfgStartupMode = -1;
  cfgStartupImage[0] = 0;
  cfgStartupKind = diBios;
  cfgStartupAccess = -1;
  cfgStartupNumber = -1;
  cfgExclude = {};
  FreeBlock(cfgFont.Glyphs);
  cfgFont.Height = 0;
  cfgPalette = nullptr;
  cfgRetries = kDefaultRetries;
  cfgDiskCache = kDefaultDiskCache;
  cfgBuffer = kDefaultBuffer;
  cfgDetectCpuSpeed = false;
}

void ReadConfiguration() {
  ResetConfiguration();
  TPath Name;
  if (!ReadCommandLine(Name)) return;
  const uint16_t Handle = Name[0] ? OpenNamedFile(Name) : OpenDefaultFile();
  if (Handle == kNoDosHandle) return;
  // A configuration file is a small file. What DOS opens may be neither: a character device
  // (a host's C:\dev\zero) has no size and never ends, and a disk image named by mistake is
  // huge. Neither is read, as a file that is not there is not.
  const uint32_t Size = GetFileHandleSize(Handle);
  if (Size == kNoDosPosition || Size == 0 || Size > kConfigFileMax) {
    CloseFileHandle(Handle);
    return;
  }
  char Line[kConfigLineMax + 1];
  uint8_t Buffer[kConfigLineMax];
  int32_t Remaining = 0;
  // Every line takes at least one byte, so there are no more lines than bytes, whatever grows.
  for (uint32_t Lines = 0; Lines < Size && ReadTextLine(Handle, Line, kConfigLineMax, Buffer, Remaining); ++Lines)
    ReadConfigLine(Line);
  CloseFileHandle(Handle);
}
