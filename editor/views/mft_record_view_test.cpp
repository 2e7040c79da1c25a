// The MFT record view over byte-built FILE records: the header and attribute lines, damaged
// records (a torn update sequence, an old header, an attribute of length 0), details opened by
// Space and kept while paging, and the refusal of edit mode.
#include "editor/views/mft_record_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "disk/sector_io.h"
#include "editor/sector_view_testing.h"

namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

struct TRecordShape {
  bool OldHeader = false;       // update sequence at 2Ah, no record number
  bool TornSector = false;      // the sequence number at the end of the sector differs
  bool ZeroLengthAttr = false;  // the second attribute's length is 0
  bool DataValue = false;       // $DATA holds "hello"
};

// One 512-byte FILE record numbered Number: a resident $STANDARD_INFORMATION, an empty
// resident $DATA named "ab", the end marker.
void BuildRecord(uint8_t* R, uint32_t Number, const TRecordShape& Shape) {
  std::memset(R, 0, 512);
  std::memcpy(R, "FILE", 4);
  const uint32_t Usa = Shape.OldHeader ? 0x2A : 0x30;
  Put16(R + 4, Usa);
  Put16(R + 6, 2);
  Put16(R + 0x10, 1);
  Put16(R + 0x12, 1);
  Put16(R + 0x14, 0x38);
  Put16(R + 0x16, 1);
  Put32(R + 0x18, 0x38 + 0x60 + 0x20 + 8);
  Put32(R + 0x1C, 512);
  Put16(R + 0x28, 2);
  if (!Shape.OldHeader) Put32(R + 0x2C, Number);
  uint8_t* A = R + 0x38;
  Put32(A, 0x10);
  Put32(A + 4, 0x60);
  Put32(A + 0x10, 0x48);
  Put16(A + 0x14, 0x18);
  Put32(A + 0x18 + 8, 0x01D00000);  // a modification time
  A += 0x60;
  Put32(A, 0x80);
  Put32(A + 4, Shape.ZeroLengthAttr ? 0 : 0x20);
  A[9] = 2;
  Put16(A + 0x0A, 0x18);
  Put16(A + 0x0E, 1);
  Put16(A + 0x14, 0x20);
  Put16(A + 0x18, 'a');
  Put16(A + 0x1A, 'b');
  if (Shape.DataValue) {
    Put32(A + 0x10, 5);
    std::memcpy(A + 0x20, "hello", 5);
    Put32(A + 4, 0x28);
    A += 8;
  }
  Put32(A + 0x20, 0xFFFFFFFF);
  // The update sequence: number 7 at the sector's end, the bytes it replaced saved.
  Put16(R + Usa, 7);
  Put16(R + Usa + 2, 0);
  Put16(R + 510, Shape.TornSector ? 8 : 7);
}

class MftRecordViewTest : public sectortest::TSectorViewTest<4> {
 protected:
  TMftRecordView* Mft = nullptr;

  void Show(const TRecordShape& Shape) {
    for (uint32_t s = 0; s < 2; ++s) {
      uint8_t R[512];
      BuildRecord(R, 40 + s, Shape);
      ASSERT_TRUE(WriteSector(*Disk, s, R));
    }
    TObjectRef Source;
    InitDiskRangeRef(Source, Disk);
    Source.ViewKind = vkMftRecord;
    Mft = MakeIn<TMftRecordView>(Source, 80, 24);
    ASSERT_NE(Mft, nullptr);
    Mft->Select();
    ASSERT_TRUE(Mft->SetPosition(0, 0, 0, true));
  }
  void TearDown() override {
    if (Mft != nullptr) FreeObjectRef(Mft->Ref);
    Mft = nullptr;
    TSectorViewTest::TearDown();
  }
  void Press(uint8_t Scan, uint8_t Char = 0) {
    TEventRecord Event = view_testing::KeyEvent(Scan, Char);
    Mft->HandleEvent(Event);
  }
  std::string Line(int32_t L) {
    Mft->RedrawAll();
    const int32_t Y = Mft->ScreenRowOf(0, L);
    return Y < 0 ? std::string() : ScreenRow(Y);
  }
};

TEST_F(MftRecordViewTest, HeaderAndAttributeLines) {
  Show({});
  EXPECT_EQ(Mft->ReadError, 0);
  EXPECT_EQ(Mft->ItemCount(0), 4);
  EXPECT_EQ(Line(0).substr(0, 54), " MFT record: -1          /   1 sectors/ number: 40 (1)");
  EXPECT_EQ(Line(1).substr(0, 38), "[    0] 0x10   $STANDARD_INFORMATION: ");
  // A named attribute shows its name over the blanks before the type name.
  EXPECT_EQ(Line(2).substr(0, 38), "[    1] 0x80ab                 $DATA: ");
  EXPECT_EQ(Line(2).substr(38, 6), "size:0");
  EXPECT_EQ(Line(3).substr(0, 28), "    [End of attributes mark]");
}

TEST_F(MftRecordViewTest, TornRecordIsShownInTheErrorColour) {
  Show({.TornSector = true});
  EXPECT_EQ(Mft->ReadError, 0x8005);
  EXPECT_EQ(Mft->ItemCount(0), 4);
  ASSERT_TRUE(Mft->SetPosition(0, 2, 0, true));
  EXPECT_NE(Line(1).find("$STANDARD_INFORMATION"), std::string::npos);
  EXPECT_EQ(AttrAt(1, Mft->ScreenRowOf(0, 1)) & 0x0F, 0x0A);
}

TEST_F(MftRecordViewTest, OldHeaderHasThirteenFieldsAndNoNumber) {
  Show({.OldHeader = true});
  EXPECT_NE(Line(0).find("number: -1 (1)"), std::string::npos);
  Press(scSpace, ' ');
  EXPECT_EQ(Mft->DetailCount, 13);
  EXPECT_EQ(Mft->ItemCount(0), 4 + 13);
  EXPECT_EQ(Line(13).substr(0, 39), "                     update seq. num: 7");
}

TEST_F(MftRecordViewTest, AttributeOfLengthZeroEndsTheWalk) {
  Show({.ZeroLengthAttr = true});
  EXPECT_EQ(Mft->ItemCount(0), 3);
  EXPECT_EQ(Line(2).substr(0, 35), "    [Invalid/Unsupported attribute]");
  // Space on it opens nothing.
  ASSERT_TRUE(Mft->SetPosition(0, 2, 0, true));
  Press(scSpace, ' ');
  EXPECT_EQ(Mft->DetailLine, -1);
}

TEST_F(MftRecordViewTest, SpaceOpensAndClosesDetailsButNotOfAnEmptyValue) {
  Show({});
  ASSERT_TRUE(Mft->SetPosition(0, 2, 0, true));  // the empty $DATA
  Press(scSpace, ' ');
  EXPECT_EQ(Mft->DetailLine, -1);
  ASSERT_TRUE(Mft->SetPosition(0, 1, 0, true));
  Press(scSpace, ' ');
  EXPECT_EQ(Mft->DetailKind, mdStandardInfo);
  EXPECT_EQ(Mft->DetailCount, 12);  // a value longer than 48 bytes
  EXPECT_EQ(Line(3).substr(0, 38), "              File modification time: ");
  // Space inside the details closes them and puts the cursor on their attribute.
  ASSERT_TRUE(Mft->SetPosition(0, 4, 0, true));
  Press(scSpace, ' ');
  EXPECT_EQ(Mft->DetailLine, -1);
  EXPECT_EQ(Mft->CursorLine, 1);
}

TEST_F(MftRecordViewTest, OtherValuesOpenAsAHexDumpAtTheirRecordOffsets) {
  Show({.DataValue = true});
  ASSERT_TRUE(Mft->SetPosition(0, 2, 0, true));
  Press(scSpace, ' ');
  ASSERT_EQ(Mft->DetailKind, mdHexDump);
  // The value starts at B8h: its row begins at B0h, the bytes from position 8 on.
  EXPECT_EQ(Mft->DetailCount, 1);
  const std::string Row = Line(3);
  EXPECT_EQ(Row.substr(0, 9), "    00B0:");
  EXPECT_EQ(Row.substr(10, 24), std::string(24, ' '));
  EXPECT_EQ(Row.substr(34, 14), "68 65 6C 6C 6F");
  EXPECT_EQ(Row.substr(68, 5), "hello");
}

TEST_F(MftRecordViewTest, HeaderDetailsStayOpenWhilePaging) {
  Show({});
  Press(scSpace, ' ');
  ASSERT_EQ(Mft->DetailKind, mdHeader);
  ASSERT_TRUE(Mft->SetPosition(1, 0, 0, true));
  EXPECT_EQ(Mft->DetailKind, mdHeader);
  EXPECT_EQ(Mft->DetailCount, 15);
  EXPECT_EQ(Mft->HeaderNumber, 41);
}

TEST_F(MftRecordViewTest, EditModeIsRefused) {
  Show({});
  EXPECT_FALSE(Mft->Valid(cmdEditMode));
}

}  // namespace
