// The object editor base over four 512-byte sectors: leaving a record that may not be left,
// blocks, pasting and zero-filling, reading across records and the scroll bar.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "editor/block_buffer.h"
#include "editor/object_editor_testing.h"

namespace {

using editortest::TEditorTest;
using editortest::TTestEditor;
using view_testing::MouseEvent;

// Drives a viewer over four sectors with keys, clicks, commands and scroll bar reports, then
// checks the cursor, the top, the block, the record buffer and the disk. Most tests call Make
// first, place the cursor and then send events, which HandleEvent processes before it returns.
// Edits live in RecordBuffer with Modified set, so tests compare the buffer with Device to tell an
// edit from a write. BlockBuffer and the event queue are global and outlive a viewer, so the
// fixtures empty them.
class ObjectEditor : public TEditorTest<4> {
 protected:
  void TearDown() override {
    // The block buffer is global, so a copied block would otherwise reach the next test.
    ClearBlockBuffer();
    if (Linked != nullptr) {
      FreeObjectRef(Linked->Ref);
      delete Linked;
    }
    TEditorTest::TearDown();
  }
  // A second viewer over the whole disk that follows the first one's sector.
  TTestEditor* Link() {
    TObjectRef Source;
    InitDiskRangeRef(Source, Disk);
    // Unlike View, this viewer is not inserted into Owner, so deleting Owner does not free it and
    // TearDown has to.
    Linked = NewObject<TTestEditor>(view_testing::Rect(0, 0, 60, 5), &Source, 16);
    if (Linked != nullptr) View->LinkedView = Linked;
    return Linked;
  }
  // Acts as if the thumb was let go at Value. The event carries only the address of Report, a
  // local, which is enough because HandleEvent returns before it goes out of scope.
  void Thumb(int32_t Value) {
    TScrollReport Report{saThumbReleased, Value, View->VBar};
    TEventRecord Event = view_testing::CommandEvent(cmdVScrollBar, uintptr_t(&Report));
    View->HandleEvent(Event);
  }
  // Sends the press alone, in cells with row 0 at the top. A test that needs a drag has to queue
  // the moves and the release beforehand.
  void Click(int32_t X, int32_t Y) {
    TEventRecord Event = MouseEvent(ekMouseDown, X, Y);
    View->HandleEvent(Event);
  }
  TTestEditor* Linked = nullptr;
};

// The ways out of record 0, from the cursor at (0, 500) with a two-byte block selected; the
// top is then (0, 23), so row 9 shows the header of record 1.
enum class TLeave { Key, Bar, Mouse };

struct TLeaveCase {
  const char* Name;
  TLeave Way;
  uint32_t ToRecord;  // where the cursor goes when leaving is allowed
  int32_t ToItem;
};

void PrintTo(const TLeaveCase& c, std::ostream* Out) { *Out << c.Name; }

const TLeaveCase LeaveCases[] = {
    {"Key", TLeave::Key, 1, 4},
    {"Bar", TLeave::Bar, 3, 4},
    {"Mouse", TLeave::Mouse, 1, 2},
};

class LeavingARecord : public ObjectEditor, public ::testing::WithParamInterface<TLeaveCase> {
 protected:
  void Leave() {
    switch (GetParam().Way) {
      case TLeave::Key: Key(scDown); break;
      case TLeave::Bar: Thumb(1000); break;
      case TLeave::Mouse: Click(6 + 3 * 2, 9); break;
    }
  }
};

TEST_P(LeavingARecord, RefusedKeepsCursorTopBlockAndLinkedView) {
  ASSERT_NE(Make(16), nullptr);
  ASSERT_NE(Link(), nullptr);
  ASSERT_TRUE(View->SetPosition(0, 501, 0, true));
  // Stepping back from 501 with Shift selects both bytes, 500 up to but not including 502.
  Key(scLeft, ksShift);
  ASSERT_EQ(At(), (TCursor{0, 500, 4}));
  ASSERT_EQ(View->TopLine, 23);
  ASSERT_EQ(View->BlockEnd.Offset - View->BlockStart.Offset, 2u);
  ASSERT_EQ(Linked->CurrentItem(), 500);
  // Forgets what the owner heard during the preparation, so that a cmdViewerMoved found later
  // comes from the attempt to leave.
  Probe()->Handled.clear();

  View->RefuseLeave = true;
  Leave();
  EXPECT_EQ(View->LeaveQuestions, 1) << "asked once";
  EXPECT_EQ(At(), (TCursor{0, 500, 4}));
  EXPECT_EQ(View->TopRecord, 0u);
  EXPECT_EQ(View->TopLine, 23);
  EXPECT_EQ(View->BlockStart.Offset, 500u) << "the block stays as it was";
  EXPECT_EQ(View->BlockEnd.Offset, 502u);
  EXPECT_EQ(Linked->CurrentItem(), 500);
  EXPECT_FALSE(OwnerHeard(cmdViewerMoved));

  View->RefuseLeave = false;
  // The same action is repeated from the unchanged position, which shows that the refusal alone
  // held the cursor back.
  Leave();
  EXPECT_EQ(At().Record, GetParam().ToRecord);
  EXPECT_EQ(At().Item, GetParam().ToItem);
  EXPECT_TRUE(View->BlockEmpty());
  EXPECT_EQ(Linked->CurrentRecord(), GetParam().ToRecord);
  EXPECT_EQ(Linked->CurrentItem(), GetParam().ToItem);
  EXPECT_TRUE(OwnerHeard(cmdViewerMoved));
}

// The case names go in unchanged, so they have to be letters, digits or underscores and differ
// from each other.
INSTANTIATE_TEST_SUITE_P(Ways, LeavingARecord, ::testing::ValuesIn(LeaveCases),
                         [](const ::testing::TestParamInfo<TLeaveCase>& Info) { return Info.param.Name; });

TEST_F(ObjectEditor, ARefusedDragAsksOnce) {
  ASSERT_NE(Make(16), nullptr);
  ASSERT_TRUE(View->SetPosition(0, 501, 0, true));
  View->RefuseLeave = true;
  // Queued before the click, because Click returns only when the press has been handled. Both
  // moves point at row 9, the header of record 1, so each of them would leave record 0.
  QueueEvent(MouseEvent(ekMouseMove, 12, 9));
  QueueEvent(MouseEvent(ekMouseMove, 15, 9));
  QueueEvent(MouseEvent(ekMouseUp, 15, 9));
  MouseButtons = 1;
  Click(9, 8);  // line 31 of record 0
  MouseButtons = 0;
  EXPECT_EQ(View->LeaveQuestions, 1);
  EXPECT_EQ(At(), (TCursor{0, 497, 1}));
}

struct TClickCase {
  int32_t X;
  int32_t Row;
  uint8_t Double;
  uint32_t ToRecord;
  int32_t ToItem;
  // How many times OpenItem has to be called.
  int32_t Opened;
};

// With the top on record 1's header row and the cursor on its first byte.
TEST_F(ObjectEditor, ClicksPlaceTheCursor) {
  const TClickCase Cases[] = {
      {6 + 3 * 5, 3, 0, 1, 37, 0},   // a data row: its line, the column under the point
      {6 + 3 * 5, 0, 0, 0, 501, 0},  // the top record's header row: the record before's last line
      {2, 2, 0, 1, 16, 0},           // left of the first item: column 0
      {6, 1, 1, 1, 0, 1},            // a double click on the cursor opens it
      {9, 1, 1, 1, 1, 0},            // one that moves the cursor does not
  };
  ASSERT_NE(Make(16), nullptr);
  for (const TClickCase& c : Cases) {
    ASSERT_TRUE(View->SetPosition(1, 0, 0, true));
    View->TopRecord = 1;
    View->TopLine = -1;
    View->Opened = 0;
    TEventRecord Event = MouseEvent(ekMouseDown, c.X, c.Row);
    Event.Mouse.Double = c.Double;
    View->HandleEvent(Event);
    EXPECT_EQ(At().Record, c.ToRecord) << c.Row << " " << c.X;
    EXPECT_EQ(At().Item, c.ToItem) << c.Row << " " << c.X;
    EXPECT_EQ(View->Opened, c.Opened) << c.Row << " " << c.X;
  }
}

TEST_F(ObjectEditor, ShiftAndBlockModeExtendPlainMovesEmpty) {
  ASSERT_NE(Make(16), nullptr);
  ASSERT_TRUE(View->SetPosition(0, 20, 0, true));
  Key(scRight, ksShift);
  Key(scRight, ksShift);
  EXPECT_EQ(View->BlockStart.Offset, 20u);
  EXPECT_EQ(View->BlockEnd.Offset, 23u) << "the block covers the item under the cursor";
  Key(scLeft);
  EXPECT_TRUE(View->BlockEmpty());
  // Block mode starts at the cursor, now at 21, and from here plain keys extend the block as Shift
  // does. Right and down reach 38, so the end is 39, one past the cursor's item.
  Command(cmdSelectBlock);
  Key(scRight);
  Key(scDown);
  EXPECT_EQ(View->BlockStart.Offset, 21u);
  EXPECT_EQ(View->BlockEnd.Offset, 39u);
  Key(scLeft);
  EXPECT_EQ(View->BlockStart.Offset, 21u) << "moving back shrinks the block";
  EXPECT_EQ(View->BlockEnd.Offset, 38u);
  // The second command switches block mode off, after which a plain move empties the block again.
  Command(cmdSelectBlock);
  Key(scRight);
  EXPECT_TRUE(View->BlockEmpty());
}

TEST_F(ObjectEditor, CopyOverTwoRecordsInTwoPartsOverThreeRefused) {
  ASSERT_NE(Make(16), nullptr);
  ASSERT_TRUE(View->SetPosition(0, 510, 0, true));
  // The three steps go to 511, then to items 0 and 1 of record 1, so the block is four bytes, two
  // from each record.
  for (int i = 0; i < 3; ++i) Key(scRight, ksShift);
  ASSERT_EQ(At().Record, 1u);
  // The value is put in the buffer only, not on the disk, so finding it in the copy proves that
  // the current record is taken from RecordBuffer and the other one from the disk.
  View->RecordBuffer[0] = 0x99;  // the current record's edits are what is copied
  View->Modified = 1;
  Key(scIns, ksCtrl);
  ASSERT_EQ(BlockBuffer.Size, 4);
  EXPECT_EQ(BlockBuffer.Data[0], Device.At(0)[510]);
  EXPECT_EQ(BlockBuffer.Data[1], Device.At(0)[511]);
  EXPECT_EQ(BlockBuffer.Data[2], 0x99);
  EXPECT_EQ(BlockBuffer.Data[3], Device.At(1)[1]);

  // The edit must no longer count as pending when the cursor goes back to record 0.
  View->Modified = 0;
  ASSERT_TRUE(View->SetPosition(0, 510, 0, true));
  Command(cmdSelectBlock);
  for (int i = 0; i < 33; ++i) Key(scDown);
  ASSERT_EQ(At().Record, 2u);
  Command(cmdCopyBlock);
  EXPECT_EQ(BlockBuffer.Size, 4) << "a block over three records is not copied";
  EXPECT_EQ(BlockBuffer.Data[2], 0x99);
}

TEST_F(ObjectEditor, PasteIsCutAtTheRecordEnd) {
  ASSERT_NE(Make(16), nullptr);
  ASSERT_TRUE(ReplaceBlockBuffer(8));
  std::memcpy(BlockBuffer.Data, "ABCDEFGH", 8);
  ASSERT_TRUE(View->SetPosition(1, 508, 0, true));
  // A snapshot of the whole disk, to show later that pasting changed the buffer alone.
  const std::vector<uint8_t> Disk0 = Device.Sectors;
  Command(cmdPasteBlock);
  EXPECT_FALSE(View->Modified) << "only in edit mode";
  View->SetEditMode(true);
  Key(scIns, ksShift);
  EXPECT_TRUE(View->Modified);
  // Of the eight bytes only 512 - 508 = 4 fit into the record; the rest is dropped and does not
  // run on into record 2.
  EXPECT_EQ(std::memcmp(View->RecordBuffer + 508, "ABCD", 4), 0);
  EXPECT_EQ(View->RecordBuffer[507], Device.At(1)[507]);
  EXPECT_EQ(Device.Sectors, Disk0) << "pasting writes nothing";
  View->Modified = 0;
  ASSERT_TRUE(View->SetPosition(2, 0, 0, true));
  EXPECT_EQ(View->RecordBuffer[0], Device.At(2)[0]) << "the next record is untouched";
}

TEST_F(ObjectEditor, FillZeroOnlyInsideTheCurrentRecordInEditMode) {
  ASSERT_NE(Make(16), nullptr);
  ASSERT_TRUE(View->SetPosition(1, 4, 0, true));
  // The cursor moves from 4 to 8 and its item is included, so the block is bytes 4 to 8.
  for (int i = 0; i < 4; ++i) Key(scRight, ksShift);
  Command(cmdFillZeroBlock);
  // Byte 5 of sector 1 is 1 * 7 + 5 = 12 on the disk, so a zero here could only come from filling.
  EXPECT_NE(View->RecordBuffer[5], 0) << "not outside edit mode";
  View->EditMode = 1;
  Command(cmdFillZeroBlock);
  EXPECT_EQ(View->RecordBuffer[3], Device.At(1)[3]);
  for (int i = 4; i < 9; ++i) EXPECT_EQ(View->RecordBuffer[i], 0) << i;
  EXPECT_EQ(View->RecordBuffer[9], Device.At(1)[9]);
  EXPECT_TRUE(View->Modified);

  View->Modified = 0;
  ASSERT_TRUE(View->SetPosition(0, 511, 0, true));
  Key(scRight, ksShift);
  // The number in a block end is its record. One step from byte 511 is enough to put the end into
  // record 1.
  ASSERT_EQ(View->BlockEnd.Number, 1u);
  Command(cmdFillZeroBlock);
  EXPECT_FALSE(View->Modified) << "a block over two records is not filled";
}

TEST_F(ObjectEditor, RereadDropsTheEditsAndWritesNothing) {
  ASSERT_NE(Make(16), nullptr);
  ASSERT_TRUE(View->SetPosition(2, 7, 0, true));
  const std::vector<uint8_t> Disk0 = Device.Sectors;
  // XOR with FFh changes the byte whatever its value, so the comparison after the reread cannot
  // succeed by chance.
  View->RecordBuffer[7] ^= 0xFF;
  View->Modified = 1;
  // Only messages posted by the reread may be found in the queue below.
  EventQueueCount = 0;
  Command(cmdRereadRecord);
  EXPECT_FALSE(View->Modified);
  EXPECT_EQ(View->RecordBuffer[7], Device.At(2)[7]);
  EXPECT_EQ(Device.Sectors, Disk0);
  bool Told = false;
  for (int i = 0; i < EventQueueCount; ++i) {
    // The message names the disk by its address, so viewers of other disks can tell that it is not
    // for them.
    Told |= EventQueue[i].Message.Command == cmdDiskDataChanged && EventQueue[i].Message.Info == uintptr_t(Disk);
  }
  EXPECT_TRUE(Told) << "every viewer of the disk reads again";
}

TEST_F(ObjectEditor, CopyBytesAcrossRecordsAndPastTheEnd) {
  ASSERT_NE(Make(16), nullptr);
  // Filled with EEh so that the zeros expected past the end must have been written by CopyBytes.
  std::vector<uint8_t> Bytes(600, 0xEE);
  // Record 2 gives its last 12 bytes and record 3 all 512. The remaining 600 - 524 = 76 bytes lie
  // past the last record: they are zeroed and the call reports the end of the object.
  EXPECT_EQ(View->CopyBytes(2, 500, 600, false, Bytes.data()), oeEndOfObject);
  EXPECT_EQ(std::memcmp(Bytes.data(), Device.At(2) + 500, 12), 0);
  EXPECT_EQ(std::memcmp(Bytes.data() + 12, Device.At(3), 512), 0);
  EXPECT_EQ(Bytes[524], 0);
  EXPECT_EQ(Bytes[599], 0);
  // Offset 1000 in record 0 is 1000 - 512 = 488 in record 1.
  EXPECT_EQ(View->CopyBytes(0, 1000, 4, false, Bytes.data()), oeOk) << "an offset past a record moves on";
  EXPECT_EQ(std::memcmp(Bytes.data(), Device.At(1) + 488, 4), 0);
}

TEST_F(ObjectEditor, RecordsTooLargeAreShownWithoutData) {
  ASSERT_NE(Make(16), nullptr);
  ASSERT_TRUE(View->RecordValid);
  // One byte over the limit; the next SetPosition then has to leave the record without valid data.
  View->SizeOverride = MaxRecordSize + 1;
  ASSERT_TRUE(View->SetPosition(1, 0, 0, true));
  EXPECT_FALSE(View->RecordValid);
  // Edit mode is on and the block buffer is not empty, so nothing but the invalid record can stop
  // the paste.
  View->EditMode = 1;
  ASSERT_TRUE(ReplaceBlockBuffer(1));
  Command(cmdPasteBlock);
  EXPECT_FALSE(View->Modified);
}

// A pair of bar value and top record. One test goes from the value to the record, another from the
// record to the value.
struct TThumbCase {
  int32_t Value;
  uint32_t TopRecord;
};

TEST_F(ObjectEditor, ThumbValuesPlaceTheTop) {
  ASSERT_NE(Make(16), nullptr);
  // The record is value * 3 / 1000 rounded down, 3 being the last record: 500 gives 1 and 999
  // gives 2. Record 3 is reached only at 1000 and record 0 only at 0, so the value 1 gives record
  // 1 although the division gives 0.
  for (const TThumbCase c : {TThumbCase{1000, 3}, {0, 0}, {1, 1}, {500, 1}, {999, 2}}) {
    Thumb(c.Value);
    EXPECT_EQ(View->TopRecord, c.TopRecord) << c.Value;
    EXPECT_EQ(View->TopLine, -1) << c.Value;
    EXPECT_EQ(At().Record, c.TopRecord) << "the cursor goes to the first line shown";
  }
}

// The top before and after one bar action. Line -1 is the header row of the record.
struct TBarStepCase {
  bool Single;
  bool Join;
  uint32_t TopRecord;  // start
  int32_t TopLine;
  int32_t Action;
  uint32_t ToRecord;  // expected top
  int32_t ToLine;
};

TEST_F(ObjectEditor, BarStepsMoveTheTopAndTheCursorFollows) {
  const TBarStepCase Cases[] = {
      {false, false, 0, -1, saLineForward, 0, 0},
      {false, false, 0, 31, saLineForward, 1, -1},
      {false, false, 3, 31, saLineForward, 3, 31},  // only rows past the end would show
      {false, false, 1, -1, saLineBack, 0, 31},
      {false, false, 0, -1, saPageForward, 0, 7},
      {false, false, 1, 3, saPageBack, 0, 28},
      {true, false, 0, 31, saLineForward, 0, 31},  // the record would change
      {true, false, 1, -1, saLineBack, 1, -1},
      {true, false, 0, 30, saPageForward, 1, -1},
      {true, false, 1, -1, saPageBack, 0, -1},
  };
  for (const TBarStepCase& c : Cases) {
    ASSERT_NE(Make(16, c.Single, c.Join), nullptr);
    ASSERT_TRUE(View->SetPosition(c.TopRecord, 0, 0, false));
    // Set after SetPosition, so that the case starts from exactly this top wherever the cursor is.
    View->TopRecord = c.TopRecord;
    View->TopLine = c.TopLine;
    View->VScrollAction(c.Action, 0, View->VBar);
    EXPECT_EQ(View->TopRecord, c.ToRecord) << c.Action << " from " << c.TopRecord << ":" << c.TopLine;
    EXPECT_EQ(View->TopLine, c.ToLine) << c.Action << " from " << c.TopRecord << ":" << c.TopLine;
    if (c.ToRecord != c.TopRecord || c.ToLine != c.TopLine) {
      const int32_t Row = View->RowOfPosition(View->CurrentRecord(), View->CursorLine, 100);
      // The first line shown: below the top row, or below the header row after it.
      EXPECT_TRUE(Row == 1 || Row == 2) << Row << " after " << c.Action << " from " << c.TopRecord << ":" << c.TopLine;
    }
    // Make overwrites Owner and View, so each case has to release its viewer here, in the same
    // order as TearDown; the cleared pointers keep TearDown from doing it twice.
    FreeObjectRef(View->Ref);
    delete Owner;
    Owner = nullptr;
    View = nullptr;
  }
}

TEST_F(ObjectEditor, BarFollowsTheTop) {
  ASSERT_NE(Make(16), nullptr);
  Key(scEnd, ksCtrl);
  EXPECT_EQ(View->VBar->Value, 1000);
  Thumb(400);
  // The bar shows where the top really is, not where the thumb was let go: 400 gives record 1, and
  // 1 * 1000 / 3 is 333.
  EXPECT_EQ(View->VBar->Value, 333);
  Key(scHome, ksCtrl);
  EXPECT_EQ(View->VBar->Value, 0);
  // SyncBars also has to bring a different maximum back to the fixed range.
  View->VBar->SetMax(50000);
  View->SyncBars();
  EXPECT_EQ(View->VBar->Max, WideScrollBarRange);
}

TEST_F(ObjectEditor, BarOverMoreRecordsThanItsRangeCanMultiply) {
  ASSERT_NE(Make(16), nullptr);
  // With this count, record * 1000 no longer fits in 32 bits, so the scaling has to be done in a
  // wider type.
  View->CountOverride = 4000000000u;
  // Values are rounded down but kept at 1 or more for a top other than record 0: record 1 would
  // give 1000 / 3999999999 = 0 and has to show 1. The full 1000 belongs to the last record.
  for (const TThumbCase c : {TThumbCase{1000, 3999999999u}, {500, 2000000000u}, {1, 1}, {999, 3996001000u}}) {
    View->TopRecord = c.TopRecord;
    View->SyncBars();
    EXPECT_EQ(View->VBar->Value, c.Value) << c.TopRecord;
  }
  Thumb(500);
  // 500 * 3999999999 / 1000 is 1999999999.5, rounded down.
  EXPECT_EQ(View->TopRecord, 1999999999u);
  Thumb(1000);
  EXPECT_EQ(View->TopRecord, 3999999999u);
}

}  // namespace
