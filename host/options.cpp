/*
 * Turns the text of the command line and of machine files into the fields of a TMachine; nothing
 * is opened or built here except that machine files are read. ParseHostOptions loads the machine
 * files first and then walks the command line, and both routes end in ApplySetting, which holds
 * the keys and their value checks. Settings are written straight into the caller's machine, so
 * after a failure it may be partly filled and should be dropped. Help is separate: HostHelpAsked
 * has to be asked before ParseHostOptions, which treats --help as an unknown option.
 */
#include "host/options.h"

#include <cctype>
#include <cstring>

#include "host/screen_size.h"
#include "host/stores/fault_plan.h"
#include "host/strings.h"
#include "host/text_file.h"

namespace host {
namespace {

// Decimal, or hexadecimal with an 'h' suffix as DOS people write it; at most 32 bits.
bool ParseNumber(const std::string& text, uint64_t limit, uint64_t& value) {
  // The suffix decides the base before any digit is read: "31" gives 31 and "1Fh" gives 31 too,
  // while "1F" fails. On failure value keeps what it had.
  std::string s = LowerAscii(text);
  int base = 10;
  if (!s.empty() && s.back() == 'h') {
    base = 16;
    s.pop_back();
  }
  // Ten digits are at most 40 bits in hexadecimal, so v cannot overflow before it is compared with
  // limit. A lone "h" has no digits left and fails here.
  if (s.empty() || s.size() > 10) return false;
  uint64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    v = v * uint64_t(base) + uint64_t(d);
  }
  if (v > limit) return false;
  value = v;
  return true;
}

// A byte count with an optional K suffix (kibibytes).
bool ParseBytes(const std::string& text, uint64_t limit, uint64_t& value) {
  // K is cut off before ParseNumber sees the text, so it combines with either base: "32K" and
  // "20hK" both give 32768.
  std::string s = LowerAscii(text);
  uint64_t scale = 1;
  if (!s.empty() && s.back() == 'k') {
    scale = 1024;
    s.pop_back();
  }
  uint64_t v;
  // v has at most 32 bits and scale at most 11, so the 64-bit product cannot wrap past the limit
  // check.
  if (!ParseNumber(s, 0xFFFFFFFFu, v) || v * scale > limit) return false;
  value = v * scale;
  return true;
}

// The comma returns store the value first and then report success, so "off" returns true with
// value false. Other text, the empty one included, returns false and leaves value alone.
bool ParseBool(const std::string& text, bool& value) {
  const std::string s = LowerAscii(text);
  if (s == "on" || s == "yes" || s == "1" || s == "true") return value = true, true;
  if (s == "off" || s == "no" || s == "0" || s == "false") return value = false, true;
  return false;
}

// Relative paths in a machine file count from the folder of that file. The command line passes an
// empty base, which leaves its paths relative to the current directory.
std::string JoinPath(const std::string& base, const std::string& path) {
  if (base.empty() || path.empty() || path[0] == '/') return path;
  return base.back() == '/' ? base + path : base + "/" + path;
}

// At least one character must follow the colon: "e:data" with base "/pc/" gives letter E and
// folder "/pc/data", while "e:" is refused. Whether the folder exists is not checked here.
bool ParseDrive(const std::string& text, const std::string& base, TDriveMapping& drive) {
  if (text.size() < 3 || text[1] != ':' || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  drive.Letter = char(std::toupper(static_cast<unsigned char>(text[0])));
  drive.Folder = JoinPath(base, text.substr(2));
  return true;
}

// "80x25" splits at the first x of either case. Both numbers are checked at full width before they
// are narrowed to 16 bits, and columns and rows change only when the whole size is accepted.
bool ParseSize(const std::string& text, uint16_t& columns, uint16_t& rows) {
  const size_t x = LowerAscii(text).find('x');
  if (x == std::string::npos) return false;
  uint64_t c, r;
  if (!ParseNumber(text.substr(0, x), 0xFFFF, c) || !ParseNumber(text.substr(x + 1), 0xFFFF, r)) return false;
  if (!ScreenSizeAllowed(c, r)) return false;
  columns = uint16_t(c);
  rows = uint16_t(r);
  return true;
}

// One setting, from either source. FromCommandLine limits the keys to the host options;
// a key that takes no value there has HasValue false.
enum class TApply { Done, UnknownKey, BadValue, ValueNotAllowed };

// The result says how the caller should word its message, and detail carries the reason for a
// BadValue. Keys are compared exactly, so the caller settles their case: machine file keys arrive
// in lower case, command line keys as typed.
TApply ApplySetting(const std::string& key, const std::string& value, bool hasValue, bool fromCommandLine,
                    const std::string& base, TMachine& m, std::string& detail) {
  uint64_t n;
  if (key == "disk" || key == "cdrom" || key == "script" || key == "dump") {
    if (!hasValue || value.empty()) return detail = "a path is needed", TApply::BadValue;
    const std::string path = JoinPath(base, value);
    // Disks and CD drives add up, those of the machine file coming before those of the command
    // line; for script and dump the last one given counts.
    if (key == "disk") m.Storage.Disks.push_back(path);
    else if (key == "cdrom") m.Storage.CdRoms.push_back(path);
    else if (key == "script") m.Runner.Script = path;
    else m.Runner.Dump = path;
    return TApply::Done;
  }
  if (key == "drive") {
    TDriveMapping d;
    if (!hasValue || !ParseDrive(value, base, d)) return detail = "expected L:FOLDER", TApply::BadValue;
    // ParseDrive has made the letters upper case, so "e:" and "E:" meet here. A replaced mapping
    // keeps its place in the list.
    for (TDriveMapping& old : m.Dos.Drives) {
      if (old.Letter == d.Letter) {
        old.Folder = d.Folder;  // a later mapping of the same letter replaces the earlier one
        return TApply::Done;
      }
    }
    m.Dos.Drives.push_back(d);
    return TApply::Done;
  }
  if (key == "writable" || key == "headless") {
    // On the command line these are bare switches that can only turn on: headless=on in a machine
    // file cannot be undone there.
    bool& flag = key == "writable" ? m.Storage.Writable : m.Runner.Headless;
    if (fromCommandLine) {
      if (hasValue) return TApply::ValueNotAllowed;
      flag = true;
      return TApply::Done;
    }
    if (!ParseBool(value, flag)) return detail = "expected on or off", TApply::BadValue;
    return TApply::Done;
  }
  if (key == "size") {
    if (!hasValue || !ParseSize(value, m.Screen.Columns, m.Screen.Rows))
      return detail = "expected COLUMNSxROWS, " + ScreenSizeLimits(), TApply::BadValue;
    return TApply::Done;
  }
  if (key == "clock") {
    // A bare --clock arrives with an empty value and is refused below like any other wrong word.
    const std::string v = LowerAscii(value);
    if (v == "virtual") m.Clock.Virtual = true;
    else if (v == "monotonic" && !fromCommandLine) m.Clock.Virtual = false;
    else return detail = fromCommandLine ? "expected virtual" : "expected monotonic or virtual", TApply::BadValue;
    return TApply::Done;
  }
  // This line divides the keys: those above work in both sources, those below only in a machine
  // file. Where a new key is placed decides who may use it. Below here hasValue is true, since
  // ParseMachineText passes it so.
  if (fromCommandLine) return TApply::UnknownKey;

  if (key == "diskette") {
    if (value.empty()) return detail = "a path is needed", TApply::BadValue;
    m.Storage.Diskettes.push_back(JoinPath(base, value));
  } else if (key == "lfn") {
    if (!ParseBool(value, m.Dos.LongNames)) return detail = "expected on or off", TApply::BadValue;
  } else if (key == "windows") {
    // "none" and "0" mean the same; the limit of 127 also makes the narrowing to 8 bits lossless.
    if (LowerAscii(value) == "none") m.Dos.WindowsVersion = 0;
    else if (ParseNumber(value, 127, n)) m.Dos.WindowsVersion = uint8_t(n);
    else return detail = "expected none or a version 0..127", TApply::BadValue;
  } else if (key == "mouse") {
    const std::string v = LowerAscii(value);
    if (v == "on") m.Mouse = TMouseProfile::Present;
    else if (v == "off" || v == "none") m.Mouse = TMouseProfile::Absent;
    else if (v == "nocallback") m.Mouse = TMouseProfile::NoCallback;
    else return detail = "expected on, off or nocallback", TApply::BadValue;
  } else if (key == "tb") {
    if (!ParseBytes(value, kMaxTransferBuffer, n)) return detail = "expected 0..32768 bytes", TApply::BadValue;
    m.Extender.TransferBufferSize = uint32_t(n);
  } else if (key == "dosfree") {
    // The limit is 0x8FFF paragraphs, 589808 bytes, so "575K" (588800) passes and "576K" (589824)
    // does not. BuildMachine divides by 16, which drops a remainder: 1000 bytes become 62
    // paragraphs.
    if (!ParseBytes(value, kMaxDosFreeBytes, n))
      return detail = "expected 0.." + std::to_string(kMaxDosFreeBytes) + " bytes", TApply::BadValue;
    m.Extender.DosFreeBytes = uint32_t(n);
  } else if (key == "handles") {
    // ParseNumber knows only an upper limit, so the lower one is tested here, and n is read only
    // after it was set.
    if (!ParseNumber(value, 255, n) || n < 5) return detail = "expected 5..255", TApply::BadValue;
    m.Dos.Handles = uint16_t(n);
  } else if (key == "drives") {
    // Letters are compared after the change to upper case, so "cC" counts as a repeat. An empty
    // value is accepted and leaves the choice to the drive mappings.
    std::string letters;
    for (char c : value) {
      const char u = char(std::toupper(static_cast<unsigned char>(c)));
      if (u < 'A' || u > 'Z' || letters.find(u) != std::string::npos)
        return detail = "expected distinct drive letters A..Z", TApply::BadValue;
      letters += u;
    }
    m.Dos.DriveLetters = letters;
  } else if (key == "floppy") {
    if (!ParseNumber(value, 2, n)) return detail = "expected 0, 1 or 2", TApply::BadValue;
    m.Dos.Floppies = uint8_t(n);
  } else if (key == "video") {
    const std::string v = LowerAscii(value);
    if (v == "vga") m.Screen.Video = TVideoProfile::Vga;
    else if (v == "ega") m.Screen.Video = TVideoProfile::Ega;
    else if (v == "mono") m.Screen.Video = TVideoProfile::Mono;
    else return detail = "expected vga, ega or mono", TApply::BadValue;
  } else if (key == "fail") {
    // Each fail line adds one fault, so several can be planned for one run; dosfail works the same
    // way.
    TDpmiFault f;
    if (!ParseDpmiFault(value, f, detail)) return TApply::BadValue;
    m.Extender.Faults.push_back(f);
  } else if (key == "dosfail") {
    TDosFault f;
    if (!ParseDosFault(value, f, detail)) return TApply::BadValue;
    m.Dos.Faults.push_back(f);
  } else if (key == "readonly" || key == "diskfault" || key == "diskevent") {
    if (!ApplyDiskSetting(key, value, m.Storage, detail)) return TApply::BadValue;
  } else if (key == "ticks") {
    if (!ParseNumber(value, 0xFFFFFFFFu, n)) return detail = "expected a tick count", TApply::BadValue;
    m.Clock.StartTicks = uint32_t(n);
    // The flag tells ticks=0 from no ticks line at all, for which BuildMachine picks a start count
    // itself.
    m.Clock.StartTicksGiven = true;
  } else {
    return TApply::UnknownKey;
  }
  return TApply::Done;
}

// This list and HostOptionsHelp are kept by hand: a key added above the command line check in
// ApplySetting belongs in both. --machine and --help are listed though ApplySetting does not know
// them.
const char* const kOptionList =
    "--disk=PATH, --cdrom=PATH, --drive=L:DIR, --writable, --machine=FILE, --headless, "
    "--script=FILE, --dump=FILE, --size=CxR, --clock=virtual, --help";

}  // namespace

// The form is FUNCTION@N, then an optional +, then an optional :CODE. "0300h@5+:8011h" gives
// Function 0300h, Nth 5, EveryLater true and Code 8011h. fault is written only when the whole text
// is good.
bool ParseDpmiFault(const std::string& text, TDpmiFault& fault, std::string& error) {
  // A function missing from this table is refused, so one newly served must be added before a fail
  // line can name it.
  static const uint16_t kServed[] = {0x0006, 0x0100, 0x0101, 0x0102, 0x0200, 0x0201, 0x0204,
                                     0x0205, 0x0300, 0x0301, 0x0303, 0x0600, 0x0601};
  const std::string s = TrimBlanks(text);
  const size_t at = s.find('@');
  if (at == std::string::npos) return error = "expected FUNCTION@N, e.g. 0300h@5", false;
  uint64_t function;
  if (!ParseNumber(s.substr(0, at), 0xFFFF, function)) return error = "bad DPMI function in \"" + s + "\"", false;
  bool served = false;
  for (uint16_t f : kServed) served = served || f == function;
  if (!served) return error = "DPMI function \"" + s.substr(0, at) + "\" is not one this host serves", false;

  std::string rest = s.substr(at + 1);
  TDpmiFault f;
  f.Function = uint16_t(function);
  const size_t colon = rest.find(':');
  if (colon != std::string::npos) {
    uint64_t code;
    // Zero is refused because a Code of 0 stands for the function's natural code, which is asked
    // for by leaving the colon out.
    if (!ParseNumber(rest.substr(colon + 1), 0xFFFF, code) || code == 0)
      return error = "bad error code in \"" + s + "\"", false;
    f.Code = uint16_t(code);
    rest = rest.substr(0, colon);
  }
  // The code is already cut off, so the + must stand before the colon; in "5:8011h+" it would be
  // read as part of the code and refused.
  if (!rest.empty() && rest.back() == '+') {
    f.EveryLater = true;
    rest.pop_back();
  }
  uint64_t nth;
  if (!ParseNumber(rest, 0xFFFFFFFFu, nth) || nth == 0) return error = "bad call number in \"" + s + "\"", false;
  f.Nth = uint32_t(nth);
  fault = f;
  return true;
}

// "enospc@write3:100" gives DiskFull, Nth 3 and Room 100; "eio@read2+" gives ReadError from the
// second read on. Case does not matter, and fault is written only on success.
bool ParseDosFault(const std::string& text, TDosFault& fault, std::string& error) {
  const std::string s = LowerAscii(TrimBlanks(text));
  const size_t at = s.find('@');
  if (at == std::string::npos) return error = "expected KIND@write[N] or KIND@read[N], e.g. enospc@write3", false;
  const std::string kind = s.substr(0, at);
  std::string rest = s.substr(at + 1);
  TDosFault f;
  bool write;
  // The direction is read before the kind is judged, because eio means a different fault for each
  // and enospc goes only with write.
  if (rest.compare(0, 5, "write") == 0) write = true, rest = rest.substr(5);
  else if (rest.compare(0, 4, "read") == 0) write = false, rest = rest.substr(4);
  else return error = "expected write or read after '@' in \"" + s + "\"", false;
  if (kind == "enospc" && write) f.Kind = TDosFaultKind::DiskFull;
  else if (kind == "eio") f.Kind = write ? TDosFaultKind::WriteError : TDosFaultKind::ReadError;
  else return error = "expected enospc@write or eio@write/eio@read, got \"" + s + "\"", false;
  const size_t colon = rest.find(':');
  // The byte count comes off first, so that "enospc@write:512" still counts as having no number:
  // Room 512, from the first write on.
  if (colon != std::string::npos) {
    uint64_t room;
    if (f.Kind != TDosFaultKind::DiskFull || !ParseNumber(rest.substr(colon + 1), 0xFFFFFFFFu, room))
      return error = "bad byte count in \"" + s + "\" (only enospc takes one)", false;
    f.Room = uint32_t(room);
    rest = rest.substr(0, colon);
  }
  if (rest.empty()) {
    f.Nth = 1;  // no number: from the first transfer on
    f.EveryLater = true;
  } else {
    // A lone + leaves no digits behind and is refused by ParseNumber, unlike the empty text above.
    if (rest.back() == '+') {
      f.EveryLater = true;
      rest.pop_back();
    }
    uint64_t nth;
    if (!ParseNumber(rest, 0xFFFFFFFFu, nth) || nth == 0) return error = "bad transfer number in \"" + s + "\"", false;
    f.Nth = uint32_t(nth);
  }
  fault = f;
  return true;
}

bool ParseMachineText(const std::string& text, const std::string& source, const std::string& baseFolder,
                      TMachine& machine, std::string& error) {
  return ParseTextLines(
      text, source,
      [&](const std::string& t, int, std::string& detail) {
        // Only the first = divides the line, so a value may hold more of them: "drive=E:/a=b" maps
        // E: to "/a=b".
        const size_t eq = t.find('=');
        if (eq == std::string::npos) return detail = "expected key=value, got \"" + t + "\"", false;
        const std::string key = LowerAscii(TrimBlanks(t.substr(0, eq)));
        const std::string value = TrimBlanks(t.substr(eq + 1));
        std::string why;
        // hasValue is true even for "disk=", so empty values have to be caught key by key.
        // ValueNotAllowed arises only for the command line; its case completes the switch.
        switch (ApplySetting(key, value, true, false, baseFolder, machine, why)) {
          case TApply::Done: break;
          case TApply::UnknownKey: return detail = "unknown key \"" + key + "\"", false;
          case TApply::BadValue:
          case TApply::ValueNotAllowed: return detail = "bad value \"" + value + "\" for " + key + ": " + why, false;
        }
        return true;
      },
      error);
}

bool LoadMachineFile(const std::string& path, TMachine& machine, std::string& error) {
  std::string text;
  if (!ReadHostTextFile(path, "machine file", text, error)) return false;
  const size_t slash = path.rfind('/');
  // The slash stays on the folder, so "/pc.txt" gives "/" and not an empty base, which would mean
  // the current directory, as it does for plain "pc.txt".
  const std::string base = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return ParseMachineText(text, path, base, machine, error);
}

// The search ends at "--", so a --help meant for the program does not count.
bool HostHelpAsked(int argc, char** argv) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) return true;
  }
  return false;
}

std::string HostOptionsHelp() {
  return std::string(
             "  --disk=PATH       a hard disk: an image file or a block device (repeatable)\n"
             "  --cdrom=PATH      a CD drive with an ISO image or a CD device (repeatable)\n"
             "  --drive=L:DIR     DOS drive L: is the folder DIR (C: is / unless given)\n"
             "  --writable        disks may be written through the BIOS and the DOS drives (block\n"
             "                    devices: opened exclusively)\n"
             "  --machine=FILE    a machine description: key=value lines, read first\n"
             "  --headless        no terminal: the run follows --script\n"
             "  --script=FILE     the steps of a headless run\n"
             "  --dump=FILE       the last screen, written to FILE when the run ends\n"
             "  --size=CxR        the screen's columns and rows (") +
         ScreenSizeLimits() +
         ")\n"
         "  --clock=virtual   the clock moves only when the script says so\n"
         "  --help            this text\n"
         "  --                ends the host options: what follows goes to the program\n";
}

// programArgs receives the pointers of argv, not copies, so argv must outlive their use. With argc
// above 0 the first entry is argv[0]; the rest keep their order.
bool ParseHostOptions(int argc, char** argv, TMachine& machine, std::vector<char*>& programArgs, std::string& error) {
  programArgs.clear();
  // Without a "--" end stays argc, and the comparisons with it in the last loop never hold.
  int end = argc;  // index of "--", the end of the host options
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      end = i;
      break;
    }
  }
  // The machine file first, so that the command line adds to it and overrides it.
  for (int i = 1; i < end; ++i) {
    // "--machine" is nine characters, so index 9 must be the end or '='; "--machinery" is passed
    // over here and reported as unknown later. Index 10 is read only when index 9 is '=', and the
    // path starts there.
    if (std::strncmp(argv[i], "--machine", 9) != 0 || (argv[i][9] != 0 && argv[i][9] != '=')) continue;
    if (argv[i][9] == 0 || argv[i][10] == 0) return error = "--machine needs a file: --machine=FILE", false;
    if (!LoadMachineFile(argv[i] + 10, machine, error)) return false;
  }
  if (argc > 0) programArgs.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An argument that does not begin with "--", such as "-x", goes to the program even between
    // host options. After the first "--" everything does, a second "--" included.
    if (i > end || arg.compare(0, 2, "--") != 0) {
      programArgs.push_back(argv[i]);
      continue;
    }
    if (i == end) continue;
    const size_t eq = arg.find('=');
    // For "--disk=a=b" eq is 6, so the key is the 4 characters from index 2, "disk", and the value
    // is "a=b".
    const std::string key = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    // The first pass has loaded these files already.
    if (key == "machine") continue;
    const bool hasValue = eq != std::string::npos;
    const std::string value = hasValue ? arg.substr(eq + 1) : std::string();
    std::string detail;
    switch (ApplySetting(key, value, hasValue, true, std::string(), machine, detail)) {
      case TApply::Done: break;
      case TApply::UnknownKey:
        return error = "unknown host option \"" + arg + "\" (host options: " + kOptionList + ")", false;
      case TApply::ValueNotAllowed: return error = "host option --" + key + " takes no value", false;
      case TApply::BadValue: return error = "bad host option \"" + arg + "\": " + detail, false;
    }
  }
  return true;
}

}  // namespace host
