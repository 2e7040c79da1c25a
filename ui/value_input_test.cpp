/*
 * Exercises TValueInput by writing its text directly or by sending it key events, then checks the
 * text, cursor, flags, screen cells and the bytes that pass through SetData and GetData. SetData
 * loads a record into the text and GetData parses the text back, so most tests are a round trip
 * with an edit in between. A consumed event shows as Kind ekNone, which is how the tests tell a
 * key the control took from one it left for its owner. The table-driven tests reset or recreate
 * the control for each case, so a case does not depend on the one before it.
 */
#include "ui/value_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/input/keys.h"
#include "platform/memblock.h"
#include "ui/controls_testing.h"

namespace {

using controls_testing::Entry;
using controls_testing::Key;
using view_testing::Rect;

class ValueInputTest : public controls_testing::ControlTest {
 protected:
  // The input is one row high with its left end at column 10 of row 3, the cells the drawing test
  // reads. Width counts columns, so a Width of 5 covers columns 10 to 14.
  TValueInput* AddInput(uint8_t Size, int32_t MaxLength, const char* Format, int32_t Width = 12) {
    return Add(NewObject<TValueInput>(Rect(10, 3, 10 + Width, 4), Size, MaxLength, Format, true));
  }
  // Goes round the event handler, so Modified and FirstShown keep their earlier values. TextLen
  // has to be set together with Text, and the text must fit the control's buffer.
  static void SetText(TValueInput* Input, const char* Text) {
    std::strcpy(Input->Text, Text);
    Input->TextLen = int32_t(std::strlen(Text));
    Input->CursorPos = 0;
  }
  // The event is a copy, so the handler's change of Kind can be checked here while the caller's
  // event stays usable.
  static bool Send(TValueInput* Input, TEventRecord Event) {
    Input->HandleEvent(Event);
    return Event.Kind == ekNone;
  }
  // Characters go in at the current cursor, which SetText leaves at 0. Typing after it therefore
  // puts the new characters before the old text.
  static void Type(TValueInput* Input, const char* Chars) {
    for (const char* C = Chars; *C != 0; ++C) Send(Input, Key(0x1000, uint8_t(*C)));
  }
};

// After the scan only blanks may follow, and the number must fit the value's size.
TEST_F(ValueInputTest, GetDataAcceptsOnlyWholeValuesThatFit) {
  struct TCase {
    const char* Text;
    const char* Format;
    uint8_t Size;
    bool Valid;
    uint64_t Value;  // checked when valid
  };
  // The bounds are tested from both sides: 4294967295 is the largest 4-byte value and 4294967296
  // is one too many. "000000001" has nine hex digits but still fits, so the value decides and not
  // the digit count. "256" fits the %hu format but not a size of 1, so the size is checked as
  // well.
  const TCase Cases[] = {
      {"12", "%lu", 4, true, 12},
      {"  12  ", "%lu", 4, true, 12},
      {"12a", "%lu", 4, false, 0},
      {"12 3", "%lu", 4, false, 0},
      {"", "%lu", 4, false, 0},
      {"4294967295", "%lu", 4, true, 0xFFFFFFFF},
      {"4294967296", "%lu", 4, false, 0},
      {"12345678", "%lx", 4, true, 0x12345678},
      {"123456789", "%lx", 4, false, 0},
      {"000000001", "%lx", 4, true, 1},
      {"FFFF", "%hx", 2, true, 0xFFFF},
      {"10000", "%hx", 2, false, 0},
      {"255", "%hu", 1, true, 255},
      {"256", "%hu", 1, false, 0},
      {"123456789ABCDEF0", "%Ix", 8, true, 0x123456789ABCDEF0},
      {"123456789ABCDEF01", "%Ix", 8, false, 0},
      {"18446744073709551", "%Iu", 8, true, 18446744073709551ull},
  };
  for (const TCase& Case : Cases) {
    TValueInput* Input = AddInput(Case.Size, 20, Case.Format);
    SetText(Input, Case.Text);
    uint8_t Record[8] = {};
    Input->GetData(Record);
    EXPECT_EQ(Input->ValueValid, Case.Valid) << Case.Text << " / " << Case.Format;
    EXPECT_EQ(Input->Valid(cmdOk), Case.Valid) << Case.Text;
    // Only acceptance depends on the text; a dialog must be able to close by cancel while it holds
    // a bad number.
    EXPECT_TRUE(Input->Valid(cmdCancel));
    EXPECT_TRUE(Input->Valid(0));
    if (Case.Valid) {
      uint64_t Value = 0;
      // Copying just Case.Size bytes into a zeroed 64-bit value gives the number on a
      // little-endian machine, with the upper bytes left 0.
      std::memcpy(&Value, Record, Case.Size);
      EXPECT_EQ(Value, Case.Value) << Case.Text;
    }
    delete Input;
  }
}

TEST_F(ValueInputTest, SetDataShowsTheValueAndGetDataKeepsWhatTheTextDoesNotGive) {
  TValueInput* Input = AddInput(4, 0, "%lu");
  // A MaxLength of 0 selects the default for the size: 4294967295, the largest 4-byte value, has
  // 10 digits.
  EXPECT_EQ(Input->MaxLen, 10);
  const uint32_t Value = 1234;
  Input->SetData(&Value);
  EXPECT_STREQ(Input->Text, "1234");
  EXPECT_TRUE(Input->ValueValid);
  EXPECT_FALSE(Input->Modified);
  EXPECT_EQ(Input->DataSize(), 4);
  // The cursor is at 0 after SetData, so the 9 lands in front and 1234 becomes 91234.
  Type(Input, "9");
  EXPECT_TRUE(Input->Modified);
  uint32_t Out = 0;
  Input->GetData(&Out);
  EXPECT_EQ(Out, 91234u);
  EXPECT_FALSE(Input->Modified);
  // No format: the record's value goes back as loaded.
  TValueInput* Plain = AddInput(2, 5, "");
  const uint16_t Word = 77;
  Plain->SetData(&Word);
  uint16_t Back = 0;
  Plain->GetData(&Back);
  EXPECT_EQ(Back, 77);
  EXPECT_TRUE(Plain->ValueValid);
}

TEST_F(ValueInputTest, TextInputThroughAPointerShare) {
  char Name[16] = "old.txt";
  // The share of the record is the pointer, not the characters, so the size is that of char*. A
  // length of 15 plus the terminator just fills Name.
  TValueInput* Input = AddInput(uint8_t(sizeof(char*)), 15, "%S");
  char* Pointer = Name;
  ASSERT_EQ(Input->DataSize(), int32_t(sizeof(char*)));
  Input->SetData(&Pointer);
  EXPECT_STREQ(Input->Text, "old.txt");
  // The text goes through the record's pointer into the caller's buffer.
  SetText(Input, "new.dat");
  Input->GetData(&Pointer);
  EXPECT_TRUE(Input->ValueValid);
  EXPECT_EQ(Pointer, Name);
  EXPECT_STREQ(Name, "new.dat");
}

TEST_F(ValueInputTest, EditingKeys) {
  struct TCase {
    const char* Name;
    const char* Text;
    int32_t Cursor;
    TEventRecord Event;
    const char* After;
    int32_t CursorAfter;
    bool Handled;
    bool Edited;
  };
  // With a maximum length of 5 the cursor runs from 0 to 4, so it rests on the last character of a
  // full text and not behind it. Inserting x at 1 in "12345" shifts the rest right, drops the 5
  // and gives "1x234". Handled and Edited differ on purpose: Backspace at 0 is consumed but
  // changes nothing.
  const TCase Cases[] = {
      {"insert in the middle", "1234", 2, Key(0x1000, 'x'), "12x34", 3, true, true},
      {"insert into a full text drops the last", "12345", 1, Key(0x1000, 'x'), "1x234", 2, true, true},
      {"typing at the last position stays there", "1234", 4, Key(0x1000, 'x'), "1234x", 4, true, true},
      {"full, at the last position", "12345", 4, Key(0x1000, 'x'), "1234x", 4, true, true},
      {"Backspace", "1234", 2, Key(kcBackspace), "134", 1, true, true},
      {"Backspace at 0 does nothing", "1234", 0, Key(kcBackspace), "1234", 0, true, false},
      {"Del", "1234", 1, Key(kcDel), "134", 1, true, true},
      {"Del at the end", "1234", 4, Key(kcDel), "1234", 4, true, false},
      {"Home", "1234", 3, Key(kcHome), "1234", 0, true, false},
      {"End", "12", 0, Key(kcEnd), "12", 2, true, false},
      {"End of a full text", "12345", 0, Key(kcEnd), "12345", 4, true, false},
      {"Left at 0", "12", 0, Key(kcLeft), "12", 0, true, false},
      {"Right at the end", "12", 2, Key(kcRight), "12", 2, true, false},
      {"Right at the last position", "12345", 4, Key(kcRight), "12345", 4, true, false},
      {"Up is the window's", "12", 1, Key(kcUp), "12", 1, false, false},
      {"Ctrl+letter is not typed", "12", 1, Key(0x1004, 0x11), "12", 1, false, false},
  };
  TValueInput* Input = AddInput(2, 5, "%hu");
  for (const TCase& Case : Cases) {
    SetText(Input, Case.Text);
    Input->CursorPos = Case.Cursor;
    // One control serves all the cases, so the flag and the recorded events of the previous case
    // must go first.
    Input->Modified = false;
    Form->Handled.clear();
    EXPECT_EQ(Send(Input, Case.Event), Case.Handled) << Case.Name;
    EXPECT_STREQ(Input->Text, Case.After) << Case.Name;
    EXPECT_EQ(Input->CursorPos, Case.CursorAfter) << Case.Name;
    EXPECT_EQ(Input->Modified, Case.Edited) << Case.Name;
    // A change of the text is reported exactly once; a key that only moves the cursor, or finds
    // nothing to delete, reports nothing.
    const std::vector<uint32_t> Reports =
        Case.Edited ? std::vector<uint32_t>{Entry(ekCommand, cmdInputChanged)} : std::vector<uint32_t>{};
    EXPECT_EQ(Delivered(), Reports) << Case.Name;
  }
}

TEST_F(ValueInputTest, EscRestoresTheLastValueThenLeavesTheKeyToTheDialog) {
  TValueInput* Input = AddInput(4, 0, "%lu");
  const uint32_t Value = 42;
  Input->SetData(&Value);
  Type(Input, "7");
  EXPECT_STREQ(Input->Text, "742");
  EXPECT_TRUE(Send(Input, Key(kcEsc)));
  EXPECT_STREQ(Input->Text, "42");
  EXPECT_FALSE(Input->Modified);
  // The text is unmodified again, so there is nothing to restore and the second Esc stays
  // unconsumed.
  EXPECT_FALSE(Send(Input, Key(kcEsc)));
}

TEST_F(ValueInputTest, DrawsAndScrollsWithTheCursor) {
  TValueInput* Input = AddInput(4, 10, "%lu", 5);
  Form->SetCurrent(Input);
  const uint32_t Value = 123;
  Input->SetData(&Value);
  EXPECT_EQ(RowText(3, 10, 15), "123  ");
  EXPECT_EQ(AttrAt(10, 3), 0x8F);
  EXPECT_EQ(AttrAt(14, 3), 0x8F);
  // The text is now "4567123" with the cursor at index 4, the last of the five visible columns, so
  // no scrolling is needed yet.
  Type(Input, "4567");  // the cursor reaches column 4 and beyond
  EXPECT_EQ(Input->CursorPos, 4);
  EXPECT_EQ(Input->FirstShown, 0);
  Type(Input, "8");
  // The text "45678123" has its cursor at index 5, one past the visible part. Scrolling by one
  // shows indexes 1 to 5, "56781", with the cursor at column 14.
  EXPECT_EQ(Input->FirstShown, 1);
  EXPECT_EQ(RowText(3, 10, 15), "56781");
  EXPECT_EQ(AttrAt(10, 3), 0x8E);  // modified
  // The position holds the row in the high byte and the column in the low byte.
  EXPECT_EQ(TextCursorPos, 3 << 8 | 14);
  Send(Input, Key(kcHome));
  EXPECT_EQ(Input->FirstShown, 0);
  EXPECT_EQ(TextCursorPos, 3 << 8 | 10);
  Input->SetEnabled(false);
  Input->Redraw();
  EXPECT_EQ(AttrAt(10, 3), 0x70);
}

TEST_F(ValueInputTest, InitRefusesWhatCannotBeHeld) {
  EXPECT_EQ(NewObject<TValueInput>(Rect(0, 0, 5, 1), uint8_t(0), 0, "%lu", true), nullptr);
  EXPECT_EQ(NewObject<TValueInput>(Rect(0, 0, 5, 1), uint8_t(9), 0, "%lu", true), nullptr);
  EXPECT_EQ(NewObject<TValueInput>(Rect(0, 0, 5, 1), uint8_t(4), -1, "%lu", true), nullptr);
  TCountingBlockHeap Heap;
  TBlockHeapScope Scope(Heap);
  // A failed allocation must come back as nullptr, just like a refused argument.
  Heap.FailRequest(1);
  EXPECT_EQ(NewObject<TValueInput>(Rect(0, 0, 5, 1), uint8_t(4), 0, "%lu", true), nullptr);
  // The lengths follow the decimal digits of the largest value: 255 has 3 and 16777215 has 8. Size
  // 6 gets 20, the digits of a full 64-bit number, although six bytes need only 15.
  EXPECT_EQ(DefaultValueLength(1), 3);
  EXPECT_EQ(DefaultValueLength(3), 8);
  EXPECT_EQ(DefaultValueLength(6), 20);
}

}  // namespace
