// The gates of the NTFS write tools: whether a volume may be written, whether a folder's index
// is one the engine writes, whether a typed name may be made; each refusal or question as the
// box the user sees.
#include "app/volumes/ntfs_write_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "app/volumes/ntfs_volume.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_image_testing.h"
#include "fs/ntfs/ntfs_index.h"
#include "fs/ntfs/ntfs_write_index.h"
#include "platform/base_object.h"
#include "platform/memblock.h"
#include "platform/text/messages.h"
#include "ui/view_testing.h"

namespace {

// The boxes shown (their screen rows joined) and the keys that answer them, in turn.
std::vector<std::string> Boxes;
std::deque<uint8_t> Answers;  // the characters pressed: 'y', 'n', '\r'

void AnswerBox() {
  if (Answers.empty()) {
    view_testing::FailWhenIdle();
    return;
  }
  screen_testing::TTextMemory Memory;
  Memory.Stride = VideoRowStride;
  std::string Screen;
  for (int32_t Row = 0; Row < 25; ++Row) {
    for (int32_t Col = 0; Col < 80; ++Col) Screen += char(uint8_t(Memory.Cell(Row, Col)));
    Screen += '\n';
  }
  Boxes.push_back(Screen);
  const uint8_t Char = Answers.front();
  Answers.pop_front();
  const uint8_t Scan = Char == 'y' ? 0x15 : Char == 'n' ? 0x31 : scEnter;
  QueueEvent(view_testing::KeyEvent(Scan, Char));
}

void StartScreen() {
  view_testing::BuildQuietMachine();
  StartVideo();
  InitDesktop();
  Messages = MessagesEnglish;
  Boxes.clear();
  Answers.clear();
  IdleHook = AnswerBox;
}

void StopScreen() {
  IdleHook = nullptr;
  DoneDesktop();
  StopVideo();
  Messages = MessagesRussian;
}

bool Shown(size_t Box, const std::string& Text) {
  return Box < Boxes.size() && Boxes[Box].find(Text) != std::string::npos;
}

// A rows source that is there: the volume has a files window.
class TNoRows : public TNtfsRowSource {
 public:
  int32_t RowCount() override { return 0; }
  int32_t FocusedRow() override { return 0; }
  bool GetNodeKey(int32_t, int32_t&, int32_t&, int32_t&) override { return false; }
};

class NtfsWriteGateTest : public ntfstest::TNtfsImageTest {
 protected:
  TNtfsVolume* Volume = nullptr;
  TNoRows Rows;

  void SetUp() override {
    TNtfsImageTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    StartScreen();
    Open();
    Volume = NewObject<TNtfsVolume>(Fs);
    ASSERT_NE(Volume, nullptr);
    Fs = nullptr;  // the volume owns it now
    Volume->CurrentMft = NtfsRootRecord;
  }
  void TearDown() override {
    if (Volume != nullptr) {
      delete Volume;
      StopScreen();
    }
    TNtfsImageTest::TearDown();
  }
  TNtfsFs& VolumeFs() { return *Volume->Fs; }
};

TEST_P(NtfsWriteGateTest, WritableOnlyWithAFilesWindowAndAKnownRecordLayoutOrAYes) {
  // No files window: no write, and nothing asked.
  EXPECT_FALSE(CheckNtfsWritable(nullptr));
  EXPECT_FALSE(CheckNtfsWritable(Volume));
  Volume->Rows = &Rows;
  uint8_t* Record = VolumeFs().Mft->RecordBuffer;
  const uint16_t Usa = NtLoad16(Record + 4);
  ASSERT_TRUE(Usa == 0x30 || Usa == 0x2A) << Usa;
  // An unknown layout asks; anything but Yes leaves the volume unprepared.
  NtStore16(Record + 4, 0x28);
  Answers = {'n'};
  EXPECT_FALSE(CheckNtfsWritable(Volume));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(Shown(0, "NTFS version may be incompatible.")) << Boxes[0];
  EXPECT_EQ(VolumeFs().WritePrepared, 0);
  Answers = {'y'};
  EXPECT_TRUE(CheckNtfsWritable(Volume));
  EXPECT_EQ(Boxes.size(), 2u);
  EXPECT_NE(VolumeFs().WritePrepared, 0);
  // Once prepared, the layout is not asked about again.
  EXPECT_TRUE(CheckNtfsWritable(Volume));
  EXPECT_EQ(Boxes.size(), 2u);
  NtStore16(Record + 4, Usa);
}

TEST_P(NtfsWriteGateTest, KnownRecordLayoutIsWritableWithoutAQuestion) {
  Volume->Rows = &Rows;
  EXPECT_TRUE(CheckNtfsWritable(Volume));
  EXPECT_TRUE(Boxes.empty());
  EXPECT_NE(VolumeFs().WritePrepared, 0);
}

// Each field of the root folder's $INDEX_ROOT changed in memory: a value the engine does not
// write is refused, an unknown header layout asks first.
TEST_P(NtfsWriteGateTest, FolderIndexMustBeAFileNameIndexOfTheVolumesRecordSize) {
  struct TCase {
    const char* What;
    uint32_t Offset, Value;  // in the value; Offset 0 with Value 0: unchanged
    const char* Answers;
    bool Want;
    const char* Box;  // nullptr: none shown
  };
  const TCase Cases[] = {
      {"as made", 0, 0, "", true, nullptr},
      {"another attribute indexed", 0, 0x80, "\r", false, "Operation not supported for this directory."},
      {"another collation", 4, 0, "\r", false, "Operation not supported for this directory."},
      {"other bytes per index record", 8, 2048, "\r", false, "Operation not supported for this directory."},
      {"other clusters per index record", 12, 7, "\r", false, "Operation not supported for this directory."},
      {"entries elsewhere, No", 16, 0x18, "n", false, "NTFS dir version may be incompatible."},
      {"entries elsewhere, Yes", 16, 0x18, "y", true, "NTFS dir version may be incompatible."},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.What);
    TNtfsFile Folder{};
    ASSERT_EQ(OpenNtfsFile(Folder, VolumeFs(), NtfsRootRecord), 0);
    std::vector<uint8_t> Root(VolumeFs().BytesPerMftRecord);
    ASSERT_EQ(ReadIndexRoot(Folder, Root.data()), 0);
    int32_t Index = -1;
    const uint8_t I30[8] = {'$', 0, 'I', 0, '3', 0, '0', 0};
    TAttrDesc* Desc = GetAttrDesc(Folder, atIndexRoot, I30, 4, Index);
    ASSERT_NE(Desc, nullptr);
    ASSERT_NE(Desc->Record, nullptr);
    if (c.Offset != 0 || c.Value != 0) {
      uint8_t* Value = Desc->Record + Desc->ValueOffsetOrRuns;
      if (c.Offset == 16) {
        // The entries moved 8 bytes further in, so that the read still finds them whole: the
        // value and the header's sizes grow with them.
        const int32_t Old = GetBlockSize(Desc->Record);
        auto* Bigger = static_cast<uint8_t*>(AllocBlock(Old + 8));
        ASSERT_NE(Bigger, nullptr);
        std::memcpy(Bigger, Desc->Record, size_t(Old));
        FreeBlock(Desc->Record);
        Desc->Record = Bigger;
        Value = Bigger + Desc->ValueOffsetOrRuns;
        const uint32_t Used = NtLoad32(Value + 20), Allocated = NtLoad32(Value + 24);
        std::memmove(Value + 0x28, Value + 0x20, Used - 0x10);
        NtStore32(Value + 20, Used + 8);
        NtStore32(Value + 24, Allocated + 8);
        Desc->DataSize += 8;
      }
      NtStore32(Value + c.Offset, c.Value);
    }
    for (const char* a = c.Answers; *a != 0; ++a) Answers.push_back(uint8_t(*a));
    Boxes.clear();
    EXPECT_EQ(CheckFolderIndex(Folder), c.Want);
    if (c.Box == nullptr) {
      EXPECT_TRUE(Boxes.empty());
    } else {
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_TRUE(Shown(0, c.Box)) << Boxes[0];
    }
    FreeNtfsFile(Folder);
  }
}

TEST_P(NtfsWriteGateTest, FileWithoutAnIndexIsAReadError) {
  TNtfsFile File{};
  ASSERT_EQ(OpenNtfsFile(File, VolumeFs(), ntfstest::BigFileRecord), 0);
  Answers = {'\r'};
  EXPECT_FALSE(CheckFolderIndex(File));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(Shown(0, "Read dir error.")) << Boxes[0];
  EXPECT_TRUE(Shown(0, "Error 0x8005.")) << Boxes[0];
  FreeNtfsFile(File);
}

// The run step meets the record the question was about as a file now: nothing is written and
// the error shows; the root folder's rebuild writes without a box and every name stays found.
TEST_P(NtfsWriteGateTest, RepairRebuildsOnlyAFoldersIndex) {
  Volume->Rows = &Rows;
  ASSERT_TRUE(CheckNtfsWritable(Volume));
  const std::vector<uint8_t> Before = Device.Sectors;
  NtfsToolState.Folder = ntfstest::BigFileRecord;
  Answers = {'\r'};
  RunRepairFolder(Volume);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(Shown(0, "Errors occured. Error 0x8005")) << Boxes[0];
  EXPECT_TRUE(Device.Sectors == Before) << "the volume was written";
  EXPECT_EQ(NtfsToolState.Folder, -1);

  Boxes.clear();
  NtfsToolState.Folder = NtfsRootRecord;
  RunRepairFolder(Volume);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(NtfsToolState.Folder, -1);
  TNtfsFile Root{};
  ASSERT_EQ(OpenNtfsFile(Root, VolumeFs(), NtfsRootRecord), 0);
  int32_t Error = 0;
  EXPECT_EQ(LookupNtfsName(Root, "big.bin", Error), ntfstest::BigFileRecord);
  for (int i = 1; i <= 30; i++) {
    const std::string Name = "file number " + std::to_string(i) + " with a long name.txt";
    EXPECT_GT(LookupNtfsName(Root, Name.c_str(), Error), ntfstest::BigFileRecord) << Name;
    EXPECT_EQ(Error, 0) << Name;
  }
  FreeNtfsFile(Root);
}

INSTANTIATE_TEST_SUITE_P(Cluster4k, NtfsWriteGateTest, ::testing::Values(4096u));

class NtfsNewNameTest : public ::testing::Test {
 protected:
  void SetUp() override { StartScreen(); }
  void TearDown() override { StopScreen(); }
};

// Names typed or taken from a host file name: a separator or a character NTFS names do not hold
// is refused with the name shown, the lengths with the path as the panel shows it.
TEST_F(NtfsNewNameTest, NamesThatNtfsDoesNotHoldAreRefused) {
  const std::string Long254(254, 'n'), Long255(255, 'n'), Long256(256, 'n');
  struct TCase {
    const char* Path;
    std::string Name;
    const char* Box;  // nullptr: accepted
  };
  const TCase Cases[] = {
      {"\\\\docs\\", "report 2026.txt", nullptr},
      {"\\\\docs\\", "$name with spaces and ;,=+[]", nullptr},
      {"\\\\docs\\", "..hidden", nullptr},
      {"\\\\docs\\", "sub\\name", "Invalid file name"},
      {"\\\\docs\\", "sub/name", "Invalid file name"},
      {"\\\\docs\\", "file:stream", "Invalid file name"},
      {"\\\\docs\\", "what?", "Invalid file name"},
      {"\\\\docs\\", "star*", "Invalid file name"},
      {"\\\\docs\\", "a<b>c", "Invalid file name"},
      {"\\\\docs\\", "pipe|", "Invalid file name"},
      {"\\\\docs\\", "quote\"", "Invalid file name"},
      {"\\\\docs\\", "tab\tname", "Invalid file name"},
      {"\\\\docs\\", ".", "Invalid file name"},
      {"\\\\docs\\", "..", "Invalid file name"},
      {"\\\\", Long254, nullptr},
      {"\\\\", Long255, "Too long file path"},
      {"\\", Long255, nullptr},
      {"\\", Long256, "Too long file path"},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    Boxes.clear();
    Answers = {'\r'};
    EXPECT_EQ(CheckNewNtfsName(c.Path, c.Name.c_str()), c.Box == nullptr);
    if (c.Box == nullptr) {
      EXPECT_TRUE(Boxes.empty());
      Answers.clear();
    } else {
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_TRUE(Shown(0, c.Box)) << Boxes[0];
    }
  }
}

}  // namespace
