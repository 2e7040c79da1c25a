/*
 * Drives the dialog without a user: the fixture builds it over a made-up disk, writes texts into
 * its inputs, sends it the commands a user's action would raise, and reads the result back as a
 * record. One test calls the CHS conversion directly, and one runs the dialog modally on keys
 * queued beforehand. The number base and the range picker are globals, so the fixture puts them
 * back after each test.
 */
#include "editor/open_sectors_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "editor/goto_offset_dialog.h"
#include "editor/range_pick.h"
#include "platform/input/keys.h"
#include "ui/choice_group.h"
#include "ui/controls_testing.h"
#include "ui/dialog.h"
#include "ui/static_text.h"
#include "ui/value_input.h"

namespace {

using controls_testing::Feed;
using controls_testing::Key;

// The inputs in the order they were made: focus, first, last sector, then the CHS rows.
std::vector<TValueInput*> InputsOf(TDialog* Dialog) {
  std::vector<TValueInput*> Inputs;
  for (int32_t I = 0; Dialog->ChildAt(I) != nullptr; ++I)
    if (auto* Input = dynamic_cast<TValueInput*>(Dialog->ChildAt(I))) Inputs.push_back(Input);
  // ChildAt meets the newest child first, so the list is turned round; the tests' fixed indexes
  // depend on this order.
  std::reverse(Inputs.begin(), Inputs.end());
  return Inputs;
}

template <typename T>
T* FirstOf(TDialog* Dialog) {
  for (int32_t I = 0; Dialog->ChildAt(I) != nullptr; ++I)
    if (auto* Found = dynamic_cast<T*>(Dialog->ChildAt(I))) return Found;
  return nullptr;
}

class OpenSectorsDialogTest : public view_testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    DecimalSectorNumbers = true;
    // 255 x 63 = 16065 sectors make a cylinder, so the sectors run from 0 to 16064999, which is
    // 999/254/63.
    Disk.Geometry = TDiskGeometry{1000, 255, 63, 512, 1000 * 16065};
    Dialog = BuildOpenSectorsDialog(Disk);
    ASSERT_NE(Dialog, nullptr);
    Inputs = InputsOf(Dialog);
    // Three sector numbers and three rows of cylinder, head and sector: 3 + 3 x 3 = 12. Edit
    // indexes into this list without a check of its own.
    ASSERT_EQ(Inputs.size(), 12u);
  }
  void TearDown() override {
    delete Dialog;
    RangePicker = nullptr;
    DecimalSectorNumbers = true;
    DesktopTest::TearDown();
  }
  void Load(uint32_t Focus, uint32_t First, uint32_t Last) {
    Params = MakeSectorRangeParams(Disk.Geometry, Focus, First, Last);
    Dialog->SetData(&Params);
  }
  TSectorRangeParams Stored() {
    TSectorRangeParams Out{};
    Dialog->GetData(&Out);
    return Out;
  }
  // The user's edit of input Index: its text replaced, then the dialog told.
  void Edit(int32_t Index, const char* Text) {
    TValueInput* Input = Inputs[size_t(Index)];
    std::strcpy(Input->Text, Text);
    // The length is held apart from the characters, and TextOf reads by it, so both have to change
    // together.
    Input->TextLen = int32_t(std::strlen(Text));
    TEventRecord Event = view_testing::CommandEvent(cmdInputChanged, uintptr_t(Input));
    Dialog->HandleEvent(Event);
  }
  void Send(uint32_t Command, uintptr_t Info = 0) {
    TEventRecord Event = view_testing::CommandEvent(Command, Info);
    Dialog->HandleEvent(Event);
  }
  static std::string TextOf(const TValueInput* Input) { return std::string(Input->Text, size_t(Input->TextLen)); }

  TDisk Disk{};
  TDialog* Dialog = nullptr;
  std::vector<TValueInput*> Inputs;
  TSectorRangeParams Params{};
};

// Inputs: 0-2 the sector numbers; 3 + 3 x row + part the CHS inputs.
constexpr int32_t ChsInput(int32_t Row, int32_t Part) { return 3 + 3 * Row + Part; }

TEST(ChsToSector, ConvertsInsideTheGeometryOnly) {
  const TDiskGeometry G{1000, 255, 63, 512, 1000 * 16065};
  struct TCase {
    uint32_t C, H, S;
    bool Converted;
    uint32_t Lba;
  };
  const TCase Cases[] = {
      {0, 0, 1, true, 0},           {0, 1, 1, true, 63},   {1, 0, 1, true, 16065}, {999, 254, 63, true, 16064999},
      {1000, 0, 1, true, 16065000},                         // the cylinder count itself is still an address
      {1001, 0, 1, false, 0},       {0, 255, 1, false, 0},  // a head equal to the head count
      {0, 0, 0, false, 0},                                  // sectors count from 1
      {0, 0, 64, false, 0},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.C << "/" << Case.H << "/" << Case.S);
    // Starts at the 0 that the refused cases expect, so a refusal that wrote something else would
    // show.
    uint32_t Lba = 0;
    EXPECT_EQ(ChsToSector(G, Case.C, Case.H, Case.S, Lba), Case.Converted);
    EXPECT_EQ(Lba, Case.Lba);
  }
  // Past 32 bits there is no sector number to give.
  const TDiskGeometry Huge{0x20000000, 255, 63, 512, 0xFFFFFFFF};
  // The cylinder lies below the geometry's count, so only the size rules it out: 0x10000000 x
  // 16065 is about 4.3 million million, far past 32 bits. The 7 shows that a refusal leaves Lba
  // alone.
  uint32_t Lba = 7;
  EXPECT_FALSE(ChsToSector(Huge, 0x10000000, 0, 1, Lba));
  EXPECT_EQ(Lba, 7u);
}

TEST_F(OpenSectorsDialogTest, SectorAndChsRowsFollowEachOther) {
  Load(0, 0, 0);
  Edit(1, "16065");
  TSectorRangeParams P = Stored();
  EXPECT_EQ(P.First, 16065u);
  EXPECT_EQ(P.Chs[1].Cylinder, 1u);
  EXPECT_EQ(P.Chs[1].Head, 0u);
  EXPECT_EQ(P.Chs[1].Sector, 1u);

  // The last row becomes 0/1/1, one input at a time: (0 x 255 + 1) x 63 + (1 - 1) = 63.
  Edit(ChsInput(2, 0), "0");
  Edit(ChsInput(2, 1), "1");
  Edit(ChsInput(2, 2), "1");
  EXPECT_EQ(Stored().Last, 63u);
  // A head outside the geometry, or a text that does not parse, leaves the number as it was.
  Edit(ChsInput(2, 1), "255");
  EXPECT_EQ(Stored().Last, 63u);
  Edit(ChsInput(2, 1), "x");
  // Read from the input itself, since the text on screen must stay as well as the stored number.
  EXPECT_EQ(Inputs[2]->Text, std::string("63"));
  // The other rows stayed.
  EXPECT_EQ(Stored().Focus, 0u);
  EXPECT_EQ(Stored().First, 16065u);
}

// Hex rewrites every number and the range text, the values stay, and the next position
// dialog opens in hex.
TEST_F(OpenSectorsDialogTest, HexShowsEveryNumberInHexAndIsKeptForTheNextDialog) {
  Load(100, 16065, 16065000 - 1);
  auto* Base = FirstOf<TChoiceGroup>(Dialog);
  ASSERT_NE(Base, nullptr);
  // Value is set by hand, so the command that reports the change is sent by hand as well.
  Base->Value = 1;
  Send(cmdChoiceChanged, uintptr_t(Base));
  EXPECT_FALSE(DecimalSectorNumbers);
  EXPECT_EQ(TextOf(Inputs[0]), "64");
  EXPECT_EQ(TextOf(Inputs[1]), "3EC1");
  EXPECT_EQ(TextOf(Inputs[2]), "F521E7");
  EXPECT_EQ(TextOf(Inputs[size_t(ChsInput(2, 0))]), "3E7");  // cylinder 999
  EXPECT_EQ(TextOf(Inputs[size_t(ChsInput(2, 1))]), "FE");   // head 254
  EXPECT_EQ(TextOf(Inputs[size_t(ChsInput(2, 2))]), "3F");   // sector 63
  const TSectorRangeParams P = Stored();
  EXPECT_EQ(P.Focus, 100u);
  EXPECT_EQ(P.First, 16065u);
  EXPECT_EQ(P.Last, 16065000u - 1);
  EXPECT_EQ(P.NumberBase, 1u);
  // Hex input converts too.
  Edit(1, "3F");
  // 3F is 63, one full track, so First reads as 0/1/1.
  EXPECT_EQ(Stored().Chs[1].Head, 1u);

  bool RangeInHex = false;
  for (int32_t I = 0; Dialog->ChildAt(I) != nullptr; ++I)
    if (auto* Text = dynamic_cast<TStaticText*>(Dialog->ChildAt(I)))
      RangeInHex = RangeInHex || std::string(Text->Text).find("[0..F521E7]") != std::string::npos;
  EXPECT_TRUE(RangeInHex);

  TDialog* Goto = BuildGotoOffsetDialog(10, 512);
  ASSERT_NE(Goto, nullptr);
  // Packed, the record takes 4 + 4 + 8 + 4 = 20 bytes with no padding at its end. Its values
  // agree: 1 x 512 + 255 = 767, which is 2FF.
  struct {
    uint32_t Sector;
    int32_t Offset;
    uint64_t Byte;
    uint32_t Base;
  } __attribute__((packed)) Record{1, 255, 767, 1};
  Goto->SetData(&Record);
  const std::vector<TValueInput*> GotoInputs = InputsOf(Goto);
  ASSERT_EQ(GotoInputs.size(), 3u);
  EXPECT_EQ(TextOf(GotoInputs[1]), "FF");
  EXPECT_EQ(TextOf(GotoInputs[2]), "2FF");
  delete Goto;
}

bool PickTheSecondPartition(TDisk&, uint32_t& First, uint32_t& Last) {
  First = 43008;
  Last = 83967;
  return true;
}
// Writes to both values and still returns false, so that a dialog that took them over without
// looking at the result would show 1 instead of 0 and 10.
bool PickNothing(TDisk&, uint32_t& First, uint32_t& Last) {
  First = Last = 1;
  return false;
}

TEST_F(OpenSectorsDialogTest, APickedPartitionFillsFocusFirstAndLast) {
  Load(5, 0, 10);
  RangePicker = PickNothing;
  Send(cmdChooseRange);
  TSectorRangeParams P = Stored();
  EXPECT_EQ(P.Focus, 5u);
  EXPECT_EQ(P.First, 0u);
  EXPECT_EQ(P.Last, 10u);

  RangePicker = PickTheSecondPartition;
  Send(cmdChooseRange);
  P = Stored();
  EXPECT_EQ(P.Focus, 43008u);
  EXPECT_EQ(P.First, 43008u);
  EXPECT_EQ(P.Last, 83967u);
  // 43008 = 2 x 16065 + 10878 = cylinder 2, head 172, sector 43; 83967 = 5 x 16065 + 3642.
  EXPECT_EQ(P.Chs[0].Cylinder, 2u);
  EXPECT_EQ(P.Chs[1].Head, 172u);
  EXPECT_EQ(P.Chs[1].Sector, 43u);
  EXPECT_EQ(P.Chs[2].Cylinder, 5u);
  // 3642 = 57 x 63 + 51, and sectors count from 1, hence head 57 and sector 52.
  EXPECT_EQ(P.Chs[2].Head, 57u);
  EXPECT_EQ(P.Chs[2].Sector, 52u);
}

TEST_F(OpenSectorsDialogTest, AFocusOutsideTheRangeComesBackAsTheFirstSector) {
  // RunOpenSectorsDialog works on a dialog of its own, so the fixture's goes first; nullptr keeps
  // TearDown from deleting it twice.
  delete Dialog;
  Dialog = nullptr;
  uint32_t First = 10, Last = 20, Focus = 5;
  // The key is queued before the call, because the call returns only once the dialog is closed.
  Feed({Key(kcEnter)});
  ASSERT_TRUE(RunOpenSectorsDialog(Disk, First, Last, Focus));
  EXPECT_EQ(First, 10u);
  EXPECT_EQ(Last, 20u);
  EXPECT_EQ(Focus, 10u);
  First = 10, Last = 20, Focus = 15;
  Feed({Key(kcEsc)});
  EXPECT_FALSE(RunOpenSectorsDialog(Disk, First, Last, Focus));
  EXPECT_EQ(Focus, 15u);
}

}  // namespace
