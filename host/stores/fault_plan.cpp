/*
 * Turns the text of the settings readonly, diskfault and diskevent into the options of a disk in a
 * TStorageDescription. ApplyDiskSetting chooses by key, values with several parts are split at the
 * colons, and a small parser checks each part. The first bad part ends the work with false and a
 * message in error. Options are touched only after the whole value has parsed, so a refused
 * setting leaves the storage as it was. Disks must be declared before the settings that name them.
 */
#include "host/stores/fault_plan.h"

#include <vector>

#include "host/strings.h"

namespace host {
namespace {

struct TKindName {
  const char* Name;
  TSectorOutcome Kind;
};
// ParseKind compares against text already in lower case, so the names here must be lower case too.
// Their order is also the order in the error message.
constexpr TKindName kKinds[] = {
    {"unreadable", TSectorOutcome::Unreadable},
    {"notfound", TSectorOutcome::NotFound},
    {"writeprotect", TSectorOutcome::WriteProtected},
    {"notready", TSectorOutcome::NotReady},
    {"timeout", TSectorOutcome::TimeOut},
    {"mediachange", TSectorOutcome::MediaChanged},
    {"devicefault", TSectorOutcome::DeviceFault},
    {"aborted", TSectorOutcome::Aborted},
    {"corrected", TSectorOutcome::Corrected},
};

// Decimal, or hexadecimal with an 'h' suffix; 64 bits.
bool ParseNumber(const std::string& text, uint64_t& value) {
  // "31" and "1fh" both give 31. "1f" is refused for want of the suffix, and a lone "h" because no
  // digit is left.
  std::string s = text;
  uint64_t base = 10;
  if (!s.empty() && s.back() == 'h') {
    base = 16;
    s.pop_back();
  }
  if (s.empty()) return false;
  uint64_t v = 0;
  for (char c : s) {
    uint64_t d;
    if (c >= '0' && c <= '9') d = uint64_t(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') d = uint64_t(c - 'a' + 10);
    else return false;
    // Tests for overflow before it happens. In decimal, with v at 1844674407370955161, a next
    // digit of 5 just reaches UINT64_MAX and passes, while a 6 is refused.
    if (v > (UINT64_MAX - d) / base) return false;
    v = v * base + d;
  }
  value = v;
  return true;
}

// A word with a number glued to it: "times3".
bool ParseWordNumber(const std::string& text, const std::string& word, uint64_t& number) {
  // substr runs only once the word has matched, so its start is never past the end of the text.
  // The bare word fails, since no digits follow it.
  return text.compare(0, word.size(), word) == 0 && ParseNumber(text.substr(word.size()), number);
}

std::vector<std::string> SplitColons(const std::string& text) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t colon = text.find(':', from);
    // Empty parts are kept, so the number of parts is the number of colons plus one: "0::5" gives
    // "0", "" and "5".
    parts.push_back(TrimBlanks(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from)));
    if (colon == std::string::npos) return parts;
    from = colon + 1;
  }
}

// The disk number of a setting: one of the disks declared so far.
bool ParseDisk(const std::string& text, const TStorageDescription& storage, uint32_t& disk, std::string& error) {
  uint64_t n;
  if (!ParseNumber(text, n) || n > UINT32_MAX) return error = "bad disk number \"" + text + "\"", false;
  if (n >= storage.Disks.size()) {
    return error = "no disk " + std::to_string(n) + " above this line (disk= lines declare disks 0, 1, ...; " +
                   std::to_string(storage.Disks.size()) + " so far)",
           false;
  }
  // The checks above have bounded n, so the cast loses nothing.
  disk = uint32_t(n);
  return true;
}

// A single LBA sets both ends, so "7" becomes 7 to 7. Each end carries its own suffix: "10-1fh"
// runs from 10 to 31.
bool ParseRange(const std::string& text, TFaultRule& rule, std::string& error) {
  const size_t dash = text.find('-');
  uint64_t first, last;
  const bool ok = dash == std::string::npos
                      ? ParseNumber(text, first) && (last = first, true)
                      : ParseNumber(text.substr(0, dash), first) && ParseNumber(text.substr(dash + 1), last);
  if (!ok || last < first) return error = "bad sector range \"" + text + "\" (expected LBA or FIRST-LAST)", false;
  rule.First = first;
  rule.Last = last;
  return true;
}

bool ParseKind(const std::string& text, TSectorOutcome& kind, std::string& error) {
  std::string names;
  for (const TKindName& k : kKinds) {
    if (text == k.Name) return kind = k.Kind, true;
    // The list of names grows during the search, so it is complete exactly when no kind has
    // matched.
    names += names.empty() ? "" : ", ";
    names += k.Name;
  }
  return error = "unknown fault kind \"" + text + "\" (kinds: " + names + ")", false;
}

// "times0" is refused but "after0" is accepted; "always" leaves Count at its default.
bool ParseWhen(const std::string& text, TFaultRule& rule, std::string& error) {
  uint64_t n;
  if (text == "always") rule.When = TFaultWhen::Always;
  else if (ParseWordNumber(text, "times", n) && n > 0) rule.When = TFaultWhen::Times, rule.Count = n;
  else if (ParseWordNumber(text, "after", n)) rule.When = TFaultWhen::After, rule.Count = n;
  else return error = "bad \"" + text + "\" (expected always, timesN with N > 0, or afterN)", false;
  return true;
}

// "random" means the same as "random1", and "partial" the same as "partial4294967295". The range
// check on partialN comes before the cast to 32 bits.
bool ParseData(const std::string& text, TFaultRule& rule, std::string& error) {
  uint64_t n;
  if (text == "zeros") rule.Data = TFaultData::Zeros;
  else if (text == "keep") rule.Data = TFaultData::Keep;
  else if (text == "random") rule.Data = TFaultData::Random, rule.Seed = 1;
  else if (ParseWordNumber(text, "random", n)) rule.Data = TFaultData::Random, rule.Seed = n;
  else if (text == "partial") rule.Data = TFaultData::Partial, rule.PartialSectors = UINT32_MAX;
  else if (ParseWordNumber(text, "partial", n) && n <= UINT32_MAX)
    rule.Data = TFaultData::Partial, rule.PartialSectors = uint32_t(n);
  else
    return error = "bad data \"" + text + "\" (expected zeros, random, randomSEED, keep, partial or partialN)", false;
  return true;
}

bool ParseFault(const std::string& text, const TStorageDescription& storage, uint32_t& disk, TFaultRule& rule,
                std::string& error) {
  const std::vector<std::string> parts = SplitColons(LowerAscii(TrimBlanks(text)));
  if (parts.size() < 4 || parts.size() > 6)
    return error = "expected DISK:OP:LBA[-LBA]:KIND[:WHEN[:DATA]], e.g. 0:read:100-103:unreadable", false;
  // Parsing fills this local rule, so the caller's rule changes only on success. The disk number
  // is already set once the first part is good.
  TFaultRule r;
  if (!ParseDisk(parts[0], storage, disk, error)) return false;
  if (parts[1] == "read") r.Op = TFaultOp::Read;
  else if (parts[1] == "write") r.Op = TFaultOp::Write;
  else if (parts[1] == "any") r.Op = TFaultOp::Any;
  else return error = "bad operation \"" + parts[1] + "\" (expected read, write or any)", false;
  if (!ParseRange(parts[2], r, error) || !ParseKind(parts[3], r.Kind, error)) return false;
  // WHEN and DATA are optional from the right: DATA needs a WHEN before it, and a part left out
  // keeps the TFaultRule default.
  if (parts.size() > 4 && !ParseWhen(parts[4], r, error)) return false;
  if (parts.size() > 5 && !ParseData(parts[5], r, error)) return false;
  rule = r;
  return true;
}

// The options of disk Disk, made when it has none yet.
TDiskOptions& OptionsOf(TStorageDescription& storage, uint32_t disk) {
  // Disks below this one get default options on the way: a first setting for disk 2 makes three
  // entries. A later resize can move them, so the returned reference is for immediate use.
  if (storage.DiskOptions.size() <= disk) storage.DiskOptions.resize(size_t(disk) + 1);
  return storage.DiskOptions[disk];
}

}  // namespace

bool ApplyDiskSetting(const std::string& key, const std::string& value, TStorageDescription& storage,
                      std::string& error) {
  uint32_t disk;
  if (key == "readonly") {
    if (!ParseDisk(LowerAscii(value), storage, disk, error)) return false;
    OptionsOf(storage, disk).ReadOnly = true;
    return true;
  }
  if (key == "diskfault") {
    TFaultRule rule;
    if (!ParseFault(value, storage, disk, rule, error)) return false;
    // Rules are appended, so several diskfault lines for one disk add up in the order they were
    // applied.
    OptionsOf(storage, disk).Faults.Rules.push_back(rule);
    return true;
  }
  if (key == "diskevent") {
    const std::vector<std::string> parts = SplitColons(LowerAscii(TrimBlanks(value)));
    if (parts.size() != 3) return error = "expected DISK:mediachange:N, e.g. 0:mediachange:5", false;
    if (!ParseDisk(parts[0], storage, disk, error)) return false;
    if (parts[1] != "mediachange") return error = "unknown event \"" + parts[1] + "\" (expected mediachange)", false;
    uint64_t command;
    if (!ParseNumber(parts[2], command) || command == 0)
      return error = "bad command number \"" + parts[2] + "\" (the disk's commands count from 1)", false;
    OptionsOf(storage, disk).Faults.MediaChanges.push_back(command);
    return true;
  }
  return error = "not a disk setting", false;
}

}  // namespace host
