// Field editing of template lines over 512-byte sectors: the reduced formats, the keys of a
// field (insert, typing over a full field, Backspace, Del, Left and Right), values stored at
// every keystroke that parses and texts that do not parse reverting when the field is left.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/field_edit.h"
#include "editor/sector_view_testing.h"

namespace {

TEST(ReduceFieldFormat, OneConversionWithoutItsWidth) {
  const struct {
    const char* Format;
    const char* Want;
  } kCases[] = {
      {"%10lu", "%lu"},
      {"%-8c", "%-8c"},
      {"%08lx", "%lx"},
      {"%hu", "%hu"},
      {"Size: %5hu sectors", "%hu"},  // the text around the conversion goes
      {"%2b", "%b"},                  // 'b' alone is the conversion
      {"%lu%lu", "%lu"},              // only the first conversion
      {"no conversion", ""},
  };
  for (const auto& c : kCases) {
    char Reduced[32];
    ReduceFieldFormat(c.Format, Reduced, sizeof Reduced);
    EXPECT_STREQ(Reduced, c.Want) << c.Format;
  }
}

// Line 0 of each sector has two fields: a 16-bit number at byte 4 and a 32-bit hex value at
// byte 8; the other lines have none.
constexpr int32_t LineBytes = 16;
const TFieldDesc NumberField{4, 2, 2, 5, "%5hu"};
const TFieldDesc HexField{8, 4, 10, 8, "%08lx"};

class TTemplateView : public TObjectEditor {
 public:
  uint8_t LineData[LineBytes] = {};
  int32_t DataLine = 0;

  bool Init(const TCellRect& Bounds, TObjectRef* Source) { return TObjectEditor::Init(Bounds, Source, 0, -1); }
  int32_t ItemCount(uint32_t Record) override { return RecordSize(Record) / LineBytes; }
  int32_t ItemOffset(uint32_t, int32_t Item) override { return Item * LineBytes; }
  int32_t ItemAtOffset(uint32_t, int32_t Offset) override { return Offset / LineBytes; }
  int32_t ItemsInLine(uint32_t, int32_t Line) override { return Line == 0 ? 2 : 1; }
  const TFieldDesc* GetFieldDesc(uint32_t, int32_t Line, int32_t Column) override {
    if (Line != 0) return nullptr;
    return Column == 0 ? &NumberField : Column == 1 ? &HexField : nullptr;
  }
  uint8_t* GetLineData(const uint8_t* Buffer, uint32_t, int32_t Line, uint8_t*) override {
    if (Buffer == nullptr) return nullptr;
    std::memcpy(LineData, Buffer + Line * LineBytes, LineBytes);
    DataLine = Line;
    return LineData;
  }
  void PutLineData(const uint8_t* Data, uint8_t* Buffer) override {
    std::memcpy(Buffer + DataLine * LineBytes, Data, LineBytes);
    Modified = 1;
  }
};

class FieldEdit : public sectortest::TSectorViewTest<2> {
 protected:
  TTemplateView* Template = nullptr;

  void SetUp() override {
    TSectorViewTest::SetUp();
    TObjectRef Source;
    InitDiskRangeRef(Source, Disk);
    Source.ViewKind = vkPartTable;
    Template = MakeIn<TTemplateView>(Source, 60, 10);
    ASSERT_NE(Template, nullptr);
    Template->Select();
    Template->SetEditMode(true);
    ASSERT_TRUE(Template->FieldEditActive);
  }
  void TearDown() override {
    if (Template != nullptr) FreeObjectRef(Template->Ref);
    Template = nullptr;
    TSectorViewTest::TearDown();
  }
  void Press(uint8_t Scan, uint8_t Char = 0) {
    TEventRecord Event = view_testing::KeyEvent(Scan, Char);
    Template->HandleEvent(Event);
  }
  // Keys as text: '<' Backspace, '~' Del, '[' Left, ']' Right; others are typed.
  void Keys(const char* Text) {
    for (; *Text != 0; ++Text) {
      switch (*Text) {
        case '<': Press(scBackspace, 0x08); break;
        case '~': Press(scDel); break;
        case '[': Press(scLeft); break;
        case ']': Press(scRight); break;
        default: Press(0x02, uint8_t(*Text)); break;
      }
    }
  }
  std::string Text() const { return Template->FieldEdit.Text; }
  uint32_t Stored(int32_t Offset, int32_t Size) const {
    uint32_t Value = 0;
    for (int32_t i = Size - 1; i >= 0; --i) Value = Value << 8 | Template->RecordBuffer[Offset + i];
    return Value;
  }
};

TEST_F(FieldEdit, KeysOfANumberField) {
  // The field holds 0504h = 1284; the cursor stands at its first character.
  const struct {
    const char* Name;
    const char* Keys;
    const char* Text;  // while editing
    uint32_t Stored;   // in the record buffer at once
    int32_t Position;  // of the hardware cursor in the text
    const char* Left;  // the text once the field is left
  } kCases[] = {
      {"typing inserts", "3", "31284", 31284, 1, "31284"},
      {"a full field is typed over", "110", "11084", 11084, 3, "11084"},
      {"Backspace at the start does nothing", "<", "1284", 1284, 0, "1284"},
      {"Backspace removes before the cursor", "]]<", "184", 184, 1, "184"},
      {"deleting everything leaves one blank", "~~~~~", " ", 4, 0, "4"},
      {"a text that does not parse is not stored", "x", "x1284", 1284, 1, "1284"},
      {"Right goes up to the text's end", "]]]]", "1284", 1284, 4, "1284"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    Keys(c.Keys);
    EXPECT_EQ(Text(), c.Text);
    EXPECT_EQ(Stored(4, 2), c.Stored);
    EXPECT_EQ(Template->Cursor.X - NumberField.Column, c.Position);
    EXPECT_EQ(Template->Modified != 0, c.Stored != 1284);
    // Leaving the field finishes it.
    ASSERT_TRUE(Template->SetPosition(0, 0, 1, true));
    ASSERT_TRUE(Template->SetPosition(0, 0, 0, true));
    EXPECT_EQ(Text(), c.Left);
    for (int32_t i = 0; i < 512; ++i) {
      if (i == 4 || i == 5) continue;
      ASSERT_EQ(Template->RecordBuffer[i], Pattern(0)[size_t(i)]) << i;
    }
  }
}

TEST_F(FieldEdit, HexFieldStoresAllItsBytes) {
  Keys("]]]]]");  // Right at the number's end moves on to the next field
  ASSERT_EQ(Template->CursorColumn, 1);
  EXPECT_EQ(Text(), "B0A0908");
  Keys("f");
  EXPECT_EQ(Stored(8, 4), 0xFB0A0908u);
}

TEST_F(FieldEdit, StoredFieldKeepsItsChangedColour) {
  Keys("3");
  Template->RedrawAll();
  // The header row, then line 0 with the edit text in the changed foreground.
  EXPECT_EQ(ScreenRow(1).substr(2, 5), "31284");
  EXPECT_EQ(AttrAt(3, 1) & 0x0F, 0x0E);
  EXPECT_EQ(Template->FieldEdit.Changed, 1);
}

TEST_F(FieldEdit, LineWithoutAFieldStartsNoEdit) {
  ASSERT_TRUE(Template->SetPosition(0, 1, 0, true));
  EXPECT_FALSE(Template->FieldEditActive);
  TEventRecord Event = view_testing::KeyEvent(0x02, '7');
  Template->HandleEvent(Event);
  EXPECT_FALSE(Template->Modified);
}

}  // namespace
