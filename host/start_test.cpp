// The executable's own start: what it says about the host's text files, option values it
// cannot take, a dump it cannot write and --help, each on a terminal it never touched; and a
// FIFO that nobody writes, which a signal ends. Runs build/salvage on a pseudo-terminal.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "host/start_testing.h"
#include "host/stores/stores_testing.h"

namespace host {
namespace {

class HostStart : public TStoreFolder {
 protected:
  void SetUp() override {
    TStoreFolder::SetUp();
    Salvage = SalvagePath();
    if (Salvage.empty()) GTEST_SKIP() << "no salvage executable in SALVAGE_BUILD_DIR";
  }

  std::string Salvage;
};

TEST_F(HostStart, AHostTextFileThatIsNoTextFileStopsTheStartInOneLine) {
  const std::string big = PathOf("big.script");
  ASSERT_EQ(truncate(MakeImage("big.script", {}).c_str(), (4 << 20) + 1), 0);
  struct {
    std::vector<std::string> Options;
    std::string Message;
  } kCases[] = {
      {{"--headless", "--script=/dev/zero"}, "script \"/dev/zero\" is a device, not a text file"},
      {{"--machine=/dev/zero"}, "machine file \"/dev/zero\" is a device, not a text file"},
      {{"--machine=" + Root}, "machine file \"" + Root + "\" is a folder, not a text file"},
      {{"--headless", "--script=" + big}, "script \"" + big + "\" is larger than 4096 KiB, not a script"},
      {{"--machine=" + big}, "machine file \"" + big + "\" is larger than 4096 KiB, not a machine file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Options.back());
    ExpectRefusedStart(RunSalvage(Salvage, c.Options), c.Message);
  }
}

// A FIFO that no one writes blocks the read; TERM, HUP and INT end the run all the same, as
// they end any other (128 + the signal, or the signal itself before the handlers are in).
TEST_F(HostStart, ASignalEndsTheWaitForAFifo) {
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& option : {"--script=" + fifo, "--machine=" + fifo}) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
      SCOPED_TRACE(option + " " + strsignal(sig));
      const TRun run = RunSalvage(Salvage, {"--headless", option}, {.Signal = sig});
      EXPECT_TRUE((run.Exited && run.Status == 128 + sig) || run.Signal == sig)
          << "exited " << run.Exited << " status " << run.Status << " signal " << run.Signal;
      EXPECT_EQ(run.Output, "");
    }
  }
}

// A value from the command line or from a file comes back with its control bytes as \xNN:
// nothing it holds may retitle or clear the terminal.
TEST_F(HostStart, ControlBytesInAStartErrorAreShownNotSent) {
  const std::string machine = PathOf("machine.txt");
  PutFile(machine, {'l', 'f', 'n', '=', 0x1b, ']', '0', ';', 'X', 0x07, 0x1b, '[', '2', 'J', '\n'});
  struct {
    std::vector<std::string> Options;
    std::string Message;
  } kCases[] = {
      {{"--machine=" + machine}, machine + ":1: bad value \"\\x1b]0;X\\x07\\x1b[2J\" for lfn: expected on or off"},
      {{"--size=\x1b[2J\xc2\x9b"
        "1m"},
       "bad host option \"--size=\\x1b[2J\\xc2\\x9b1m\": expected COLUMNSxROWS, 40..132 by 12..255, at most 16384 "
       "cells"},
      {{"--disk=\x1b]0;X\a\xff"}, "cannot open disk \"\\x1b]0;X\\x07\\xff\": No such file or directory"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Message);
    ExpectRefusedStart(RunSalvage(Salvage, c.Options), c.Message);
  }
}

TEST_F(HostStart, ADumpThatCannotBeWrittenStopsTheStart) {
  const std::string missing = PathOf("none/screen.txt");
  ExpectRefusedStart(RunSalvage(Salvage, {"--dump=/"}), "cannot write dump \"/\": it is a folder");
  ExpectRefusedStart(RunSalvage(Salvage, {"--dump=" + missing}),
                     "cannot write dump \"" + missing + "\": No such file or directory");
}

TEST_F(HostStart, HelpNamesTheHostOptionsAndTheProgramsArguments) {
  const TRun run = RunSalvage(Salvage, {"--help"});
  EXPECT_TRUE(run.Exited);
  EXPECT_EQ(run.Status, 0);
  EXPECT_TRUE(run.ModesKept);
  for (const char* text : {"usage: salvage [HOST OPTIONS] [ARGUMENTS]", "  e...", "  iniFILE", "  ini ",
                           "  --disk=PATH", "  --cdrom=PATH", "  --drive=L:DIR", "  --writable", "  --machine=FILE",
                           "  --headless", "  --script=FILE", "  --dump=FILE", "  --size=CxR", "  --clock=virtual"})
    EXPECT_NE(run.Output.find(text), std::string::npos) << text << " not in:\n" << run.Output;
  EXPECT_EQ(run.Output.find('\x1b'), std::string::npos) << "the terminal was written to";
}

}  // namespace
}  // namespace host
