/*
 * Tests of the DOS path and file services, each run with both values of a Bool parameter; what is
 * expected follows LongNames(), so the same calls are checked with and without long names.
 */
#include <cstring>
#include <string>

#include "platform/dos_testing.h"

namespace {

class DosServices : public dostest::TDosSandbox {};

TEST_P(DosServices, ShortPathOrCopyAlwaysGivesAPath) {
  // The name alone has 90 characters, so the path passes the limit of 79, and no such file is
  // created.
  const std::string path = Dos(std::string(90, 'n'));
  char buffer[260];
  GetShortPathOrCopy(path.c_str(), buffer);
  if (!LongNames()) {
    EXPECT_EQ(std::string(buffer), path.substr(0, 79)) << "without the conversion, a copy cut to 79";
  } else {
    EXPECT_GT(std::strlen(buffer), 0u);
  }
}

TEST_P(DosServices, AttributesByFind) {
  std::filesystem::create_directory(HostPath("FOLDER"));
  uint16_t attr = 0;
  bool shortSearch = !LongNames();
  ASSERT_TRUE(GetPathAttrByFind(Dos("FOLDER").c_str(), attr, shortSearch));
  EXPECT_EQ(attr & faFolder, faFolder);
  EXPECT_EQ(shortSearch, !LongNames());
  EXPECT_FALSE(GetPathAttrByFind(Dos("NONE").c_str(), attr, shortSearch));
  EXPECT_EQ(attr, 0);
}

TEST_P(DosServices, FileTimesThatCannotBeReadAreZeroed) {
  WriteHostFile("T.TXT", "t");
  const uint16_t h = OpenExistingFile(Dos("T.TXT").c_str(), omRead);
  ASSERT_NE(h, kNoDosHandle);
  ASSERT_TRUE(CloseFileHandle(h));
  // Nonzero starts: the OR below gives 0 only if the failed call cleared all three.
  uint64_t creation = 1, access = 2, write = 3;
  EXPECT_FALSE(GetFileTimes(h, &creation, &access, &write));
  EXPECT_EQ(creation | access | write, 0u);
  EXPECT_EQ(GetFileDosTime(h), 0u);
}

INSTANTIATE_TEST_SUITE_P(Profiles, DosServices, ::testing::Bool(), dostest::ProfileName);

}  // namespace
