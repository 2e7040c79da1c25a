/*
 * Tests for the host option and machine-file parsers, run on literal input. Command lines go
 * through a helper that turns words into an argv array, calls ParseHostOptions and hands back the
 * result, the machine, the remaining arguments and the error in one value. Machine text is passed
 * straight to ParseMachineText with a made-up source name and base folder, so those tests need no
 * file. The last test joins both paths by writing a temporary machine file and naming it on a
 * command line.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace host {
namespace {

// What one parse left behind. Ok has no initial value, so it means something only after Parse has
// set it.
struct TParsed {
  bool Ok;
  TMachine Machine;
  std::vector<std::string> Args;
  std::string Error;
};

// Words is taken by value because the parser wants writable char pointers. The array has no null
// entry after the last argument, so the parser may rely on argc alone here.
TParsed Parse(std::vector<std::string> words) {
  std::vector<char*> argv;
  // The loop variable must be a reference: a pointer into a copy would dangle after each turn.
  for (std::string& w : words) argv.push_back(w.data());
  TParsed p;
  std::vector<char*> args;
  p.Ok = ParseHostOptions(int(argv.size()), argv.data(), p.Machine, args, p.Error);
  // Copied into strings because the pointers may lead into words, which is gone once this function
  // returns.
  for (char* a : args) p.Args.push_back(a);
  return p;
}

TEST(HostOptions, HostOptionsAreTakenOutAndProgramOptionsKeptInOrder) {
  const TParsed p = Parse({"salvage", "/b", "--disk=a.img", "-x", "--drive=d:/tmp", "--disk=/dev/sdb", "--writable",
                           "file", "--headless", "--script=s.txt", "--dump=out.txt", "--size=132x43", "--cdrom=cd.iso",
                           "--clock=virtual", "last"});
  ASSERT_TRUE(p.Ok) << p.Error;
  EXPECT_EQ(p.Args, (std::vector<std::string>{"salvage", "/b", "-x", "file", "last"}));
  EXPECT_EQ(p.Machine.Storage.Disks, (std::vector<std::string>{"a.img", "/dev/sdb"}));
  EXPECT_EQ(p.Machine.Storage.CdRoms, (std::vector<std::string>{"cd.iso"}));
  // An ASSERT, since indexing an empty vector below would be undefined.
  ASSERT_EQ(p.Machine.Dos.Drives.size(), 1u);
  // The option gave a lower-case d, so this also pins the folding to upper case.
  EXPECT_EQ(p.Machine.Dos.Drives[0].Letter, 'D');
  EXPECT_EQ(p.Machine.Dos.Drives[0].Folder, "/tmp");
  EXPECT_TRUE(p.Machine.Storage.Writable);
  EXPECT_TRUE(p.Machine.Runner.Headless);
  EXPECT_EQ(p.Machine.Runner.Script, "s.txt");
  EXPECT_EQ(p.Machine.Runner.Dump, "out.txt");
  EXPECT_EQ(p.Machine.Screen.Columns, 132);
  EXPECT_EQ(p.Machine.Screen.Rows, 43);
  EXPECT_TRUE(p.Machine.Clock.Virtual);
}

// The separator itself is dropped, and --disk=x after it must both stay among the arguments and
// leave the disk list empty.
TEST(HostOptions, DoubleDashEndsTheHostOptions) {
  const TParsed p = Parse({"salvage", "--headless", "--", "--disk=x", "y"});
  ASSERT_TRUE(p.Ok) << p.Error;
  EXPECT_EQ(p.Args, (std::vector<std::string>{"salvage", "--disk=x", "y"}));
  EXPECT_TRUE(p.Machine.Storage.Disks.empty());
}

// The size cases probe each limit: 80x5 has too few rows, 133x40 is one column too wide, and
// 200x50 fails on its columns although its 10000 cells would fit.
TEST(HostOptions, BadOptionsAreErrorsThatNameThem) {
  struct {
    const char* Arg;
    const char* Message;
  } kCases[] = {
      {"--disks=a", "unknown host option \"--disks=a\""},
      {"--tb=2048", "unknown host option"},  // profile keys live in machine files
      {"--writable=yes", "--writable takes no value"},
      {"--disk", "a path is needed"},
      {"--disk=", "a path is needed"},
      {"--drive=C", "expected L:FOLDER"},
      {"--drive=1:/x", "expected L:FOLDER"},
      {"--size=80", "COLUMNSxROWS"},
      {"--size=80x5", "COLUMNSxROWS"},
      {"--size=255x255", "COLUMNSxROWS"},
      {"--size=200x50", "expected COLUMNSxROWS, 40..132 by 12..255, at most 16384 cells"},
      {"--size=133x40", "COLUMNSxROWS"},
      {"--clock=real", "expected virtual"},
      {"--machine", "--machine needs a file"},
      {"--machine=/nonexistent/m.txt", "cannot read machine file \"/nonexistent/m.txt\""},
  };
  for (const auto& c : kCases) {
    const TParsed p = Parse({"salvage", c.Arg});
    EXPECT_FALSE(p.Ok) << c.Arg;
    // Only a part of the message is looked for, so a case may give as little as the words that
    // matter.
    EXPECT_NE(p.Error.find(c.Message), std::string::npos) << c.Arg << ": " << p.Error;
  }
}

TEST(HostOptions, MachineTextSetsTheProfile) {
  TMachine m;
  std::string error;
  ASSERT_TRUE(
      ParseMachineText("# a test machine\n"
                       "\n"
                       "lfn = off\n"
                       "windows=4\n"
                       "mouse=nocallback\n"
                       "tb=2K\n"
                       "dosfree=80000h\n"
                       "handles=20\n"
                       "drives=acd\n"
                       "floppy=1\n"
                       "video=mono\n"
                       "fail=0300h@5\n"
                       "fail=0100h@1+:7\n"
                       "clock=virtual\n"
                       "ticks=1000\n"
                       "disk=images/hd.img\n"
                       "disk=/abs.img\n"
                       "cdrom=cd.iso\n"
                       "drive=E:data\n"
                       "size=80x50\n",
                       "m.txt", "/base/", m, error))
      << error;
  EXPECT_FALSE(m.Dos.LongNames);
  EXPECT_EQ(m.Dos.WindowsVersion, 4);
  EXPECT_EQ(m.Mouse, TMouseProfile::NoCallback);
  // The K suffix counts 1024s: 2K becomes 2048. The h suffix in the next check marks hexadecimal.
  EXPECT_EQ(m.Extender.TransferBufferSize, 2048u);
  EXPECT_EQ(m.Extender.DosFreeBytes, 0x80000u);
  EXPECT_EQ(m.Dos.Handles, 20);
  EXPECT_EQ(m.Dos.DriveLetters, "ACD");
  EXPECT_EQ(m.Dos.Floppies, 1);
  EXPECT_EQ(m.Screen.Video, TVideoProfile::Mono);
  ASSERT_EQ(m.Extender.Faults.size(), 2u);
  EXPECT_EQ(m.Extender.Faults[0].Function, 0x0300);
  EXPECT_EQ(m.Extender.Faults[0].Nth, 5u);
  EXPECT_FALSE(m.Extender.Faults[0].EveryLater);
  EXPECT_EQ(m.Extender.Faults[1].Function, 0x0100);
  // From 0100h@1+:7, the plus sets EveryLater and the 7 after the colon becomes Code.
  EXPECT_TRUE(m.Extender.Faults[1].EveryLater);
  EXPECT_EQ(m.Extender.Faults[1].Code, 7);
  EXPECT_TRUE(m.Clock.Virtual);
  EXPECT_TRUE(m.Clock.StartTicksGiven);
  EXPECT_EQ(m.Clock.StartTicks, 1000u);
  // Only the relative path gets the base folder in front; /abs.img is kept as written.
  EXPECT_EQ(m.Storage.Disks, (std::vector<std::string>{"/base/images/hd.img", "/abs.img"}));
  EXPECT_EQ(m.Storage.CdRoms, (std::vector<std::string>{"/base/cd.iso"}));
  ASSERT_EQ(m.Dos.Drives.size(), 1u);
  // For a drive the base folder applies to the part after the letter and colon, so E:data gives
  // /base/data.
  EXPECT_EQ(m.Dos.Drives[0].Folder, "/base/data");
  EXPECT_EQ(m.Screen.Rows, 50);
}

TEST(HostOptions, BadMachineLinesNameTheLine) {
  struct {
    const char* Text;
    const char* Message;
  } kCases[] = {
      {"lfn=on\nlfn=maybe\n", "m.txt:2: bad value \"maybe\" for lfn"},
      {"\n\nsound=on\n", "m.txt:3: unknown key \"sound\""},
      {"tb 4096\n", "m.txt:1: expected key=value"},
      {"tb=40000\n", "m.txt:1: bad value \"40000\" for tb"},
      {"tb=-1\n", "for tb"},
      {"dosfree=600K\n", "for dosfree"},
      {"handles=4\n", "for handles"},
      {"drives=AA\n", "distinct drive letters"},
      {"floppy=3\n", "for floppy"},
      {"video=cga\n", "for video"},
      {"windows=200\n", "for windows"},
      {"fail=0300h\n", "FUNCTION@N"},
      {"fail=0400h@1\n", "not one this host serves"},
      {"fail=0300h@0\n", "bad call number"},
      {"fail=0300h@1:zz\n", "bad error code"},
      {"ticks=99999999999\n", "for ticks"},
  };
  for (const auto& c : kCases) {
    // A fresh machine for each case, so nothing set before an error carries over to the next.
    TMachine m;
    std::string error;
    EXPECT_FALSE(ParseMachineText(c.Text, "m.txt", "", m, error)) << c.Text;
    EXPECT_NE(error.find(c.Message), std::string::npos) << c.Text << " -> " << error;
  }
}

// The machine option stands after --disk=two.img, yet one.img must come first in the list, which
// shows the file is applied before the rest. Disks add up, while the size from the command line
// replaces 100x30.
TEST(HostOptions, CommandLineAddsToAndOverridesTheMachineFile) {
  char path[] = "/tmp/salvage-machine-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // mkstemp is needed only for the unique name it writes into path; the file is opened again by
  // that name.
  close(fd);
  // The temporary stream is closed at the end of this statement, so the text is on file before
  // Parse reads it.
  std::ofstream(path) << "disk=one.img\nsize=100x30\ntb=4096\n";
  const TParsed p = Parse({"salvage", "--disk=two.img", std::string("--machine=") + path, "--size=90x40"});
  // Removed before the first ASSERT on the result, which would leave the test early and the file
  // behind.
  std::remove(path);
  ASSERT_TRUE(p.Ok) << p.Error;
  EXPECT_EQ(p.Machine.Storage.Disks, (std::vector<std::string>{"/tmp/one.img", "two.img"}));
  EXPECT_EQ(p.Machine.Screen.Columns, 90);
  EXPECT_EQ(p.Machine.Extender.TransferBufferSize, 4096u);
  EXPECT_EQ(p.Args, (std::vector<std::string>{"salvage"}));
}

}  // namespace
}  // namespace host
