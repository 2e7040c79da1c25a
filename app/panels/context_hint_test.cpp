/*
 * Checks the hint texts literally, in English, through a fixture that selects the message language
 * and wraps the call. One table of contexts is run with each combination of the two flag bits, and
 * a second test covers buffers too small for the text.
 */
#include "app/panels/context_hint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/text/messages.h"

namespace {

class ContextHintTest : public ::testing::Test {
 protected:
  // Messages is shared by the whole program, so the language is set before each test. TearDown
  // sets Russian without looking at what was selected before.
  void SetUp() override { Messages = MessagesEnglish; }
  void TearDown() override { Messages = MessagesRussian; }

  static std::string Hint(uint16_t Context, int32_t Capacity = 256) {
    // The old content would show up in the result if a call failed to write the buffer. Capacity
    // must not exceed the 256 bytes of this array.
    char Buffer[256] = "stale";
    const int32_t Length = GetContextHint(Context, Buffer, Capacity);
    // Checks the returned length on each call, cut hints included.
    EXPECT_EQ(size_t(Length), std::strlen(Buffer));
    return Buffer;
  }
};

struct THintCase {
  uint16_t Context;
  const char* Text;
};

// Spaces at the end of a text matter: the comparison is exact, and the recovery suffix is joined
// straight onto them.
const THintCase Cases[] = {
    {0x111, "[Enter]: open file data   "},
    {0x112, "[Enter]: open folder      "},
    {0x121, "[Enter]: dir entry  "},
    {0x122, "[Enter]: dir entry  "},
    {0x131, "[Enter]: open FAT vol    F7: boot sector type"},
    {0x132, "[Enter]: open FAT vol    F7: boot sector type"},
    {0x134, "[Enter]: open FAT vol    F7: boot sector type"},
    {0x133, "[Enter]: open NTFS vol   F7: boot sector type"},
    {0x135, "[Enter]: open NTFS vol   F7: boot sector type"},
    {0x141, "[Enter]: open partition  Ctrl+P: partitions dialog"},
    {0x142, "[Enter]: goto            Ctrl+P: partitions dialog"},
    {0x150, "ntfs volume was not selected"},
    {0x151, "[Enter]: goto dir entry  [Space]: show/hide details"},
    {0x152, "[Enter]: link to MFT     [Space]: show/hide details"},
    {0x153, "   "},
    {0x154, "[Enter]: open attribute  [Space]: show/hide details"},
    {0x155, "                         [Space]: show/hide details"},
    {0x156, "[Enter]: open folder     [Space]: show/hide details"},
    {0x161, "[Enter]: open file data   "},
    {0x162, "[Enter]: open folder      "},
    {0x163, "[Enter]: goto MFT record  "},
    {0x164, "[Enter]: upper directory  "},
    {0x180, "All sectors in the selected range were scanned. Select another range."},
    {0x190, "[Enter]: open (read INDX)  Ctrl+U: recover all from list..."},
    {0x191, "[Enter]: tree (read MFT)   Ctrl+U: recover all from list..."},
    {0x192, "[Enter]: upper   Ctrl+U: recover all from list..."},
    {0x193, "[Enter]: open (read INDX) Ctrl+[Enter]: open MFT  "},
    {0x194, "[Enter]: open (read MFT)  Ctrl+[Enter]: open MFT  "},
    {0x195, "[Enter]: open    Ctrl+[Enter]: open MFT  "},
    {0x196, "[Enter]: open (read DIRS)   Ctrl+U: recover all from list..."},
    {0x197, "Ctrl+U: recover all from list... "},
    {0x198, "[Enter]: open    Ctrl+U: recover all from list..."},
    {0x199, "[Enter]: open    Ctrl+[Enter]: editor   "},
    {0x19A, "[Enter]: open  "},
    {0x19B, "Alt+D: open disk   Ctrl+O: open image   F10: menu"},
    {0x19C, "Alt+B: boot sector   F10: menu"},
    {0x19D, "Ctrl+P: partitions   F10: menu"},
    {0x19E, "Ctrl+F1: open files panel   F10: menu"},
    // No text of their own: below the first, between and after the listed ones.
    {0x000, ""},
    {0x110, ""},
    {0x113, ""},
    {0x157, ""},
    {0x19F, ""},
    {0xFFF, ""},
    // Only the low 12 bits name the text.
    {0x1111, "[Enter]: open file data   "},
    {0x219B, "Alt+D: open disk   Ctrl+O: open image   F10: menu"},
};

TEST_F(ContextHintTest, EveryContextWithEachOfTheTwoBits) {
  const std::string Back = "[Esc]: back  ";
  const std::string Recovery = "Ctrl+U: recovery...";
  for (const THintCase& Case : Cases) {
    // The context is printed in decimal when a check fails: 0x111 appears as 273.
    SCOPED_TRACE(Case.Context);
    EXPECT_EQ(Hint(Case.Context), Case.Text);
    // The flags lie above the 12 text bits, so they can be combined with any row. Even 0x219B,
    // which has a higher bit set already, still selects the text of 0x19B.
    EXPECT_EQ(Hint(Case.Context | HintBackBit), Back + Case.Text);
    EXPECT_EQ(Hint(Case.Context | HintRecoveryBit), Case.Text + Recovery);
    EXPECT_EQ(Hint(Case.Context | HintBackBit | HintRecoveryBit), Back + Case.Text + Recovery);
  }
}

TEST_F(ContextHintTest, ALongHintIsCutToTheBuffer) {
  // The prefix takes 13 of the 19 characters, leaving 6 for the context's text.
  EXPECT_EQ(Hint(0x151 | HintBackBit, 20), "[Esc]: back  [Enter");  // 19 characters and the NUL
  // A single byte holds just the NUL, so the hint is empty.
  EXPECT_EQ(Hint(0x111, 1), "");
  // With capacity 0 the buffer must not be touched at all, so one plain character is enough to
  // show a stray write.
  char Untouched = 'x';
  EXPECT_EQ(GetContextHint(0x111, &Untouched, 0), 0);
  EXPECT_EQ(Untouched, 'x');
}

}  // namespace
