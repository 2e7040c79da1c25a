#include "ui/dir_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/memblock.h"
#include "ui/file_dialog_testing.h"

namespace {

using controls_testing::Entry;
using controls_testing::Key;
using file_dialog_testing::Oem;
using view_testing::Rect;

class DirListTest : public file_dialog_testing::FolderTreeTest {
 protected:
  void SetUp() override {
    FolderTreeTest::SetUp();
    Form = view_testing::TProbeView::MakeSelectable(Rect(0, 0, 80, 25), ' ', 0x70);
    Form->EventMask = ekCommand | ekNotify;
    Desktop.Insert(Form);
    List = NewObject<TDirListBox>(Rect(3, 4, 51, 16));
    ASSERT_NE(List, nullptr);
    ASSERT_NE(Form->Insert(List), nullptr);
    EventQueueCount = 0;
  }

  std::vector<std::string> Texts() { return file_dialog_testing::ListTexts(*List); }

  view_testing::TProbeView* Form = nullptr;
  TDirListBox* List = nullptr;
};

TEST_F(DirListTest, TwoColumnsOfHalfTheWidthAndNoShare) {
  EXPECT_EQ(List->ColumnWidth, 24);
  EXPECT_NE(List->HBar, nullptr);
  EXPECT_EQ(List->VBar, nullptr);
  EXPECT_EQ(List->DataSize(), 0);
}

TEST_F(DirListTest, ItemTexts) {
  const std::string Thirty = "abcdefghijklmnopqrstuvwxyz1234";
  MakeFolder("DIR/" + Thirty);
  MakeFolder("DIR/Zed");
  MakeFile("DIR/ABCDEFGHIJKLMNOPQRSTUVWXYZ.IMG");  // 30 characters
  MakeFile("DIR/B.IMA");
  MakeFile("DIR/ВЕБ.IMG");
  MakeFile("DIR/abcdefghijklmnopqrstu.x");  // one more than the 22 cells
  MakeFile("DIR/abcdefghijklmnopqrst.x");   // 22: shown whole
  List->ReadFolder("C:\\DIR\\", "*.*");
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "[..]",
                         "[abcdefghijklmnopq...]",  // a folder of 30: 17 characters, "..." and the brackets
                         "[Zed]", "abcdefghijklmnopqrst.x",
                         "abcdefghijklmnopqrs...",  // 23 characters: cut as well
                         "abcdefghijklmnopqrs...",  // a file of 30: 19 characters and "...", in lower case
                         "b.ima",
                         Oem("ВЕБ.img"),  // only A-Z go to lower case
                     }));
  List->ReadFolder("", "*.*");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"[C:]", "[D:]"}));
}

TEST_F(DirListTest, ReadFolderAddsTheWayUp) {
  MakeFile("DIR/a.img");
  MakeFile("DIR/b.txt");
  MakeFolder("DIR/SUB");
  struct TCase {
    const char* Folder;
    const char* Masks;
    std::vector<std::string> Shown;
  };
  const TCase Cases[] = {
      {"C:\\DIR\\", "*.img", {"[..]", "[SUB]", "a.img"}},
      {"C:\\DIR\\", "*.txt;*.img", {"[..]", "[SUB]", "a.img", "b.txt"}},
      {"C:\\", "*.*", {"[..]", "[DIR]"}},  // a root gives no "..": it is added
      {"C:\\NOSUCH\\", "*.*", {"[..]"}},   // nor does a folder that cannot be searched
      {"D:\\", "*.*", {"[..]"}},
  };
  for (const TCase& Case : Cases) {
    List->FocusItem(0, false);
    List->ReadFolder(Case.Folder, Case.Masks);
    EXPECT_EQ(Texts(), Case.Shown) << Case.Folder << " " << Case.Masks;
    EXPECT_EQ(List->Focused, -1) << Case.Folder;
  }
}

// A heap that refuses the blocks of entry records after the first few.
class TRecordRefusingHeap : public TBlockHeap {
 public:
  int32_t RecordsLeft = 0;
  void* Allocate(size_t Bytes) override {
    // A record block: the record and the block's size in front of it.
    if (Bytes >= sizeof(TFindRecord) && Bytes <= sizeof(TFindRecord) + 16 && RecordsLeft-- <= 0) return nullptr;
    return TBlockHeap::Allocate(Bytes);
  }
};

// Memory that runs out while a folder is read leaves the entries read so far, in order, and
// says so: the list is not the whole folder.
TEST_F(DirListTest, AnEntryThatCannotBeKeptEndsTheListWithWhatWasRead) {
  for (const char* Name : {"DIR/a.img", "DIR/b.img", "DIR/c.img", "DIR/d.img"}) MakeFile(Name);
  TRecordRefusingHeap Heap;
  Heap.RecordsLeft = 3;  // "..", then two files
  {
    TBlockHeapScope Scope(Heap);
    EXPECT_FALSE(List->ReadFolder("C:\\DIR\\", "*.img"));
  }
  EXPECT_EQ(Texts().size(), 3u);
  EXPECT_EQ(Texts().front(), "[..]");
  EXPECT_TRUE(List->ReadFolder("C:\\DIR\\", "*.img"));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"[..]", "a.img", "b.img", "c.img", "d.img"}));
}

TEST_F(DirListTest, FocusAndPicksAreDeliveredToTheOwner) {
  MakeFile("DIR/a.img");
  MakeFile("DIR/b.img");
  List->ReadFolder("C:\\DIR\\", "*.*");
  List->Select();
  Form->Handled.clear();

  TEventRecord Event = Key(kcEnter);
  List->HandleEvent(Event);  // nothing focused: the list keeps the key to itself
  EXPECT_TRUE(Form->Handled.empty());

  Event = Key(kcDown);
  List->HandleEvent(Event);
  Event = Key(kcDown);
  List->HandleEvent(Event);
  ASSERT_NE(List->FocusedEntry(), nullptr);
  EXPECT_STREQ(List->FocusedEntry()->LongName, "a.img");
  Event = Key(kcEnter);
  List->HandleEvent(Event);
  EXPECT_EQ(Event.Kind, ekNone);

  // A double click on the focused item picks it; the first press on another only focuses.
  TCellRect Item;
  List->GetItemRect(2, Item);
  const TCellPoint At = List->LocalToGlobal(Item.A);
  Event = view_testing::MouseEvent(ekMouseDown, At.X, At.Y);
  Event.Mouse.Double = 1;
  List->HandleEvent(Event);
  List->GetItemRect(2, Item);
  Event = view_testing::MouseEvent(ekMouseDown, At.X, At.Y);
  Event.Mouse.Double = 1;
  List->HandleEvent(Event);
  EXPECT_EQ(Form->Handled,
            (std::vector<uint32_t>{Entry(ekCommand, cmdFileListFocus), Entry(ekCommand, cmdFileListFocus),
                                   Entry(ekCommand, cmdFileListPick), Entry(ekCommand, cmdFileListFocus),
                                   Entry(ekCommand, cmdFileListPick)}));
  EXPECT_STREQ(List->FocusedEntry()->LongName, "b.img");
}

}  // namespace
