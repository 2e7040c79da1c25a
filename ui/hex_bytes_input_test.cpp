/*
 * Tests the hex bytes input through its public state, its data share and the fake screen. AddInput
 * creates a one-row input in the test form and loads its start bytes through a share, as a caller
 * would. Keys then turns a string of signs into key events, and Hex reads the bytes back as text
 * for comparison. The first fixture test is a table of key sequences with the expected bytes,
 * cursor and nibble; the others cover event handling, the share and scrolling.
 */
#include "ui/hex_bytes_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/input/keys.h"
#include "ui/controls_testing.h"

namespace {

using controls_testing::Entry;
using controls_testing::Key;
using view_testing::Rect;

// A share: the count, then the pointer to the caller's buffer.
struct THexShare {
  // A plain byte array, since the pointer at offset 4 would be misaligned where pointers take 8
  // bytes; that is why the parts go in and out by memcpy.
  uint8_t Bytes[HexBytesDataSize];
  void Set(int32_t Count, uint8_t* Buffer) {
    std::memcpy(Bytes, &Count, 4);
    std::memcpy(Bytes + 4, &Buffer, sizeof Buffer);
  }
  int32_t Count() const {
    int32_t Value;
    std::memcpy(&Value, Bytes, 4);
    return Value;
  }
};

class HexBytesInputTest : public controls_testing::ControlTest {
 protected:
  // The vector is a by-value parameter, so its buffer lives only until the return. The pointer in
  // the share must not be used after SetData.
  THexBytesInput* AddInput(int32_t MaxBytes, std::vector<uint8_t> Bytes = {}, int32_t Width = 30) {
    THexBytesInput* Input = Add(NewObject<THexBytesInput>(Rect(10, 3, 10 + Width, 4), MaxBytes));
    THexShare Share;
    Share.Set(int32_t(Bytes.size()), Bytes.data());
    if (Input != nullptr) Input->SetData(Share.Bytes);
    return Input;
  }
  // Event is a copy, so handling it cannot disturb the caller's event. A handled event is
  // recognised by its Kind having become ekNone.
  static bool Send(THexBytesInput* Input, TEventRecord Event) {
    Input->HandleEvent(Event);
    return Event.Kind == ekNone;
  }
  // Keys by sign: hex digits are typed, '^' Home, '$' End, '<' Left, '>' Right, '~'
  // Backspace, '#' Del.
  static void Keys(THexBytesInput* Input, const char* Sequence) {
    for (const char* C = Sequence; *C != 0; ++C) {
      switch (*C) {
        case '^': Send(Input, Key(kcHome)); break;
        case '$': Send(Input, Key(kcEnd)); break;
        case '<': Send(Input, Key(kcLeft)); break;
        case '>': Send(Input, Key(kcRight)); break;
        case '~': Send(Input, Key(kcBackspace)); break;
        case '#': Send(Input, Key(kcDel)); break;
        // Each digit is sent with the same key code, so what is typed depends on the character
        // alone.
        default: Send(Input, Key(0x1000, uint8_t(*C)));
      }
    }
  }
  static std::string Hex(const THexBytesInput* Input) {
    std::string Text;
    // Two digits and the terminating zero, with one byte to spare.
    char Pair[4];
    for (int32_t I = 0; I < Input->Count; ++I) {
      std::snprintf(Pair, sizeof Pair, "%02X", Input->Bytes[I]);
      Text += Pair;
    }
    return Text;
  }
};

TEST(HexDigitValue, Digits) {
  EXPECT_EQ(HexDigitValue('0'), 0);
  EXPECT_EQ(HexDigitValue('9'), 9);
  EXPECT_EQ(HexDigitValue('A'), 10);
  EXPECT_EQ(HexDigitValue('f'), 15);
  // Zero is also the value of a real digit, so the result alone cannot tell 'g' from '0'; a caller
  // has to check the character itself.
  EXPECT_EQ(HexDigitValue('g'), 0);
  EXPECT_EQ(HexDigitValue(' '), 0);
}

TEST_F(HexBytesInputTest, Editing) {
  struct TCase {
    const char* Name;
    int32_t MaxBytes;
    std::vector<uint8_t> Start;
    const char* Keys;
    const char* After;
    int32_t Cursor, Nibble;
  };
  // Reading a case: "ABC" on an empty input makes AB, then C opens a second byte as C0, so the
  // cursor is on byte 1 with Nibble 1. In "$789" with one byte allowed, 7 replaces AA by 70, 8
  // completes it to 78, and 9 overwrites the low digit, giving 79.
  const TCase Cases[] = {
      {"typing appends", 4, {}, "ABC", "ABC0", 1, 1},
      {"Home, a digit inserts a byte and the full string drops its last",
       4,
       {0x11, 0x22, 0x33, 0x44},
       "^5",
       "50112233",
       0,
       1},
      {"the second digit completes it", 4, {0x11, 0x22, 0x33, 0x44}, "^56", "56112233", 1, 0},
      {"at the last byte the cursor stays on its low digit", 2, {}, "1234", "1234", 1, 1},
      {"and further digits replace it", 2, {}, "12345", "1235", 1, 1},
      {"End on a full string goes to its last byte", 2, {0xAA, 0xBB}, "$7", "AA70", 1, 1},
      {"MaxBytes 1: End and typing stay on byte 0", 1, {0xAA}, "$789", "79", 0, 1},
      {"MaxBytes 0: End and typing change nothing", 0, {}, "$7", "", 0, 0},
      {"Backspace at 0 does nothing", 4, {0x11}, "^~", "11", 0, 0},
      {"Backspace deletes the byte before", 4, {0x11, 0x22, 0x33}, "^>>~", "1133", 1, 0},
      {"Del deletes the byte under the cursor", 4, {0x11, 0x22, 0x33}, "^>#", "1133", 1, 0},
      {"Right stops at the end", 4, {0x11}, "^>>>", "11", 1, 0},
      {"past the end typing appends", 4, {0x11}, "^>4", "1140", 1, 1},
      {"Left from past the end is on a byte", 4, {0x11}, "^><4", "4011", 0, 1},
  };
  for (const TCase& Case : Cases) {
    // A new input for each case, so no cursor, nibble or edit state carries over from the one
    // before.
    THexBytesInput* Input = AddInput(Case.MaxBytes, Case.Start);
    Keys(Input, Case.Keys);
    EXPECT_EQ(Hex(Input), Case.After) << Case.Name;
    EXPECT_EQ(Input->CursorIndex, Case.Cursor) << Case.Name;
    EXPECT_EQ(Input->Nibble, Case.Nibble) << Case.Name;
    EXPECT_GE(Input->CursorIndex, 0) << Case.Name;
    EXPECT_LE(Input->Count, Case.MaxBytes) << Case.Name;
    delete Input;
  }
}

TEST_F(HexBytesInputTest, EditsAreReportedAndOtherKeysLeftAlone) {
  THexBytesInput* Input = AddInput(4);
  EXPECT_TRUE(Send(Input, Key(0x1E00, 'a')));
  EXPECT_TRUE(Input->Modified);
  // One typed digit must give exactly one report, sent at once and not when the byte is complete.
  EXPECT_EQ(Delivered(), std::vector<uint32_t>{Entry(ekCommand, cmdInputChanged)});
  EXPECT_FALSE(Send(Input, Key(0x2200, 'g')));
  EXPECT_FALSE(Send(Input, Key(0x4800)));       // Up: the window's
  EXPECT_FALSE(Send(Input, Key(0x1E08, 'a')));  // with Alt
  // The same 'a' that was taken above must now be left unhandled.
  Input->SetEnabled(false);
  EXPECT_FALSE(Send(Input, Key(0x1E00, 'a')));
}

TEST_F(HexBytesInputTest, DataShareIsCountThenPointer) {
  ASSERT_EQ(HexBytesDataSize, int32_t(4 + sizeof(void*)));
  uint8_t Caller[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  THexBytesInput* Input = Add(NewObject<THexBytesInput>(Rect(10, 3, 40, 4), 3));
  THexShare Share;
  Share.Set(8, Caller);  // a count above MaxBytes is cut to it
  Input->SetData(Share.Bytes);
  EXPECT_EQ(Hex(Input), "010203");
  EXPECT_EQ(Input->EditState, heOnByte);
  // Home and Del remove the 01, leaving 02 03 to be written back through the pointer in the share.
  Keys(Input, "^#");
  Input->GetData(Share.Bytes);
  EXPECT_EQ(Share.Count(), 2);
  EXPECT_EQ(Caller[0], 2);
  EXPECT_EQ(Caller[1], 3);
  EXPECT_EQ(Caller[2], 3);  // behind the count: untouched
  // Fetching the data leaves the input unmodified, although Del has just edited it.
  EXPECT_FALSE(Input->Modified);
  Share.Set(-5, Caller);
  Input->SetData(Share.Bytes);
  EXPECT_EQ(Input->Count, 0);
  EXPECT_EQ(Input->EditState, hePastEnd);
  // A null buffer counts as no data, whatever the count says.
  Share.Set(2, nullptr);
  Input->SetData(Share.Bytes);
  EXPECT_EQ(Input->Count, 0);
}

TEST_F(HexBytesInputTest, DrawsPairsAndScrollsByBytes) {
  THexBytesInput* Input = AddInput(8, {0x0A, 0xBC, 0x01}, 8);
  Form->SetCurrent(Input);
  EXPECT_EQ(RowText(3, 10, 18), "0A BC 01");
  // Background 8 in the high half and foreground 0x0F in the low half: the colours of an enabled,
  // unmodified input.
  EXPECT_EQ(AttrAt(10, 3), 0x8F);
  // The position is packed as the row times 256 plus the column. A byte takes three columns, so
  // one step right moves the cursor from column 10 to 13.
  EXPECT_EQ(TextCursorPos, 3 << 8 | 10);
  Keys(Input, ">");
  EXPECT_EQ(TextCursorPos, 3 << 8 | 13);
  Keys(Input, ">");  // byte 2 would end at the right edge: the view scrolls by one byte
  EXPECT_EQ(Input->FirstShown, 1);
  EXPECT_EQ(RowText(3, 10, 18), "BC 01   ");
  EXPECT_EQ(TextCursorPos, 3 << 8 | 13);
  Keys(Input, ">");  // past the end
  // The cursor is now at index 3, behind the last byte. With FirstShown 2 it is at (3 - 2) * 3 = 3
  // columns from the left edge, again column 13.
  EXPECT_EQ(Input->FirstShown, 2);
  EXPECT_EQ(RowText(3, 10, 18), "01      ");
  EXPECT_EQ(TextCursorPos, 3 << 8 | 13);
}

}  // namespace
