#include "app/config.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos_testing.h"
#include "platform/memblock.h"
#include "platform/screen/screen.h"
#include "platform/text/messages.h"

namespace {

// Everything ReadConfiguration sets, as one text, so that a case also shows what it must not
// have changed.
struct TConfigView {
  bool English = false;
  int32_t Mode = -1;
  std::string Image;
  int32_t Kind = diBios, Access = -1, Number = -1;
  std::string Excluded;
  int32_t Retries = kDefaultRetries, DiskCache = kDefaultDiskCache, Buffer = kDefaultBuffer;
  bool DetectCpuSpeed = false;
  bool Palette = false;
  int FontHeight = 0;

  std::string Describe() const {
    return std::string(English ? "English" : "Russian") + " startup " + std::to_string(Mode) + " \"" + Image + "\" " +
           std::to_string(Kind) + "/" + std::to_string(Access) + "/" + std::to_string(Number) + " exclude [" +
           Excluded + "] retries " + std::to_string(Retries) + " cache " + std::to_string(DiskCache) + " buffer " +
           std::to_string(Buffer) + " cpu " + (DetectCpuSpeed ? "yes" : "no") + " palette " + (Palette ? "yes" : "no") +
           " font " + std::to_string(FontHeight);
  }
};

TConfigView CurrentConfig() {
  TConfigView View;
  View.English = cfgLanguage == MessagesEnglish;
  View.Mode = cfgStartupMode;
  View.Image = cfgStartupImage;
  View.Kind = cfgStartupKind;
  View.Access = cfgStartupAccess;
  View.Number = cfgStartupNumber;
  for (int32_t Kind = 0; Kind < 3; ++Kind)
    for (int32_t Number = 0; Number < 256; ++Number)
      if (IsExcluded(cfgExclude, Kind, Number))
        View.Excluded += " " + std::to_string(Kind) + ":" + std::to_string(Number);
  View.Retries = cfgRetries;
  View.DiskCache = cfgDiskCache;
  View.Buffer = cfgBuffer;
  View.DetectCpuSpeed = cfgDetectCpuSpeed;
  View.Palette = cfgPalette != nullptr;
  View.FontHeight = cfgFont.Glyphs ? cfgFont.Height : 0;
  return View;
}

using TChange = std::function<void(TConfigView&)>;

// The program lives in D:\PROG. The current folder is the sandbox's folder itself, which DOS
// shows on C: (the host's current folder), so a bare name looks there.
class Config : public dostest::TDosSandbox {
 protected:
  static constexpr const char* kProgram = "D:\\PROG\\SALVAGE.EXE";

  void SetUp() override {
    dostest::TDosSandbox::SetUp();
    std::filesystem::create_directories(HostPath("prog"));
    HostFolder = std::filesystem::current_path();
    std::filesystem::current_path(Root);
    ResetConfiguration();
  }
  void TearDown() override {
    std::filesystem::current_path(HostFolder);
    ResetConfiguration();
    SetProgramArgs(0, nullptr);
    dostest::TDosSandbox::TearDown();
  }

  // ReadConfiguration over Args (argument 0 is the program's path).
  void Read(const std::vector<std::string>& Args) {
    Storage = Args;
    Pointers.clear();
    for (std::string& Arg : Storage) Pointers.push_back(Arg.data());
    SetProgramArgs(int(Pointers.size()), Pointers.data());
    ReadConfiguration();
  }

  // The expected view: the defaults with Change applied.
  static std::string Expected(const TChange& Change) {
    TConfigView View;
    if (Change) Change(View);
    return View.Describe();
  }

  std::filesystem::path HostFolder;
  std::vector<std::string> Storage;
  std::vector<char*> Pointers;
};

TEST_P(Config, NoArgumentsAndNoFileGiveTheDefaults) {
  Read({kProgram});
  EXPECT_EQ(CurrentConfig().Describe(), Expected(nullptr));
  EXPECT_EQ(cfgLanguage, MessagesRussian);
  EXPECT_EQ(cfgFont.Glyphs, nullptr);
}

TEST_P(Config, Lines) {
  struct {
    const char* Text;
    TChange Change;
  } kCases[] = {
      // Start-up device or image: the first line that sets it wins.
      {"startup=B80\r\nstartup=DC:", [](TConfigView& v) { v.Mode = 0, v.Number = 0x80; }},
      {"startup=Q\r\nstartup=DC:", [](TConfigView& v) { v.Mode = 0, v.Kind = 2, v.Access = 1, v.Number = 2; }},
      {"startup=Bzz", [](TConfigView& v) { v.Mode = 0; }},  // a device and no number: the Select drive dialog
      {"startup=I", [](TConfigView& v) { v.Mode = 1; }},
      {"startup=I\"D:\\img\\disk.ima\" tail", [](TConfigView& v) { v.Mode = 1, v.Image = "D:\\img\\disk.ima"; }},
      {"startup=id:\\a\"b\"", [](TConfigView& v) { v.Mode = 1, v.Image = "d:\\a"; }},
      {"startup=I\r\nstartup=B80", [](TConfigView& v) { v.Mode = 1; }},
      {"startup=ax31-00", [](TConfigView& v) { v.Mode = 0, v.Kind = 0, v.Access = 1, v.Number = 7; }},
      {"startup=", nullptr},
      {"startup =B80", nullptr},
      // Excluded devices accumulate.
      {"exclude=B80-83", [](TConfigView& v) { v.Excluded = " 1:128 1:129 1:130 1:131"; }},
      {"exclude=B83-80", [](TConfigView& v) { v.Excluded = " 1:131"; }},
      {"exclude=A12", nullptr},
      {"exclude=AL31\r\nexclude=dc-e\r\nexclude=bff-", [](TConfigView& v) { v.Excluded = " 0:7 1:255 2:2 2:3 2:4"; }},
      {"exclude=I80\r\nexclude=B\r\nexclude=", nullptr},
      // Retries: 1..64, the 16-bit value taken as signed.
      {"retries=0", [](TConfigView& v) { v.Retries = 1; }},
      {"retries=100", [](TConfigView& v) { v.Retries = 64; }},
      {"retries=-5", nullptr},
      {"retries=7", [](TConfigView& v) { v.Retries = 7; }},
      {"retries=32767", [](TConfigView& v) { v.Retries = 64; }},
      {"retries=32768", [](TConfigView& v) { v.Retries = 1; }},
      {"retries=65535", [](TConfigView& v) { v.Retries = 1; }},
      {"retries=65536", nullptr},
      {"retries=7\r\nretries=x", [](TConfigView& v) { v.Retries = 7; }},
      // Sizes: the smallest power of two within the bounds.
      {"buffer=4097", [](TConfigView& v) { v.Buffer = 8192; }},
      {"buffer=0", [](TConfigView& v) { v.Buffer = 4096; }},
      {"buffer=99999999", [](TConfigView& v) { v.Buffer = 1048576; }},
      {"buffer=4294967295", [](TConfigView& v) { v.Buffer = 4096; }},
      {"diskcache=-5", nullptr},
      {"diskcache=5000", [](TConfigView& v) { v.DiskCache = 8192; }},
      {"diskcache=10000000", [](TConfigView& v) { v.DiskCache = 4194304; }},
      {"diskcache=2147483647", [](TConfigView& v) { v.DiskCache = 4194304; }},
      {"diskcache=2147483648", [](TConfigView& v) { v.DiskCache = 4096; }},
      {"diskcache=4294967296", nullptr},  // more than 32 bits does not parse at all
      // Processor speed: the first four characters against TRUE; every line counts.
      {"detectcpuspeed=true", [](TConfigView& v) { v.DetectCpuSpeed = true; }},
      {"detectcpuspeed=TRUEX", [](TConfigView& v) { v.DetectCpuSpeed = true; }},
      {"detectcpuspeed=TRU", nullptr},
      {"detectcpuspeed=", nullptr},
      {"detectcpuspeed=true\r\ndetectcpuspeed=yes", nullptr},
      // Language, comments and case-sensitive keys.
      {"lang=eng", [](TConfigView& v) { v.English = true; }},
      {"lang=ru", nullptr},
      {"Lang=eng", nullptr},
      {";retries=5", nullptr},
      {" retries=5", nullptr},
      {"RETRIES=5\r\nbuffer=8192", [](TConfigView& v) { v.Buffer = 8192; }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.Text)));
    WriteHostFile("prog/SALVAGE.INI", c.Text);
    Read({kProgram});
    EXPECT_EQ(CurrentConfig().Describe(), Expected(c.Change));
  }
}

// Only a file of a configuration's size is read: an empty one and one past the bound are
// passed over whole, so the settings at their start count for nothing.
TEST_P(Config, OnlyAFileOfAConfigurationsSizeIsRead) {
  const std::string Head = "retries=5\r\n";
  const struct {
    size_t Size;
    bool Read;
  } kCases[] = {{Head.size(), true}, {kConfigFileMax, true}, {kConfigFileMax + 1, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Size);
    WriteHostFile("prog/SALVAGE.INI", Head + std::string(c.Size - Head.size(), ';'));
    Read({kProgram});
    const TChange Change = [](TConfigView& v) { v.Retries = 5; };
    EXPECT_EQ(CurrentConfig().Describe(), Expected(c.Read ? Change : nullptr));
  }
}

TEST_P(Config, CommandLine) {
  struct {
    std::vector<std::string> Args;
    TChange Change;
  } kCases[] = {
      {{"-e"}, [](TConfigView& v) { v.English = true, v.Retries = 5; }},
      {{"/Eng"}, [](TConfigView& v) { v.English = true, v.Retries = 5; }},
      {{"english"}, [](TConfigView& v) { v.English = true, v.Retries = 5; }},
      {{"-eini"}, [](TConfigView& v) { v.English = true, v.Retries = 5; }},
      {{"--e"}, [](TConfigView& v) { v.Retries = 5; }},
      {{"", "-x", "-Ini"}, [](TConfigView& v) { v.Retries = 5; }},
      {{"", "-e"}, [](TConfigView& v) { v.English = true, v.Retries = 5; }},  // an empty argument ends nothing
      // "-ini" with nothing after it: no file at all, though the default one exists.
      {{"-ini"}, nullptr},
      {{"/INI\""}, nullptr},
      {{"-iniother.cfg", "-ini"}, nullptr},
      {{"-ini", "-iniother.cfg"}, nullptr},
      {{"-iniother.cfg"}, [](TConfigView& v) { v.Retries = 6; }},
      {{"/INI\"other.cfg\""}, [](TConfigView& v) { v.Retries = 6; }},
      {{"-inimissing.cfg"}, nullptr},  // a named file that is missing: not the default either
      {{"-iniother.cfg", "-e"}, [](TConfigView& v) { v.English = true, v.Retries = 6; }},
  };
  WriteHostFile("prog/SALVAGE.INI", "retries=5\r\nlang=ru");
  WriteHostFile("other.cfg", "retries=6");
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.Args));
    std::vector<std::string> Args{kProgram};
    Args.insert(Args.end(), c.Args.begin(), c.Args.end());
    Read(Args);
    EXPECT_EQ(CurrentConfig().Describe(), Expected(c.Change));
  }
}

TEST_P(Config, WhereTheFileIsLookedFor) {
  struct {
    std::vector<std::string> Args;
    std::vector<std::pair<std::string, std::string>> Files;  // host path, retries value
    int32_t Retries;
  } kCases[] = {
      // The bare name in the current folder comes before the program's folder.
      {{kProgram}, {{"SALVAGE.INI", "2"}, {"prog/SALVAGE.INI", "3"}}, 2},
      {{kProgram}, {{"prog/SALVAGE.INI", "3"}}, 3},
      {{kProgram}, {{"prog/SALVAGE.EXE", "3"}, {"SALVAGE.EXE", "3"}}, 16},
      // A program path without a dot in its file name gets ".INI"; a dot of a folder is not it.
      {{"D:\\PROG\\SALVAGE"}, {{"prog/SALVAGE.INI", "3"}}, 3},
      {{"D:\\PROG.V2\\SALVAGE"}, {{"prog.v2/SALVAGE.INI", "4"}, {"PROG.INI", "5"}}, 4},
      {{"D:\\PROG\\SALVAGE."}, {{"prog/SALVAGE.INI", "3"}}, 3},
      {{"SALVAGE.EXE"}, {{"SALVAGE.INI", "2"}}, 2},
      // A named file: as it stands, then beside the program when it has no folder part.
      {{kProgram, "-iniother.cfg"}, {{"other.cfg", "2"}, {"prog/other.cfg", "3"}}, 2},
      {{kProgram, "-iniother.cfg"}, {{"prog/other.cfg", "3"}}, 3},
      {{kProgram, "-iniD:other.cfg"}, {{"prog/other.cfg", "3"}}, 16},
      {{kProgram, "-inisub\\other.cfg"}, {{"prog/sub/other.cfg", "3"}}, 16},
      {{kProgram, "-iniD:\\prog\\sub\\other.cfg"}, {{"prog/sub/other.cfg", "3"}}, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.Args));
    for (const auto& Entry : std::filesystem::directory_iterator(Root)) std::filesystem::remove_all(Entry.path());
    std::filesystem::create_directories(HostPath("prog/sub"));
    std::filesystem::create_directories(HostPath("prog.v2"));
    for (const auto& [Path, Value] : c.Files) WriteHostFile(Path, "retries=" + Value);
    Read(c.Args);
    EXPECT_EQ(cfgRetries, c.Retries);
  }
}

TEST_P(Config, FontsBySize) {
  struct {
    const char* Line;
    uint32_t FileSize;  // of font.bin: byte i holds i * 7
    int Height;
  } kCases[] = {
      {"font=font.bin", 4096, 16},
      {"font=font.bin", 5000, 19},  // the last 136 bytes are ignored
      {"font=font.bin", 1024, 0},
      {"font=font.bin", 2047, 0},
      {"font=font.bin", 2048, 8},
      {"font=font.bin", 5120, 0},
      {"font=font.bin", 0, 0},
      {"font=\"font.bin\"", 4096, 16},
      {"font=D:\\PROG\\font.bin", 4096, 16},
      {"font=D:font.bin", 4096, 0},  // a folder part: not looked for beside the program
      {"font=missing.bin", 4096, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.Line) + " " + std::to_string(c.FileSize));
    std::string Bytes(c.FileSize, '\0');
    for (uint32_t I = 0; I < c.FileSize; ++I) Bytes[I] = char(I * 7);
    WriteHostFile("prog/font.bin", Bytes);
    WriteHostFile("prog/SALVAGE.INI", c.Line);
    Read({kProgram});
    if (c.Height == 0) {
      EXPECT_EQ(cfgFont.Glyphs, nullptr);
      continue;
    }
    ASSERT_NE(cfgFont.Glyphs, nullptr);
    EXPECT_EQ(cfgFont.Height, c.Height);
    ASSERT_EQ(GetBlockSize(cfgFont.Glyphs), 256 * c.Height);
    EXPECT_EQ(std::memcmp(cfgFont.Glyphs, Bytes.data(), size_t(256 * c.Height)), 0);
  }
}

TEST_P(Config, ALaterFontReplacesAnEarlierOneAndABadOneKeepsIt) {
  WriteHostFile("prog/f8.bin", std::string(2048, '\x08'));
  WriteHostFile("prog/f14.bin", std::string(14 * 256, '\x0E'));
  WriteHostFile("prog/SALVAGE.INI", "font=f8.bin\r\nfont=f14.bin\r\nfont=missing.bin");
  TCountingBlockHeap Heap;
  {
    TBlockHeapScope Scope(Heap);
    Read({kProgram});
    ASSERT_NE(cfgFont.Glyphs, nullptr);
    EXPECT_EQ(cfgFont.Height, 14);
    EXPECT_EQ(cfgFont.Glyphs[0], 0x0E);
    EXPECT_EQ(Heap.BlocksHeld, 1) << "the first font's block was given back";
    ResetConfiguration();
    EXPECT_EQ(Heap.BlocksHeld, 0);
  }
}

TEST_P(Config, AFontThatCannotBeHeldIsNotSet) {
  WriteHostFile("prog/font.bin", std::string(4096, 'x'));
  WriteHostFile("prog/SALVAGE.INI", "font=font.bin");
  TCountingBlockHeap Heap;
  Heap.FailRequest(1, true);
  TBlockHeapScope Scope(Heap);
  Read({kProgram});
  EXPECT_EQ(cfgFont.Glyphs, nullptr);
  EXPECT_EQ(Heap.BlocksHeld, 0);
}

class ConfigPalette : public Config {
 protected:
  void SetUp() override {
    Config::SetUp();
    for (int I = 0; I < 48; ++I) Hardware[I] = uint8_t(I + 10);
    ASSERT_TRUE(WritePalette16(Hardware));
  }
  uint8_t Hardware[48];
};

TEST_P(ConfigPalette, Lines) {
  const std::string kHigh = "vgapalettehi=#FFFFFF#808080#000000#010101#020202#FC0000#00FD00#0000FE";
  const uint8_t kHighDac[24] = {63, 63, 63, 32, 32, 32, 0, 0, 0, 0, 0, 0, 1, 1, 1, 63, 0, 0, 0, 63, 0, 0, 0, 63};
  std::vector<uint8_t> High(Hardware, Hardware + 24);
  High.insert(High.end(), kHighDac, kHighDac + 24);
  std::vector<uint8_t> Low(kHighDac, kHighDac + 24);
  Low.insert(Low.end(), Hardware + 24, Hardware + 48);
  std::vector<uint8_t> Both(kHighDac, kHighDac + 24);
  Both.insert(Both.end(), kHighDac, kHighDac + 24);
  const std::string kLow = "vgapalettelo=" + kHigh.substr(13);
  struct {
    std::string Text;
    std::vector<uint8_t> Palette;  // empty: none
  } kCases[] = {
      {kHigh, High},
      {kLow, Low},
      {kLow + "trailing text", Low},
      {kLow + "\r\n" + kHigh, Both},
      {kLow.substr(0, kLow.size() - 7), {}},  // seven entries drop the palette
      {"vgapalettelo=", {}},
      {"vgapalettelo=#GG0000" + kHigh.substr(20), {}},
      {kHigh + "\r\nvgapalettelo=#000000", {}},  // a bad line drops what an earlier one set
      // After a dropped palette the next line starts again from the hardware colours.
      {"vgapalettelo=#FFFFFF#FFFFFF\r\n" + kHigh, High},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Text);
    WriteHostFile("prog/SALVAGE.INI", c.Text);
    Read({kProgram});
    if (c.Palette.empty()) {
      EXPECT_EQ(cfgPalette, nullptr);
      continue;
    }
    ASSERT_NE(cfgPalette, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(cfgPalette, cfgPalette + 48), c.Palette);
  }
}

TEST_P(Config, OverlongTextsAreCutAtTheirBuffers) {
  const std::string kLong(400, 'x');
  // The image path is cut at 259 characters; the rest of the 275-character line comes as a
  // line of its own, which names no key, and the lines after it still count.
  WriteHostFile("prog/SALVAGE.INI", "startup=I" + kLong + "\r\nretries=9");
  Read({kProgram});
  EXPECT_EQ(cfgStartupMode, 1);
  EXPECT_EQ(std::string(cfgStartupImage), std::string(PathMaxChars, 'x'));
  EXPECT_EQ(cfgRetries, 9);

  WriteHostFile("prog/SALVAGE.INI", "font=" + kLong + "\r\nretries=8");
  Read({kProgram});
  EXPECT_EQ(cfgFont.Glyphs, nullptr);
  EXPECT_EQ(cfgRetries, 8);

  // An over-long file name on the command line names a file that is not there.
  Read({kProgram, "-ini" + kLong});
  EXPECT_EQ(cfgRetries, 16);
  // An over-long program path: neither name fits, nothing is read.
  Read({"D:\\" + kLong + "\\SALVAGE.EXE"});
  EXPECT_EQ(cfgRetries, 16);
}

INSTANTIATE_TEST_SUITE_P(Profiles, Config, ::testing::Bool(), dostest::ProfileName);
INSTANTIATE_TEST_SUITE_P(Profiles, ConfigPalette, ::testing::Bool(), dostest::ProfileName);

}  // namespace
