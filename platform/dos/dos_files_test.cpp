/*
 * Drives the handle calls end to end: a test places a file in a host folder, works on it through
 * DOS handles, then checks the returned values, the file on the host or the number of real mode
 * calls spent. The parameterised tests run in two profiles, and LongNames() tells them apart where
 * names or call counts differ. Faults are armed just before the call they are meant to hit, so
 * statement order inside a test matters. LastDosError is shared by the whole layer and has to be
 * checked before another call replaces it.
 */
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/dos/dos_testing.h"

namespace {

using dostest::Oem;
using dostest::TDosSandbox;

// Piece boundaries fall on multiples of 4096, so a fault can be aimed at a piece by number: the
// third piece of a 3 * 4096 byte write starts at byte 8192.
class DosFiles : public TDosSandbox {
 protected:
  // A small transfer buffer, so that every transfer below goes in several pieces.
  void Adjust(host::TMachine& machine) override { machine.Extender.TransferBufferSize = 4096; }
};

// A fixed seed gives the same bytes on every run, so a failing comparison can be repeated.
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = char(random());
  return bytes;
}

TEST_P(DosFiles, CopyInBufferPiecesIsByteIdentical) {
  // 21714 bytes: the loop reads 10000, 10000, 1714 and then 0. A full chunk itself travels as
  // pieces of 4096, 4096 and 1808.
  const std::string data = RandomBytes(5 * 4096 + 1234, 7);
  WriteHostFile("source.bin", data);
  ASSERT_EQ(TransferBufferSize, 4096u);

  const uint16_t in = OpenExistingFile(Dos("source.bin").c_str(), omRead);
  ASSERT_NE(in, kNoDosHandle) << LastDosError;
  const uint16_t out = CreateOrTruncateFile(Dos("copy.bin").c_str(), faArchive, LongNameFlags);
  ASSERT_NE(out, kNoDosHandle) << LastDosError;
  // Asked before the loop on purpose: if the size query left the position at the end, the first
  // read would give 0 and the copy would stay empty.
  ASSERT_EQ(GetFileHandleSize(in), data.size());
  // Odd-sized chunks, so that pieces and chunks never line up.
  std::vector<uint8_t> chunk(10000);
  for (;;) {
    uint32_t got = 0;
    ASSERT_TRUE(ReadFileHandle(in, chunk.data(), uint32_t(chunk.size()), got));
    // The end of the file is a successful read of nothing. The short chunk of 1714 bytes before it
    // still has to be written, so a short count must not end the loop.
    if (got == 0) break;
    ASSERT_TRUE(WriteFileWhole(out, chunk.data(), got));
  }
  EXPECT_EQ(GetFileHandleSize(out), data.size());
  EXPECT_TRUE(CloseFileHandle(in));
  EXPECT_TRUE(CloseFileHandle(out));
  const std::string compare =
      "cmp -s '" + HostPath("source.bin").string() + "' '" + HostPath("copy.bin").string() + "'";
  // The comparison is left to the host, outside the layer under test, and runs after both closes.
  // Exit code 0 means identical contents.
  EXPECT_EQ(std::system(compare.c_str()), 0);
}

TEST_P(DosFiles, NamesRoundTripToTheHost) {
  // Without long names only 8.3 names can be made; the others must still work with them.
  struct {
    const char* Name;
    bool NeedsLongNames;
  } kCases[] = {
      {"A long file name with spaces.text", true},
      {"MixedCase.Txt", true},
      {"Отчёт за май.doc", true},
      {"thirteen_char.x", true},
      {"SHORT.TXT", false},
      {"ФАЙЛ.ДОК", false},
  };
  for (const auto& c : kCases) {
    if (c.NeedsLongNames && !LongNames()) continue;
    SCOPED_TRACE(c.Name);
    const uint16_t h = CreateOrTruncateFile(Dos(c.Name).c_str(), faArchive, LongNameFlags);
    ASSERT_NE(h, kNoDosHandle) << LastDosError;
    // The content is the first five bytes of the file's own name, so a file that landed under
    // another name would show. Five bytes may split a Cyrillic letter, which does no harm as they
    // are compared as bytes.
    ASSERT_TRUE(WriteFileWhole(h, c.Name, 5));
    ASSERT_TRUE(CloseFileHandle(h));
    EXPECT_EQ(ReadHostFile(c.Name), std::string(c.Name, 5)) << "the host holds the name as given, in UTF-8";

    TFindRecord rec{};
    const uint16_t search = FindFirstEntry(Dos(c.Name).c_str(), FindFilesMask, rec, false);
    ASSERT_NE(search, 0);
    // The record holds the name in the DOS code page, hence the conversion before comparing. The
    // two names that run without long names are already upper case 8.3, so a short search gives
    // them back unchanged.
    EXPECT_EQ(std::string(rec.LongName), Oem(c.Name));
    CloseFindEntry(search, rec);
  }
}

TEST_P(DosFiles, HostNamesAreFoundWhateverTheirCase) {
  WriteHostFile("Mixed.Txt", "abc");
  WriteHostFile("Прочти.txt", "где");  // 6 bytes
  for (const char* name : {"MIXED.TXT", "mixed.txt", "прочти.TXT", "ПРОЧТИ.txt"}) {
    SCOPED_TRACE(name);
    const uint16_t h = OpenExistingFile(Dos(name).c_str(), omRead);
    ASSERT_NE(h, kNoDosHandle) << LastDosError;
    // A first byte with the top bit set marks a Cyrillic name in UTF-8 and so selects the second
    // file: three letters of two bytes each, 3 + 3 = 6.
    EXPECT_EQ(GetFileHandleSize(h), 3u + (name[0] & 0x80 ? 3 : 0));
    CloseFileHandle(h);
  }
}

TEST_P(DosFiles, MissingFolderFailsWithoutAShortRetry) {
  // The counter is cumulative, so only the difference belongs to the create below.
  const uint32_t before = RealModeCalls();
  EXPECT_EQ(CreateOrTruncateFile(Dos("no such folder/x.txt").c_str(), faArchive, LongNameFlags), kNoDosHandle);
  EXPECT_EQ(LastDosError, dePathNotFound);
  // With long names the long call's answer stands; without them the short call gives it.
  EXPECT_EQ(RealModeCalls() - before, LongNames() ? 1u : 2u);
}

TEST_P(DosFiles, CreateNewOfAnExistingFileFailsWith50h) {
  WriteHostFile("there.txt", "keep");
  const uint32_t before = RealModeCalls();
  EXPECT_EQ(CreateNewFile(Dos("there.txt").c_str(), faArchive, LongNameFlags), kNoDosHandle);
  EXPECT_EQ(LastDosError, deFileExists);
  EXPECT_EQ(RealModeCalls() - before, LongNames() ? 1u : 2u);
  // The refused create must not have truncated the file on its way to the error.
  EXPECT_EQ(ReadHostFile("there.txt"), "keep");
}

TEST_P(DosFiles, FullHandleTableIsRaisedOncePerOpen) {
  WriteHostFile("f.txt", "x");
  const std::string path = Dos("f.txt");
  // Open until the handle table is full: the open that meets it raises the table once.
  std::vector<uint16_t> handles;
  int32_t largestBeforeRaise = 0;
  // A plain open leaves DosHandleCount at or below the new handle; only a raise puts it above.
  // With 19 as the largest handle so far, the open that meets the full table returns 20 and leaves
  // the count at 29. The limit of 40 stops the loop if that never happens.
  for (int i = 0; i < 40; ++i) {
    const int32_t count = DosHandleCount;
    const uint16_t h = OpenFileEx(path.c_str(), omRead, oaOpen, TDosAttr{}, LongNameFlags);
    ASSERT_NE(h, kNoDosHandle) << "open " << i << ": " << LastDosError;
    handles.push_back(h);
    if (DosHandleCount > h) {
      largestBeforeRaise = count;
      break;
    }
  }
  ASSERT_GT(largestBeforeRaise, 0) << "the handle table never filled";
  EXPECT_EQ(DosHandleCount, largestBeforeRaise + 10);
  EXPECT_EQ(handles.back(), largestBeforeRaise + 1);

  // When the system's file table is full too, the one retry fails and the open gives 4.
  host::SetDosSystemFiles(uint16_t(handles.size()));
  const int32_t count = DosHandleCount;
  const uint32_t before = RealModeCalls();
  EXPECT_EQ(OpenFileEx(path.c_str(), omRead, oaOpen, TDosAttr{}, LongNameFlags), kNoDosHandle);
  EXPECT_EQ(LastDosError, deTooManyFiles);
  EXPECT_EQ(RealModeCalls() - before, LongNames() ? 2u : 3u) << "one call, one retry after the raise";
  // The raise stands although the retry failed, so the count moves by 10 without a new handle.
  EXPECT_EQ(DosHandleCount, count + 10);
  for (uint16_t h : handles) EXPECT_TRUE(CloseFileHandle(h));
}

TEST_P(DosFiles, FullDiskGivesAShortCountThatOnlyWholeWritesRefuse) {
  const std::string data = RandomBytes(3 * 4096, 3);
  const uint16_t h = CreateOrTruncateFile(Dos("full.bin").c_str(), faArchive, LongNameFlags);
  ASSERT_NE(h, kNoDosHandle);
  // The second piece finds room for 100 bytes only.
  host::SetDosFaults({{host::TDosFaultKind::DiskFull, 2, false, 100}});
  uint32_t written = 0;
  EXPECT_TRUE(WriteFileHandle(h, data.data(), uint32_t(data.size()), written));
  EXPECT_EQ(LastDosError, 0);
  // The first piece is complete and the second stops at 100 bytes, giving 4196. The third piece is
  // never tried, or the count would be larger.
  EXPECT_EQ(written, 4096u + 100);

  host::SetDosFaults({{host::TDosFaultKind::DiskFull, 1, true, 0}});
  // With no room at all the underlying write still succeeds with a count of 0; comparing 0 with
  // the 10 bytes asked for turns it into an error.
  EXPECT_FALSE(WriteFileWhole(h, data.data(), 10));
  EXPECT_EQ(LastDosError, deDiskFull);
  EXPECT_STREQ(DosErrorText(LastDosError), "Write fault error");
  CloseFileHandle(h);
  // The same 4196 bytes as before: the refused write added nothing.
  EXPECT_EQ(ReadHostFile("full.bin"), data.substr(0, 4096 + 100));
}

TEST_P(DosFiles, FailedTransfersReportTheExtendedError) {
  const std::string data = RandomBytes(3 * 4096, 4);
  WriteHostFile("r.bin", data);
  const uint16_t h = OpenExistingFile(Dos("r.bin").c_str(), omReadWrite);
  ASSERT_NE(h, kNoDosHandle);

  host::SetDosFaults({{host::TDosFaultKind::WriteError, 3, false, 0}});
  // Starts at a value no outcome below gives, so a count left unset would be noticed.
  uint32_t count = 1;
  EXPECT_FALSE(WriteFileHandle(h, data.data(), uint32_t(data.size()), count));
  EXPECT_EQ(LastDosError, deWriteFault);
  EXPECT_EQ(count, 2u * 4096) << "the pieces before the failing one";

  // The failed write left the position after its two good pieces, at 8192. Without the rewind the
  // read would have only one piece left and never reach the second, where the fault waits.
  ASSERT_EQ(SeekFileHandle(h, 0, 0), 0u);
  host::SetDosFaults({{host::TDosFaultKind::ReadError, 2, false, 0}});
  std::string back(data.size(), '\0');
  EXPECT_FALSE(ReadFileHandle(h, back.data(), uint32_t(back.size()), count));
  EXPECT_EQ(LastDosError, deReadFault);
  // The first piece had arrived, yet the count is 0: after a failed read the caller can't rely on
  // part of the buffer.
  EXPECT_EQ(count, 0u);

  EXPECT_FALSE(ReadFileHandle(0x77, back.data(), 10, count));
  EXPECT_EQ(LastDosError, deInvalidHandle);
  CloseFileHandle(h);
}

TEST_P(DosFiles, WritingNothingLeavesTheFileWhole) {
  WriteHostFile("keep.txt", "0123456789");
  const uint16_t h = OpenExistingFile(Dos("keep.txt").c_str(), omReadWrite);
  ASSERT_NE(h, kNoDosHandle);
  ASSERT_EQ(SeekFileHandle(h, 4, 0), 4u);
  uint32_t written = 7;
  EXPECT_TRUE(WriteFileHandle(h, "", 0, written));
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(WriteFileWhole(h, "", 0));
  // An empty line still writes its CR LF, over bytes 4 and 5. The position is then 6 and the size
  // stays 10.
  EXPECT_TRUE(WriteTextLine(h, ""));
  EXPECT_EQ(GetFileHandleSize(h), 10u) << "a zero-byte 40h would have cut the file at 4";
  // The one call meant to cut does cut.
  ASSERT_EQ(SeekFileHandle(h, 6, 0), 6u);
  EXPECT_TRUE(TruncateFileHandle(h));
  CloseFileHandle(h);
  // Six bytes remain: the four before the first seek and the line end written at 4.
  EXPECT_EQ(ReadHostFile("keep.txt"), "0123\r\n");
}

TEST_P(DosFiles, SeekAndSizeKeepThePosition) {
  WriteHostFile("s.bin", std::string(1000, 'z'));
  const uint16_t h = OpenExistingFile(Dos("s.bin").c_str(), omRead);
  ASSERT_NE(h, kNoDosHandle);
  EXPECT_EQ(SeekFileHandle(h, 123, 0), 123u);
  EXPECT_EQ(GetFileHandleSize(h), 1000u);
  // Moving by 0 from the current position only reports it. 123 shows that the size query put the
  // position back.
  EXPECT_EQ(SeekFileHandle(h, 0, 1), 123u);
  // The offset wraps to FFFFFFF6h, which DOS takes as -10 from the end: 1000 - 10 = 990.
  EXPECT_EQ(SeekFileHandle(h, uint32_t(-10), 2), 990u);
  EXPECT_TRUE(CloseFileHandle(h));
  EXPECT_EQ(GetFileHandleSize(h), kNoDosPosition);
  EXPECT_EQ(LastDosError, deInvalidHandle);
  EXPECT_FALSE(CloseFileHandle(h));
}

TEST_P(DosFiles, FailedRealModeCallIsCode39) {
  WriteHostFile("a.txt", "a");
  // The current count plus one makes the very next 0300h call fail. This one fault also covers the
  // read further down.
  host::AddDpmiFault({0x0300, host::DpmiCallCount(0x0300) + 1, true, 0});
  EXPECT_EQ(OpenExistingFile(Dos("a.txt").c_str(), omRead), kNoDosHandle);
  EXPECT_EQ(LastDosError, deDpmiCallFailed);
  uint32_t got = 5;
  char byte;
  // Handle 5 need not be open: the call fails before DOS can judge the handle, so the code is not
  // deInvalidHandle.
  EXPECT_FALSE(ReadFileHandle(5, &byte, 1, got));
  EXPECT_EQ(LastDosError, deDpmiCallFailed);
  EXPECT_EQ(got, 0u);
}

TEST_P(DosFiles, SetFileTimesChangesOnlyRealTimes) {
  WriteHostFile("t.txt", "t");
  // Reads the write time back through a fresh search, independent of the handle that set it. The
  // low dword is the DOS date and time.
  auto writeTimeOf = [&] {
    TFindRecord rec{};
    const uint16_t search = FindFirstEntry(Dos("t.txt").c_str(), FindFilesMask, rec, false);
    EXPECT_NE(search, 0);
    CloseFindEntry(search, rec);
    return uint32_t(rec.WriteTime);
  };
  const uint16_t h = OpenExistingFile(Dos("t.txt").c_str(), omReadWrite);
  ASSERT_NE(h, kNoDosHandle);
  // Year 24 counts from 1980, then month 5 and day 6; seconds are stored in twos, so 5 means 10.
  // Together 30A63905h.
  const uint64_t may2004 = (uint32_t(24) << 25 | 5 << 21 | 6 << 16) | (7 << 11 | 8 << 5 | 5);  // 07:08:10
  EXPECT_TRUE(SetFileTimes(h, nullptr, nullptr, &may2004));
  // Month 1 and day 1 of year 0 give 00210000h, the earliest valid DOS date.
  const uint64_t dosEpoch = 0x00210000, zero = 0;
  EXPECT_TRUE(SetFileTimes(h, &zero, &dosEpoch, &dosEpoch));
  CloseFileHandle(h);
  EXPECT_EQ(writeTimeOf(), uint32_t(may2004)) << "1980-01-01 00:00:00 means no time";
  EXPECT_FALSE(SetFileTimes(h, nullptr, nullptr, &may2004)) << "the write time's failure fails the call";
  EXPECT_EQ(LastDosError, deInvalidHandle);
}

// A path as a Linux user types it: '/' between the parts, from C:'s root, the host's root.
TEST_P(DosFiles, LinuxPathsOpen) {
  std::filesystem::create_directories(HostPath("CONF"));
  WriteHostFile("CONF/X.INI", "ini");
  const std::string path = (Root / "CONF/X.INI").string();
  const uint16_t h = OpenExistingFile(path.c_str(), omRead);
  ASSERT_NE(h, kNoDosHandle) << LastDosError;
  // Zeroed and one byte longer than the read, so the three bytes end as a string.
  char text[4] = {};
  uint32_t got = 0;
  EXPECT_TRUE(ReadFileHandle(h, text, 3, got));
  EXPECT_STREQ(text, "ini");
  EXPECT_TRUE(CloseFileHandle(h));
}

// With file times in the slots, a DOS time becomes one through 71A7h, or where DOS lacks it
// by the layer's own reckoning: both give the same value.
TEST_P(DosFiles, DosTimeToFileTimeInEitherProfile) {
  // The mode is global, so it goes back to 1 at the end for the tests that follow.
  DosTimesMode = 0;
  const uint32_t when = (2000 - 1980) << 25 | 2 << 21 | 29 << 16 | 12 << 11 | 34 << 5 | 28;  // 2000-02-29 12:34:56
  uint64_t slot = 0;
  ASSERT_TRUE(DosTimeToFileTime(when, slot));
  // Unix seconds of that moment, plus the seconds from 1601 to 1970, in units of 100 ns. The leap
  // day of 2000 also checks the century rule.
  EXPECT_EQ(slot, (951827696ull + 11644473600ull) * 10000000ull);
  EXPECT_EQ(FileTimeToDosTime(&slot), when);
  // A DOS time of 0 is no time: the call refuses it and clears the slot, which still held the
  // earlier value.
  EXPECT_FALSE(DosTimeToFileTime(0, slot));
  EXPECT_EQ(slot, 0u);
  DosTimesMode = 1;
}

INSTANTIATE_TEST_SUITE_P(Profiles, DosFiles, ::testing::Bool(), dostest::ProfileName);

// Runs outside the sandbox, so it resets the layer itself. In mode 1 the slot's low dword already
// is the DOS value; in mode 0 the slot counts 100 ns units from 1601. The hour case adds 1800
// steps of two seconds, which sets the hour field, bit 11, to 1.
TEST(DosFileTimes, DosValueOfAFileTimeSlot) {
  dostest::ResetDosLayer();
  struct {
    uint8_t TimesMode;
    uint64_t Slot;
    uint32_t Dos;
  } kCases[] = {
      {1, 0x1234567800210000ull, 0},  // the low dword only, and it is "no time"
      {1, 0x00000000309A4105ull, 0x309A4105},
      {0, 0, 0},
      {0, 119600064000000000ull, 0},                                           // 1980-01-01 00:00:00
      {0, 119600064000000000ull + 20000000ull * 1800, 0x00210000 | 1u << 11},  // one hour later
      {0, 100, 0},                                                             // before 1980
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Slot);
    DosTimesMode = c.TimesMode;
    EXPECT_EQ(FileTimeToDosTime(&c.Slot), c.Dos);
  }
  DosTimesMode = 1;
}

}  // namespace
