// Folder views kept between int 21h calls: each folder listed once, and every change seen,
// whether this DOS made it or another program did.
#include "host/dos/dos_folder_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "host/dos/dos_testing.h"

namespace host {
namespace {

class DosFolderCacheTest : public TDosTest {
 public:
  void SetUp() override {
    TDosTest::SetUp();
    ASSERT_EQ(mkdir(HostPath("many").c_str(), 0777), 0);
  }
  struct timespec FolderWriteTime(const std::string& relative) const {
    struct stat info = {};
    EXPECT_EQ(stat(HostPath(relative).c_str(), &info), 0);
    return info.st_mtim;
  }
  // Puts the folder's write time back, as a program that hides its change would.
  void SetFolderWriteTime(const std::string& relative, const struct timespec& t) const {
    const struct timespec times[2] = {{0, UTIME_OMIT}, t};
    EXPECT_EQ(utimensat(AT_FDCWD, HostPath(relative).c_str(), times, 0), 0);
  }
};

// Names that are no exact host name need the folder's view: lookups, a failed open, a
// create, a lookup of what was created and a search share one listing.
TEST_F(DosFolderCacheTest, AFolderIsListedOnceForLookupsCreatesAndSearches) {
  for (int i = 1; i <= 300; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "many/Long shared prefix %03d.txt", i);
    WriteHostFile(name, std::to_string(i));
  }
  const uint64_t before = FolderListings();
  EXPECT_EQ(Contents("D:\\many\\long shared prefix 007.TXT"), "7");
  EXPECT_EQ(Contents("D:\\many\\LONGSH~9.TXT"), "9");
  EXPECT_EQ(Contents("D:\\many\\missing name.txt"), "error 2");
  EXPECT_EQ(CreateWith("D:\\many\\New Long Name.txt", "new"), 0);
  EXPECT_EQ(Contents("D:\\many\\NEW LONG NAME.TXT"), "new");
  EXPECT_EQ(FirstLongMatch("D:\\many\\new*"), "New Long Name.txt");
  EXPECT_EQ(PathCall(0x4100, "D:\\many\\new long name.txt").Carry(), false);
  EXPECT_EQ(FirstLongMatch("D:\\many\\new*"), "error 2");
  EXPECT_EQ(FolderListings() - before, 1u);
}

// With a watch or with the folder's times alone: what another program makes, renames or
// removes is seen at the next call, even when it puts the folder's write time back.
class DosFolderOutsideTest : public DosFolderCacheTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DosFolderOutsideTest, ChangesFromOutsideAreSeen) {
  UseFolderWatches(GetParam());
  WriteHostFile("many/First File.txt", "first");
  EXPECT_EQ(Contents("D:\\many\\FIRST FILE.TXT"), "first");
  WriteHostFile("many/Added Later.txt", "added");
  EXPECT_EQ(Contents("D:\\many\\added later.TXT"), "added");
  ASSERT_EQ(rename(HostPath("many/Added Later.txt").c_str(), HostPath("many/Renamed.txt").c_str()), 0);
  EXPECT_EQ(Contents("D:\\many\\ADDED LATER.TXT"), "error 2");
  EXPECT_EQ(Contents("D:\\many\\RENAMED.TXT"), "added");
  ASSERT_EQ(unlink(HostPath("many/Renamed.txt").c_str()), 0);
  EXPECT_EQ(Contents("D:\\many\\renamed.TXT"), "error 2");
  const struct timespec written = FolderWriteTime("many");
  WriteHostFile("many/Hidden.txt", "hidden");
  SetFolderWriteTime("many", written);
  EXPECT_EQ(Contents("D:\\many\\HIDDEN.TXT"), "hidden");
  EXPECT_EQ(FirstLongMatch("D:\\many\\hid*"), "Hidden.txt");
}

INSTANTIATE_TEST_SUITE_P(Guards, DosFolderOutsideTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Watch" : "Times"; });

// More changes from outside than one read of the watch's events holds: every one of them is
// followed, and a create in another case of a name made outside finds that name taken.
TEST_F(DosFolderCacheTest, ABurstOfOutsideChangesIsFollowedWhole) {
  EXPECT_EQ(Contents("D:\\many\\FIRST.TXT"), "error 2");  // the folder is listed and watched
  const uint64_t before = FolderListings();
  for (int i = 1; i <= 1500; ++i) {
    char name[96];
    std::snprintf(name, sizeof name, "many/A rather long name made outside, number %04d.txt", i);
    WriteHostFile(name, std::to_string(i));
  }
  ASSERT_EQ(unlink(HostPath("many/A rather long name made outside, number 0750.txt").c_str()), 0);
  EXPECT_EQ(Contents("D:\\many\\A RATHER LONG NAME MADE OUTSIDE, NUMBER 1500.TXT"), "1500");
  EXPECT_EQ(Contents("D:\\many\\a rather long name made outside, number 0001.TXT"), "1");
  EXPECT_EQ(Contents("D:\\many\\A RATHER LONG NAME MADE OUTSIDE, NUMBER 0750.TXT"), "error 2");
  EXPECT_EQ(FolderListings() - before, 0u) << "followed, not listed again";
  Open("D:\\many\\A RATHER LONG NAME MADE OUTSIDE, NUMBER 1499.TXT", 0x2002, 0x10);
  EXPECT_EQ(Error, 0x50);
  EXPECT_EQ(ReadHostFile("many/A rather long name made outside, number 1499.txt"), "1499");
  EXPECT_EQ(CreateWith("D:\\many\\A RATHER LONG NAME MADE OUTSIDE, NUMBER 0750.TXT", "again"), 0);
  EXPECT_EQ(Contents("D:\\many\\a rather long name made outside, number 0750.txt"), "again");
}

// Without a watch a view is kept only while the folder's times say that nothing changed, and
// only once those times lie further back than their granularity before the listing.
TEST_F(DosFolderCacheTest, WithoutAWatchTheTimesDecide) {
  WriteHostFile("many/Settled File.txt", "settled");
  std::this_thread::sleep_for(std::chrono::milliseconds(3100));
  UseFolderWatches(false);
  const uint64_t before = FolderListings();
  EXPECT_EQ(Contents("D:\\many\\SETTLED FILE.TXT"), "settled");
  EXPECT_EQ(Contents("D:\\many\\settled file.TXT"), "settled");
  EXPECT_EQ(Contents("D:\\many\\missing name.txt"), "error 2");
  EXPECT_EQ(FolderListings() - before, 1u) << "times long past: one listing";
  const struct timespec written = FolderWriteTime("many");
  WriteHostFile("many/New.txt", "new");
  SetFolderWriteTime("many", written);  // the change time still moves
  EXPECT_EQ(Contents("D:\\many\\NEW.TXT"), "new");
  EXPECT_EQ(FolderListings() - before, 2u);
  EXPECT_EQ(Contents("D:\\many\\new.TXT"), "new");
  EXPECT_EQ(FolderListings() - before, 3u) << "a folder changed just now is listed again";
}

}  // namespace
}  // namespace host
