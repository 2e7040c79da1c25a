/*
 * Runs StartMachine and EndMachine on made-up command lines and checks the argument list the
 * program would receive. StartWith does one full start and end per call and hands back copies of
 * the arguments. One test covers the conversion to code page 866, the other the DOS path that
 * takes the place of argv[0]. All runs are headless, so no terminal is needed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/dos/dos_paths.h"
#include "host/machine.h"

namespace {

// The program's arguments after StartMachine, with Options in front of the host options.
std::vector<std::string> StartWith(std::vector<std::string> args) {
  // The pointers refer into args, which must stay unchanged until StartMachine has returned.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  std::vector<char*> programArgs;
  std::string error;
  EXPECT_TRUE(host::StartMachine(int(argv.size()), argv.data(), programArgs, error)) << error;
  std::vector<std::string> out(programArgs.begin(), programArgs.end());
  host::EndMachine(0);
  return out;
}

std::filesystem::path Executable() { return std::filesystem::canonical("/proc/self/exe"); }

TEST(MachineArgs, ArgumentsArriveInCodePage866) {
  // The literal is split after \xFF because the b that follows is a hex digit and would extend the
  // escape.
  const std::vector<std::string> args =
      StartWith({"salvage", "--headless", "-ini\xD0\xBA\xD0\xBE\xD0\xBD\xD1\x84.ini",  // "конф"
                 "\xE2\x96\x91",                                                       // U+2591 light shade
                 "\xE6\x97\xA5\xE2\x82\xAC",                                           // CJK and the euro sign
                 "a\xFF"
                 "b\xD0",
                 "", "--", "--e"});
  // Nine go in; --headless and the first -- are taken out, while --e stays because it follows --.
  ASSERT_EQ(args.size(), 7u);
  EXPECT_EQ(args[1], "-ini\xAA\xAE\xAD\xE4.ini");
  EXPECT_EQ(args[2], "\xB0");
  EXPECT_EQ(args[3], "??") << "characters the code page lacks";
  EXPECT_EQ(args[4], "a?b?") << "bytes that are not UTF-8, a character cut short";
  EXPECT_EQ(args[5], "");
  EXPECT_EQ(args[6], "--e");
}

TEST(MachineArgs, TheProgramPathIsItsDosPathOnTheDeepestDrive) {
  const std::filesystem::path exe = Executable();
  // In the last case C:, E: and F: all hold the executable; E: wins by depth although F: is
  // scanned after it.
  struct {
    std::vector<std::string> Options;
    std::string Prefix;
  } kCases[] = {
      {{}, "C:\\"},
      {{"--drive=E:" + exe.parent_path().string()}, "E:\\"},
      {{"--drive=E:" + exe.parent_path().string(), "--drive=F:" + exe.parent_path().parent_path().string()}, "E:\\"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.Options));
    std::vector<std::string> args{"anything"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    args.push_back("--headless");
    const std::vector<std::string> programArgs = StartWith(args);
    ASSERT_EQ(programArgs.size(), 1u);
    const std::string& path = programArgs[0];
    EXPECT_EQ(path.substr(0, 3), c.Prefix);
    EXPECT_EQ(path.find('/'), std::string::npos) << path;
    // The path leads DOS back to the executable.
    host::TDosPath resolved;
    ASSERT_EQ(host::ResolveDosPath(path, resolved), 0) << path;
    EXPECT_TRUE(resolved.Exists);
    EXPECT_EQ(std::filesystem::canonical(resolved.Host), exe);
  }
}

}  // namespace
