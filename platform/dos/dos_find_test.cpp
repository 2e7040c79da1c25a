/*
 * Checks folder searches against files made on the host, in a profile with long names and one
 * without. A search fills one record step by step, and a short search also keeps its DOS state
 * inside that record, so the same record has to go from the first step through to the close.
 * ListFolder gathers a whole search into a map for the listing test; the others walk the record
 * directly to check its fields, its sizes and its survival between steps.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "platform/dos/dos_testing.h"

namespace {

using dostest::Oem;
using dostest::TDosSandbox;

// Copied out of the record, because the next step overwrites it.
struct TEntry {
  uint32_t Attributes;
  uint64_t Size;
  std::string ShortName;
};

// Every entry of a search, by LongName.
std::map<std::string, TEntry> ListFolder(const std::string& mask, bool shortOnly, bool& allShort) {
  // Keyed by name, so an entry reported twice collapses into one and shows up as a wrong count in
  // the caller. When nothing matches, the map is empty and allShort stays true.
  std::map<std::string, TEntry> entries;
  TFindRecord rec{};
  allShort = true;
  const uint16_t search = FindFirstEntry(mask.c_str(), FindEntriesMask, rec, shortOnly);
  if (search == 0) return entries;
  int steps = 0;
  do {
    allShort = allShort && IsShortSearch(rec);
    entries[rec.LongName] = {rec.Attributes, uint64_t(rec.SizeHigh) << 32 | rec.SizeLow, rec.ShortName};
    // A search that keeps returning entries fails here instead of hanging the run.
    if (++steps > 1000) {
      ADD_FAILURE() << "the search never ends";
      break;
    }
  } while (FindNextEntry(search, rec));
  // Checked before the close, which sets LastDosError to 0 for a short search.
  EXPECT_EQ(LastDosError, deNoMoreFiles);
  EXPECT_TRUE(CloseFindEntry(search, rec));
  return entries;
}

class DosFind : public TDosSandbox {};

TEST_P(DosFind, ListingHoldsWhatTheHostFolderHolds) {
  // The files hold their own names, so their sizes differ in step with the names. "X" has no
  // extension and must still match *.*.
  const char* kNames[] = {"readme.txt", "Mixed Case Name.Text", "Документ.txt", "a-name-over-twelve.bin", "X"};
  for (const char* name : kNames) WriteHostFile(name, name);
  std::filesystem::create_directory(HostPath("Sub Folder"));

  bool allShort = false;
  const auto entries = ListFolder(Dos("*.*"), false, allShort);
  size_t hostCount = 0;
  for (const auto& item : std::filesystem::directory_iterator(Root)) {
    ++hostCount;
    // Without long names the listing holds 8.3 names that can't be looked up by host name; there
    // only the count and the form of the names are compared.
    if (!LongNames()) continue;
    const std::string name = Oem(item.path().filename().string());
    SCOPED_TRACE(name);
    ASSERT_EQ(entries.count(name), 1u);
    const TEntry& e = entries.at(name);
    EXPECT_EQ((e.Attributes & faFolder) != 0, item.is_directory());
    if (!item.is_directory()) {
      EXPECT_EQ(e.Size, item.file_size());
    }
    EXPECT_FALSE(e.ShortName.empty()) << "every entry has a name for short calls";
  }
  EXPECT_EQ(entries.size(), hostCount);
  EXPECT_EQ(allShort, !LongNames());
  if (!LongNames()) {
    // The short search names each entry in 8.3 form, in both fields.
    for (const auto& [name, e] : entries) {
      SCOPED_TRACE(name);
      EXPECT_EQ(name, e.ShortName);
      EXPECT_LE(name.size(), 12u);
    }
    EXPECT_EQ(entries.count("README.TXT"), 1u);
  }
}

TEST_P(DosFind, ShortSearchFillsBothNamesAndNoHighSize) {
  WriteHostFile("data.bin", std::string(777, 'd'));
  for (bool shortOnly : {true, false}) {
    // With long names an unforced search would be a long one. Without them it falls back to the
    // short search, which must fill the record just as the forced one does.
    if (!shortOnly && LongNames()) continue;
    TFindRecord rec;
    // Filled with junk, so a field the search forgets to set can't pass as zero.
    std::memset(&rec, 0xEE, sizeof rec);
    const uint16_t search = FindFirstEntry(Dos("data.*").c_str(), FindFilesMask, rec, shortOnly);
    ASSERT_EQ(search, 1);
    EXPECT_TRUE(IsShortSearch(rec));
    EXPECT_STREQ(rec.LongName, "DATA.BIN");
    EXPECT_STREQ(rec.ShortName, "DATA.BIN");
    // The record is packed and the test macros take references, so its wider fields are copied
    // through a cast first.
    EXPECT_EQ(uint64_t(rec.SizeLow), 777u);
    EXPECT_EQ(uint64_t(rec.SizeHigh), 0u);
    EXPECT_EQ(uint64_t(rec.CreationTime), 0u);
    EXPECT_EQ(uint64_t(rec.AccessTime), 0u);
    EXPECT_NE(uint64_t(rec.WriteTime), 0u);
    // With DOS times in the slots, only the low dword carries the time.
    EXPECT_EQ(rec.WriteTime >> 32, 0u);
    EXPECT_FALSE(FindNextEntry(search, rec));
    EXPECT_TRUE(CloseFindEntry(search, rec));
  }
}

TEST_P(DosFind, SizeAbove4GiBIsLowDwordFirst) {
  const int fd = open(HostPath("BIG.IMG").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // 5 GiB + 3 is 4 GiB, a high dword of 1, plus 1 GiB + 3 in the low dword. Swapped dwords could
  // not pass both checks.
  ASSERT_EQ(ftruncate(fd, (off_t(5) << 30) + 3), 0);  // sparse: takes no room
  close(fd);
  TFindRecord rec{};
  const uint16_t search = FindFirstEntry(Dos("BIG.IMG").c_str(), FindFilesMask, rec, false);
  ASSERT_NE(search, 0);
  if (!LongNames()) {
    // A short search has no high dword to give.
    EXPECT_TRUE(IsShortSearch(rec));
    // Returning without a close leaves nothing open: closing a short search calls no DOS function.
    EXPECT_EQ(uint64_t(rec.SizeHigh), 0u);
    return;
  }
  EXPECT_FALSE(IsShortSearch(rec));
  EXPECT_EQ(uint64_t(rec.SizeLow), (1u << 30) + 3);
  EXPECT_EQ(uint64_t(rec.SizeHigh), 1u);
  // DOS leaves the short name empty when it equals the long one.
  EXPECT_STREQ(rec.ShortName, "BIG.IMG") << "a name of at most 12 characters serves as its own short name";
  CloseFindEntry(search, rec);
}

TEST_P(DosFind, ShortSearchSurvivesOtherCallsBetweenSteps) {
  std::set<std::string> want;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "F" + std::to_string(i) + ".TXT";
    // The sizes run from 100 to 105, so the size in the record tells whether the name and the file
    // belong together.
    WriteHostFile(name, std::string(100 + i, 'x'));
    want.insert(name);
  }
  TFindRecord rec{};
  // Forced short, so that both profiles test the search block kept in the record.
  const uint16_t search = FindFirstEntry(Dos("*.TXT").c_str(), FindFilesMask, rec, true);
  ASSERT_EQ(search, 1);
  std::set<std::string> seen;
  int steps = 0;
  do {
    seen.insert(rec.LongName);
    // Reading the file fills the transfer buffer where the search block was.
    const uint16_t h = OpenExistingFile(Dos(rec.LongName).c_str(), omRead);
    ASSERT_NE(h, kNoDosHandle);
    char bytes[200];
    uint32_t got = 0;
    EXPECT_TRUE(ReadFileHandle(h, bytes, sizeof bytes, got));
    EXPECT_EQ(got, uint64_t(rec.SizeLow));
    CloseFileHandle(h);
  } while (++steps < 20 && FindNextEntry(search, rec));
  EXPECT_EQ(seen, want);
}

TEST_P(DosFind, NothingToFindGivesZero) {
  TFindRecord rec{};
  EXPECT_EQ(FindFirstEntry(Dos("*.none").c_str(), FindFilesMask, rec, false), 0);
  // The long search's error is replaced by that of the short one tried after it, and either code
  // means that no entry matched.
  EXPECT_TRUE(LastDosError == deFileNotFound || LastDosError == deNoMoreFiles) << LastDosError;
  EXPECT_EQ(FindFirstEntry(Dos("missing/*.*").c_str(), FindFilesMask, rec, false), 0);
  EXPECT_EQ(LastDosError, dePathNotFound);
}

INSTANTIATE_TEST_SUITE_P(Profiles, DosFind, ::testing::Bool(), dostest::ProfileName);

}  // namespace
