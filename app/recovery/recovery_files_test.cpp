/*
 * Runs the folder, file and destination calls of a recovery inside a sandbox. The calls get DOS
 * paths from Dos(), and the results of folder and file making are checked on the host's side
 * through HostPath and ReadHostFile. The suite is instantiated over Bool(), so each case runs once
 * for either parameter value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/recovery/recovery.h"
#include "platform/dos/dos_testing.h"

namespace {

using dostest::TDosSandbox;

class RecoveryFiles : public TDosSandbox {};

TEST_P(RecoveryFiles, FolderPathsAreMadeFromTheFirstMissingFolder) {
  bool Created = false;
  ASSERT_TRUE(CreateFolderPath(Dos("a/b/c").c_str(), Created));
  EXPECT_TRUE(Created);
  EXPECT_TRUE(std::filesystem::is_directory(HostPath("a/b/c")));
  ASSERT_TRUE(CreateFolderPath((Dos("a/b/c") + "\\").c_str(), Created));
  EXPECT_FALSE(Created) << "nothing new to make";
  // A file in the way is no folder, and nothing is made past it.
  WriteHostFile("f", "x");
  // The walk back from f\g stops at f, which is there but is no folder, so the call fails before g
  // is tried.
  EXPECT_FALSE(CreateFolderPath(Dos("f/g").c_str(), Created));
  EXPECT_FALSE(std::filesystem::exists(HostPath("f/g")));
}

TEST_P(RecoveryFiles, OutputFilesGetTheirMissingFoldersAndAreNeverReplaced) {
  // Both folders are missing, so the first open fails and the file comes from the second one,
  // after CreateFolderPath.
  const uint16_t Handle = CreateOutputFile(Dos("new/dir/out.bin").c_str(), 0x10);
  ASSERT_NE(Handle, 0xFFFF) << LastDosError;
  CloseFileHandle(Handle);
  EXPECT_TRUE(std::filesystem::is_regular_file(HostPath("new/dir/out.bin")));
  WriteHostFile("kept.bin", "kept");
  EXPECT_EQ(CreateOutputFile(Dos("kept.bin").c_str(), 0x10), 0xFFFF);
  EXPECT_EQ(LastDosError, deFileExists);
  EXPECT_EQ(ReadHostFile("kept.bin"), "kept");
}

TEST_P(RecoveryFiles, ATypedNameIsAFolderForSeveralItemsAndTheFileNameForOne) {
  std::filesystem::create_directory(HostPath("exists"));
  const struct {
    const char* Typed;
    bool Several;
    std::string Folder;
    const char* Override;
  } Cases[] = {
      {"exists", false, "exists\\", ""},  {"exists", true, "exists\\", ""},
      {"newname", true, "newname\\", ""},  // the user's new folder, made when files land in it
      {"newname", false, "", "newname"},   // one file saved under the typed name
      {"exists\\", true, "exists\\", ""},
  };
  for (const auto& Case : Cases) {
    // A fresh context for each case keeps a NameOverride set by one from showing up in the next.
    TRecoveryContext Context{};
    SetRecoveryDestination(Context, Dos(Case.Typed).c_str(), Case.Several);
    EXPECT_STREQ(Context.DestFolder, ("D:\\" + Case.Folder).c_str()) << Case.Typed << Case.Several;
    EXPECT_STREQ(Context.NameOverride, Case.Override) << Case.Typed << Case.Several;
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, RecoveryFiles, ::testing::Bool(), dostest::ProfileName);

}  // namespace
