/*
 * Feeds byte strings to a TTerminalDecoder and compares the keys, characters and mouse reports
 * that come out with lists built by the small helpers below. Time is an argument of Feed and
 * Flush, so the timeouts are tested to the nanosecond without sleeping. A decoder keeps held bytes
 * and its paste state between calls; a test that cuts a sequence therefore sends both pieces to
 * the same decoder and joins the two results, while table cases start with a fresh one.
 */
#include "host/console/input_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace host {

// Failures read as keys and clicks, not as bytes.
void PrintTo(const TTerminalInput& in, std::ostream* os) {
  // One array serves both enums: a stroke kind indexes it directly, a mouse kind from offset 3.
  // The names must stay in the order of the enumerators' values, or failures print the wrong kind.
  static const char* const kKinds[] = {"Key", "Char", "Break", "Move", "Press", "Release"};
  char line[64];
  if (in.IsMouse)
    std::snprintf(line, sizeof line, "%s button %u at %d,%d", kKinds[3 + int(in.Mouse.Kind)], unsigned(in.Mouse.Button),
                  in.Mouse.Column, in.Mouse.Row);
  else
    std::snprintf(line, sizeof line, "%s scan %02Xh mods %u%s char %02Xh%s", kKinds[int(in.Stroke.Kind)],
                  unsigned(in.Stroke.Scan), unsigned(in.Stroke.Modifiers), in.Stroke.Grey ? " grey" : "",
                  unsigned(in.Stroke.Char), in.Stroke.Pasted ? " pasted" : "");
  *os << line;
}

namespace {

// The mouse half stays at its defaults. TTerminalInput compares every field, so a decoded key
// matches only if the decoder leaves its mouse half untouched too.
TTerminalInput Key(uint8_t scan, uint8_t mods = 0, bool grey = false) {
  TTerminalInput in;
  in.Stroke = KeyStroke(scan, mods, grey);
  return in;
}
// Takes a code page 866 byte, not Unicode: the UTF-8 pair D1 84 is expected as Char(0xE4).
TTerminalInput Char(uint8_t ch) {
  TTerminalInput in;
  in.Stroke = CharStroke(ch);
  return in;
}
TTerminalInput Break() {
  TTerminalInput in;
  in.Stroke = BreakStroke();
  return in;
}
// Column and row count from 0, while the reports count from 1, so "10;5" is expected as 9, 4. The
// button is a bit mask: 1 left, 2 right, 4 middle.
TTerminalInput Mouse(TMouseAtomKind kind, uint8_t button, int column, int row) {
  TTerminalInput in;
  in.IsMouse = true;
  in.Mouse = {kind, button, column, row};
  return in;
}

// Stands for one read from the terminal at time now. The list starts empty on each call, so it
// holds only what this read completed; unfinished bytes stay in the decoder for the next call.
std::vector<TTerminalInput> Decode(TTerminalDecoder& d, const std::string& bytes, uint64_t now = 0) {
  std::vector<TTerminalInput> out;
  d.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), now, out);
  return out;
}

constexpr uint8_t kUp = kScanUp, kPgUp = kScanPgUp;

// The sequences a terminal (tmux 3.3a measured) sends, one read each.
TEST(HostTerminalDecoder, SequencesBecomeKeys) {
  struct TCase {
    const char* What;
    std::string Bytes;
    std::vector<TTerminalInput> Expected;
  };
  // Some literals are split after \x1B because a hex escape takes in every hex digit that follows:
  // "\x1Bd" would be read as one oversized escape, not as Esc and d. Before [ or O no split is
  // needed, since these are not hex digits.
  const TCase cases[] = {
      {"Enter", "\x0D", {Key(kScanEnter)}},
      {"Tab", "\x09", {Key(kScanTab)}},
      {"BSpace", "\x7F", {Key(kScanBackspace)}},
      {"M-d",
       "\x1B"
       "d",
       {Key(0x20, kmAlt)}},
      {"M-D: the letter's case is not Shift",
       "\x1B"
       "D",
       {Key(0x20, kmAlt)}},
      {"M-1",
       "\x1B"
       "1",
       {Key(0x02, kmAlt)}},
      {"M-!", "\x1B!", {Key(0x02, kmAlt | kmShift)}},
      {"M-ф", "\x1B\xD1\x84", {Key(0x1E, kmAlt)}},
      {"M-Enter", "\x1B\x0D", {Key(kScanEnter, kmAlt)}},
      {"C-F1", "\x1B[1;5P", {Key(kScanF1, kmCtrl)}},
      {"S-F1", "\x1B[1;2P", {Key(kScanF1, kmShift)}},
      {"M-F4", "\x1B[1;3S", {Key(kScanF1 + 3, kmAlt)}},
      {"F1 (SS3)", "\x1BOP", {Key(kScanF1)}},
      {"F5", "\x1B[15~", {Key(kScanF1 + 4)}},
      {"F10", "\x1B[21~", {Key(kScanF10)}},
      {"F11", "\x1B[23~", {Key(kScanF11)}},
      {"C-F12", "\x1B[24;5~", {Key(kScanF12, kmCtrl)}},
      {"Up", "\x1B[A", {Key(kUp, 0, true)}},
      {"Up (SS3)", "\x1BOA", {Key(kUp, 0, true)}},
      {"C-Up", "\x1B[1;5A", {Key(kUp, kmCtrl, true)}},
      {"C-S-Left", "\x1B[1;6D", {Key(kScanLeft, kmCtrl | kmShift, true)}},
      {"C-PgUp", "\x1B[5;5~", {Key(kPgUp, kmCtrl, true)}},
      {"IC", "\x1B[2~", {Key(kScanIns, 0, true)}},
      {"DC", "\x1B[3~", {Key(kScanDel, 0, true)}},
      {"Home", "\x1B[1~", {Key(kScanHome, 0, true)}},
      {"End", "\x1B[4~", {Key(kScanEnd, 0, true)}},
      {"Home (xterm)", "\x1B[H", {Key(kScanHome, 0, true)}},
      {"End (xterm)", "\x1B[F", {Key(kScanEnd, 0, true)}},
      {"BTab", "\x1B[Z", {Key(kScanTab, kmShift)}},
      {"C-\\ is Ctrl+Break", "\x1C", {Break()}},
      {"C-c stays Ctrl+C", "\x03", {Key(0x2E, kmCtrl)}},
      {"C-a", "\x01", {Key(0x1E, kmCtrl)}},
      {"C-Enter (extended keys)", "\x1B[13;5u", {Key(kScanEnter, kmCtrl)}},
      {"C-Tab (extended keys)", "\x1B[9;5u", {Key(kScanTab, kmCtrl)}},
      {"S-Tab (extended keys)", "\x1B[9;2u", {Key(kScanTab, kmShift)}},
      {"C-S-a (extended keys)", "\x1B[65;6u", {Key(0x1E, kmCtrl | kmShift)}},
      {"C-Enter (modifyOtherKeys)", "\x1B[27;5;13~", {Key(kScanEnter, kmCtrl)}},
      {"C-ф (CSI u)", "\x1B[1092;5u", {Key(0x1E, kmCtrl)}},
      {"S-a (CSI u) types A", "\x1B[97;2u", {Char('A')}},
      {"Linux console F2", "\x1B[[B", {Key(kScanF1 + 1)}},
      {"UTF-8 Cyrillic", "\xD1\x84\xD0\xAF", {Char(0xE4), Char(0x9F)}},
      {"box drawing", "\xE2\x94\x80", {Char(0xC4)}},
      {"outside code page 866: dropped", "x\xF0\x9F\x98\x80y", {Char('x'), Char('y')}},
      {"a stray continuation byte: dropped", "\x84z", {Char('z')}},
      {"a cursor position report is no F3", "\x1B[24;80R", {}},
      {"a reply with a private marker", "\x1B[?1u", {}},
      {"an unknown final byte", "\x1B[5x", {}},
      {"two keys in one read", "\x1B[A\x1B[B", {Key(kUp, 0, true), Key(kScanDown, 0, true)}},
      {"Esc Esc: Esc, then Esc waits", "\x1B\x1B", {Key(kScanEsc)}},
  };
  for (const TCase& c : cases) {
    // A new decoder per case keeps leftovers apart: the Esc that "Esc Esc" leaves held would turn
    // the first key of a following case into an Alt+key.
    TTerminalDecoder d;
    EXPECT_EQ(Decode(d, c.Bytes), c.Expected) << c.What;
  }
}

TEST(HostTerminalDecoder, SgrMouseReports) {
  struct TCase {
    const char* What;
    std::string Bytes;
    std::vector<TTerminalInput> Expected;
  };
  // In the button number the low two bits name the button (3 is none), 16 is Ctrl, 32 motion and
  // 64 the wheel. So 35 is a move with no button, and 32 a drag that is still expected as a Move
  // with button 0. The old-style reports add 32 to each value: space, * and % are 32, 42 and 37,
  // giving button 0, column 10, row 5. Their release code 3 does not say which button, hence the
  // mask 7 for all three.
  const TCase cases[] = {
      {"left press and release in one read",
       "\x1B[<0;10;5M\x1B[<0;10;5m",
       {Mouse(TMouseAtomKind::Press, 1, 9, 4), Mouse(TMouseAtomKind::Release, 1, 9, 4)}},
      {"right press", "\x1B[<2;1;1M", {Mouse(TMouseAtomKind::Press, 2, 0, 0)}},
      {"middle release", "\x1B[<1;3;4m", {Mouse(TMouseAtomKind::Release, 4, 2, 3)}},
      {"drag with the left button", "\x1B[<32;11;5M", {Mouse(TMouseAtomKind::Move, 0, 10, 4)}},
      {"move without buttons", "\x1B[<35;80;25M", {Mouse(TMouseAtomKind::Move, 0, 79, 24)}},
      {"Ctrl held: still a press", "\x1B[<16;2;2M", {Mouse(TMouseAtomKind::Press, 1, 1, 1)}},
      {"wheel: dropped", "\x1B[<64;5;5M\x1B[<65;5;5M", {}},
      {"cell 0 is no cell", "\x1B[<0;0;5M", {}},
      {"an old-style press and release: never typed as text",
       "\x1B[M *%\x1B[M#*%",
       {Mouse(TMouseAtomKind::Press, 1, 9, 4), Mouse(TMouseAtomKind::Release, 7, 9, 4)}},
  };
  for (const TCase& c : cases) {
    TTerminalDecoder d;
    EXPECT_EQ(Decode(d, c.Bytes), c.Expected) << c.What;
  }
}

TEST(HostTerminalDecoder, SequencesSplitAcrossReadsWaitForTheRest) {
  // Ctrl+Up, a two-byte letter and a mouse press in a row, so the cuts fall inside a key sequence,
  // inside a UTF-8 character, inside a report and on the borders between them.
  const std::string whole = "\x1B[1;5A\xD1\x84\x1B[<0;10;5M";
  // Runs from 1 to size - 1, so neither piece is empty. The cut at 1 is the hardest: the first
  // read is a lone Esc, which must not become the Esc key yet.
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    TTerminalDecoder d;
    std::vector<TTerminalInput> got = Decode(d, whole.substr(0, cut), 0);
    const std::vector<TTerminalInput> rest = Decode(d, whole.substr(cut), 1000);  // well within the timeout
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got,
              (std::vector<TTerminalInput>{Key(kUp, kmCtrl, true), Char(0xE4), Mouse(TMouseAtomKind::Press, 1, 9, 4)}))
        << "cut at " << cut;
    EXPECT_FALSE(d.Waiting());
  }
}

TEST(HostTerminalDecoder, LoneEscWaitsForTheTimeout) {
  TTerminalDecoder d;
  std::vector<TTerminalInput> out;
  EXPECT_TRUE(Decode(d, "\x1B", 0).empty());
  EXPECT_TRUE(d.Waiting());
  // The two calls pin the boundary: one nanosecond short of the timeout nothing comes out, and at
  // exactly the timeout the Esc key does.
  d.Flush(kEscTimeoutNs - 1, false, out);
  EXPECT_TRUE(out.empty()) << "too early";
  d.Flush(kEscTimeoutNs, false, out);
  EXPECT_EQ(out, (std::vector<TTerminalInput>{Key(kScanEsc)}));
  EXPECT_FALSE(d.Waiting());

  // A key that comes after the timeout is no Alt+key.
  TTerminalDecoder late;
  // There is no Flush between these reads, so Feed itself has to notice from its time argument
  // that the held Esc has expired, and emit it before it decodes the d.
  Decode(late, "\x1B", 0);
  EXPECT_EQ(Decode(late, "d", kEscTimeoutNs + 1), (std::vector<TTerminalInput>{Key(kScanEsc), Char('d')}));
  // One within it is.
  TTerminalDecoder quick;
  Decode(quick, "\x1B", 0);
  EXPECT_EQ(Decode(quick, "d", kEscTimeoutNs / 2), (std::vector<TTerminalInput>{Key(0x20, kmAlt)}));
}

// Over a slow link a key or a mouse report can come in pieces further apart than the Esc
// timeout; once Esc [ or Esc O has come, the rest is waited for longer.
TEST(HostTerminalDecoder, StartedSequencesWaitLongerThanALoneEsc) {
  struct TCase {
    const char* What;
    std::string First, Rest;
    std::vector<TTerminalInput> Expected;
  };
  const TCase cases[] = {
      {"Up", "\x1B[", "A", {Key(kUp, 0, true)}},
      {"Ctrl+Up cut in its parameters", "\x1B[1;", "5A", {Key(kUp, kmCtrl, true)}},
      {"F1 (SS3)", "\x1BO", "P", {Key(kScanF1)}},
      {"SGR press", "\x1B[<0;10", ";5M", {Mouse(TMouseAtomKind::Press, 1, 9, 4)}},
  };
  // The first delay is where a lone Esc would already have expired, the second the last nanosecond
  // of the longer wait. Both must still give the whole key.
  for (const uint64_t late : {kEscTimeoutNs, kSequenceTimeoutNs - 1}) {
    for (const TCase& c : cases) {
      TTerminalDecoder d;
      std::vector<TTerminalInput> got = Decode(d, c.First, 0);
      // Flush appends to the same list, so anything it released too early would show up as an
      // extra entry in the comparison.
      d.Flush(late, false, got);  // an interrupt point between the two reads
      const std::vector<TTerminalInput> rest = Decode(d, c.Rest, late);
      got.insert(got.end(), rest.begin(), rest.end());
      EXPECT_EQ(got, c.Expected) << c.What << ", the rest " << late << " ns later";
    }
  }
  // Past the longer wait Esc [ is what it says: Alt+[.
  TTerminalDecoder cut;
  std::vector<TTerminalInput> out;
  // Esc [ is held under the sequence timeout, not the Esc timeout. When that runs out, the two
  // bytes become Alt with the key of [, scan code 1Ah.
  Decode(cut, "\x1B[", 0);
  cut.Flush(kSequenceTimeoutNs - 1, false, out);
  EXPECT_TRUE(out.empty()) << "too early";
  cut.Flush(kSequenceTimeoutNs, false, out);
  EXPECT_EQ(out, (std::vector<TTerminalInput>{Key(0x1A, kmAlt)}));
  EXPECT_FALSE(cut.Waiting());
}

TEST(HostTerminalDecoder, BracketedPasteIsTypedText) {
  TTerminalDecoder d;
  // Controls of the pasted text other than line ends and Tab, and escape sequences inside it,
  // never reach the program as keys; CR is Enter and LF Ctrl+Enter, each as it comes. What
  // was pasted is marked so, the key after the paste is not.
  const auto got = Decode(d, "\x1B[200~a\x1B[Ab\r\nc\x03\td\xD1\x84\n\x1B[201~\x1B[B");
  std::vector<TTerminalInput> expected = {
      Char('a'), Char('['),     Char('A'), Char('b'),  Key(kScanEnter),         Key(kScanEnter, kmCtrl),
      Char('c'), Key(kScanTab), Char('d'), Char(0xE4), Key(kScanEnter, kmCtrl), Key(kScanDown, 0, true)};
  // Stops one short of the end: the last entry is the Down key that follows the paste.
  for (size_t i = 0; i + 1 < expected.size(); ++i) expected[i].Stroke.Pasted = true;
  EXPECT_EQ(got, expected);

  // Covers a rest that comes at once and one that comes just before the sequence timeout, which
  // also applies inside a paste.
  for (const uint64_t late : {uint64_t(0), kSequenceTimeoutNs - 1}) {
    TTerminalDecoder split;  // the end marker cut by the read
    auto a = Decode(split, "\x1B[200~x\x1B[20", 0);
    const auto b = Decode(split, "1~y", late);
    a.insert(a.end(), b.begin(), b.end());
    std::vector<TTerminalInput> both = {Char('x'), Char('y')};
    both[0].Stroke.Pasted = true;  // y follows the paste
    EXPECT_EQ(a, both) << "the rest " << late << " ns later";
  }
}

// A cut end marker whose rest never comes ends the paste when the wait for it runs out, found
// at an interrupt point or by the next read: later keys are keys again.
TEST(HostTerminalDecoder, AnEndOfPasteCutForGoodEndsThePaste) {
  for (const bool atInterruptPoint : {true, false}) {
    TTerminalDecoder d;
    // The held part of the marker must leave no text behind: the expected list has no [, 2 or 0
    // after the x.
    std::vector<TTerminalInput> got = Decode(d, "\x1B[200~x\x1B[20", 0);
    if (atInterruptPoint) d.Flush(kSequenceTimeoutNs, false, got);
    // Without a Flush before it, this read must first let the old bytes expire. Joined to them, or
    // still taken as pasted, Esc [ A would not be the Up key and y would carry the paste mark.
    const auto later = Decode(d, "\x1B[Ay", kSequenceTimeoutNs + 1);
    got.insert(got.end(), later.begin(), later.end());
    std::vector<TTerminalInput> expected = {Char('x'), Key(kUp, 0, true), Char('y')};
    expected[0].Stroke.Pasted = true;
    EXPECT_EQ(got, expected) << (atInterruptPoint ? "at an interrupt point" : "by the next read");
    EXPECT_FALSE(d.Waiting());
  }
}

TEST(HostTerminalDecoder, GarbageNeverGrowsTheBuffer) {
  TTerminalDecoder d;
  std::string junk = "\x1B[";
  junk += std::string(200, '1');
  // The time stays at 0, so no timeout can clear the 202 bytes; the decoder has to give them up
  // because of their length. The q that follows shows that it then decodes normally again.
  Decode(d, junk);
  EXPECT_FALSE(d.Waiting());
  EXPECT_EQ(Decode(d, "q"), (std::vector<TTerminalInput>{Char('q')}));
  // A parameter too big for an int is cut, not overflowed.
  EXPECT_TRUE(Decode(d, "\x1B[99999999999999999999;5u").empty());
}

}  // namespace
}  // namespace host
