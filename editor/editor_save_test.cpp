// Saving a record: Ctrl+W asks Yes/No and writes only on Yes, leaving asks Yes/No/Cancel and No
// reads the record again, a failed write keeps the edits, and a record that cannot be written
// says so instead of seeming saved.
#include <gtest/gtest.h>

#include "editor/sector_view_testing.h"

namespace {

using sectortest::TSectorViewTest;

class SavingARecord : public TSectorViewTest<4> {
 protected:
  // Sector 1, byte 3 typed over with 41h.
  void TypeOverByte() {
    ASSERT_NE(Make(), nullptr);
    EditOn();
    ASSERT_TRUE(View->SetPosition(1, 3, 0, true));
    Type("41");
    ASSERT_TRUE(View->Modified);
    EventQueueCount = 0;
  }
};

TEST_F(SavingARecord, CtrlWAndYesWritesTheOneSector) {
  TypeOverByte();
  Answer({scEnter});  // Yes is the default
  Command(cmdWriteChanges);
  std::vector<uint8_t> Want = Pattern(1);
  Want[3] = 0x41;
  EXPECT_EQ(Sector(1), Want);
  for (uint32_t s : {0u, 2u, 3u}) EXPECT_EQ(Sector(s), Pattern(s)) << s;
  EXPECT_FALSE(View->Modified);
  EXPECT_TRUE(Queued(cmdDiskDataChanged));
}

TEST_F(SavingARecord, CtrlWOffersNoCancelAndNoWritesNothing) {
  TypeOverByte();
  // Tab from Yes reaches No; a Cancel button would come next and take the Enter after two.
  Answer({scTab, scEnter});
  Command(cmdWriteChanges);
  ExpectAnswered();
  EXPECT_EQ(Sector(1), Pattern(1));
  EXPECT_TRUE(View->Modified);
  EXPECT_EQ(View->RecordBuffer[3], 0x41);
  EXPECT_FALSE(Queued(cmdDiskDataChanged));
  // With only Yes and No, two Tabs come back to Yes.
  EventQueueCount = 0;
  Answer({scTab, scTab, scEnter});
  Command(cmdWriteChanges);
  EXPECT_EQ(Sector(1)[3], 0x41);
}

TEST_F(SavingARecord, LeavingAsksWithCancel) {
  const struct {
    const char* Name;
    std::vector<uint8_t> Keys;
    bool Moves;
    bool Written;
    bool KeepsEdit;
  } kCases[] = {
      {"Yes writes and moves", {scEnter}, true, true, false},
      {"No reads again and moves", {scTab, scEnter}, true, false, false},
      {"Cancel stays with the edit", {scTab, scTab, scEnter}, false, false, true},
      {"Esc stays with the edit", {scEsc}, false, false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    TypeOverByte();
    Answer(c.Keys);
    EXPECT_EQ(View->SetPosition(2, 0, 0, true), c.Moves);
    ExpectAnswered();
    EXPECT_EQ(View->CurrentRecord(), c.Moves ? 2u : 1u);
    EXPECT_EQ(Sector(1)[3], c.Written ? 0x41 : Pattern(1)[3]);
    EXPECT_EQ(View->Modified != 0, c.KeepsEdit);
    if (c.KeepsEdit) {
      EXPECT_EQ(View->RecordBuffer[3], 0x41);
    }
    for (uint32_t s : {0u, 2u, 3u}) EXPECT_EQ(Sector(s), Pattern(s)) << s;
  }
}

TEST_F(SavingARecord, NoWithoutCancelKeepsTheEdit) {
  TypeOverByte();
  Answer({scTab, scEnter});
  EXPECT_FALSE(View->AskSaveRecord(false));
  ExpectAnswered();
  EXPECT_TRUE(View->Modified);
  EXPECT_EQ(Sector(1), Pattern(1));
}

TEST_F(SavingARecord, FailedWriteKeepsTheEdit) {
  TypeOverByte();
  disktest::TFakeFault Fault;
  Fault.OnWrite = true;
  Device.Faults[1] = Fault;
  Answer({scEnter});
  EXPECT_NE(View->SaveRecord(true), oeOk);
  EXPECT_TRUE(View->Modified);
  EXPECT_EQ(View->RecordBuffer[3], 0x41);
  EXPECT_TRUE(Queued(cmdDiskDataChanged));  // the viewers read what the disk now holds
}

// A record half a disk sector long: its own units, not the disk's.
class THalfSectorView : public TSectorView {
 public:
  int32_t RecordSize(uint32_t) override { return 256; }
};

TEST_F(SavingARecord, RecordThatIsNotOneSectorSaysSo) {
  TObjectRef Source;
  InitDiskRangeRef(Source, Disk);
  Source.ViewKind = vkHex;
  View = MakeIn<THalfSectorView>(Source, 80, 12);
  ASSERT_NE(View, nullptr);
  EditOn();
  Type("41");
  ASSERT_TRUE(View->Modified);
  EventQueueCount = 0;
  // Ctrl+W shows the error (OK closes it) and writes nothing.
  Answer({scEnter});
  Command(cmdWriteChanges);
  ExpectAnswered();
  EXPECT_EQ(Sector(0), Pattern(0));
  EXPECT_TRUE(View->Modified);
  // Leaving still asks; Yes cannot write and stays, after the error.
  EventQueueCount = 0;
  Answer({scEnter, scEnter});
  EXPECT_FALSE(View->SetPosition(1, 0, 0, true));
  ExpectAnswered();
  EXPECT_EQ(View->CurrentRecord(), 0u);
  EXPECT_EQ(Sector(0), Pattern(0));
  // No gives the edit up.
  EventQueueCount = 0;
  Answer({scTab, scEnter});
  EXPECT_TRUE(View->SetPosition(1, 0, 0, true));
  EXPECT_EQ(Sector(0), Pattern(0));
}

TEST_F(SavingARecord, NothingToSaveAsksNothing) {
  ASSERT_NE(Make(), nullptr);
  EXPECT_EQ(View->SaveRecord(true), oeOk);
  EXPECT_TRUE(View->SetPosition(1, 0, 0, true));
  EXPECT_TRUE(View->Valid(cmdLeaveObject));
}

}  // namespace
