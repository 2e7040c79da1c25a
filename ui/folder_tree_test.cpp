#include "ui/folder_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/file_dialog_testing.h"
#include "ui/file_entry_list.h"

namespace {

using controls_testing::Key;
using file_dialog_testing::Feed;
using file_dialog_testing::Press;
using file_dialog_testing::Then;
using view_testing::Rect;

class FolderTreeViewTest : public file_dialog_testing::FolderTreeTest {
 protected:
  void SetUp() override {
    FolderTreeTest::SetUp();
    MakeFolderTree();
    MakeFile("DIR/file.txt");
    Form = view_testing::TProbeView::MakeSelectable(Rect(0, 0, 80, 25), ' ', 0x70);
    Form->EventMask = ekCommand | ekNotify;
    Desktop.Insert(Form);
    Tree = NewObject<TFolderTree>(Rect(3, 3, 45, 13), hbVertical);
    ASSERT_NE(Tree, nullptr);
    ASSERT_NE(Form->Insert(Tree), nullptr);
    EventQueueCount = 0;
  }

  // Each row as its text and marker ("SUB [+]"), the focused one marked with '>'.
  std::vector<std::string> Rows() {
    std::vector<std::string> Shown;
    static TTreePath Walk;
    for (int32_t Row = 0; Row < Tree->ItemCount; ++Row) {
      int32_t Depth = 0;
      void* Node = Tree->FindRowNode(Row, Walk, Depth);
      const int32_t State = Tree->GetNodeState(Node);
      char Marker[4] = "---";
      if (State == nsCollapsed) std::memcpy(Marker, "[+]", 3);
      if (State == nsExpanded) std::memcpy(Marker, "[-]", 3);
      char Text[MaxItemText + 1];
      uint32_t Colour = 0;
      Tree->GetNodeText(Text, Row, Node, 40, Marker, Colour);
      Shown.push_back(std::string(Row == Tree->Focused ? ">" : "") + std::string(size_t(2 * (Depth - 1)), ' ') + Text +
                      " " + Marker);
    }
    return Shown;
  }
  void Toggle(int32_t Row, TKeyCode Code = kcEnter) {
    Tree->FocusItem(Row, true);
    TEventRecord Event = Key(Code);
    Tree->HandleEvent(Event);
    EXPECT_EQ(Event.Kind, ekNone) << "the key was not used";
  }

  view_testing::TProbeView* Form = nullptr;
  TFolderTree* Tree = nullptr;
};

TEST_F(FolderTreeViewTest, AStartFolderShowsItsPathCollapsed) {
  Tree->SetPath("C:\\DIR\\SUB");
  EXPECT_STREQ(Tree->Path, "C:\\DIR\\SUB\\");
  EXPECT_EQ(Tree->DeepOffset, 7);
  EXPECT_EQ(Tree->Children, nullptr);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Drives [+]", "  C: [+]", "    DIR [+]", ">      SUB [+]"}));
  Tree->SetPath("C:\\");
  EXPECT_EQ(Tree->DeepOffset, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Drives [+]", ">  C: [+]"}));
  Tree->SetPath("");
  EXPECT_EQ(Rows(), (std::vector<std::string>{">Drives [-]"}));
}

TEST_F(FolderTreeViewTest, TogglingWalksDownAndUp) {
  Tree->SetPath("C:\\DIR\\SUB\\");
  Toggle(3);  // the deepest component: its subfolders are read
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Drives [+]", "  C: [+]", "    DIR [+]", ">      SUB [-]",
                                              "        x [+]", "        y [+]"}));
  Toggle(4);  // down into x, which has none
  EXPECT_STREQ(Tree->Path, "C:\\DIR\\SUB\\x\\");
  EXPECT_EQ(Rows(),
            (std::vector<std::string>{"Drives [+]", "  C: [+]", "    DIR [+]", "      SUB [+]", ">        x [-]"}));
  Toggle(4, kcSpace);  // the deepest with its list read: one level up
  EXPECT_STREQ(Tree->Path, "C:\\DIR\\SUB\\");
  EXPECT_EQ(Tree->DeepOffset, 7);
  Toggle(2);  // back to an ancestor: the path is cut there and its subfolders listed
  EXPECT_STREQ(Tree->Path, "C:\\DIR\\");
  EXPECT_EQ(Rows(),
            (std::vector<std::string>{"Drives [+]", "  C: [+]", ">    DIR [-]", "      B [+]", "      SUB [+]"}));
  Toggle(0);  // the drives
  EXPECT_STREQ(Tree->Path, "");
  EXPECT_EQ(Rows(), (std::vector<std::string>{">Drives [-]", "  C: [+]", "  D: [+]"}));
  Toggle(1);  // a drive becomes the deepest component, its root folders listed
  EXPECT_STREQ(Tree->Path, "C:\\");
  EXPECT_EQ(Tree->DeepOffset, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Drives [+]", ">  C: [-]", "    DIR [+]"}));
  Toggle(1);  // one level up from a drive: the drives again
  EXPECT_STREQ(Tree->Path, "");
  EXPECT_EQ(Rows(), (std::vector<std::string>{">Drives [-]", "  C: [+]", "  D: [+]"}));
}

TEST_F(FolderTreeViewTest, AFolderThatCannotBeReadHasNoChildren) {
  MakeFolder("LOCKED/inner");
  std::vector<std::string> Starts = {"C:\\GONE\\"};
  if (geteuid() != 0) {  // permissions do not stop root
    ASSERT_EQ(chmod(HostPath("LOCKED").c_str(), 0), 0);
    Starts.push_back("C:\\LOCKED\\");
  }
  for (const std::string& Start : Starts) {
    Tree->SetPath(Start.c_str());
    Toggle(2);
    ASSERT_NE(Tree->Children, nullptr) << Start;
    EXPECT_EQ(Tree->Children->Records.Count, 0) << Start;
    EXPECT_EQ(Rows().size(), 3u) << Start;
    EXPECT_EQ(Rows().back().substr(Rows().back().size() - 3), "[-]") << Start;
  }
  chmod(HostPath("LOCKED").c_str(), 0755);
}

// C:\ + 120 + \ + 120 + \ is 245 characters: a subfolder of 13 fits with its backslash, one
// of 14 would make the path 260 characters long.
TEST_F(FolderTreeViewTest, ASubfolderWhosePathWouldNotFitIsNotEntered) {
  const std::string A(120, 'a'), B(120, 'b');
  MakeFolder(A + "/" + B + "/" + std::string(13, 's'));
  MakeFolder(A + "/" + B + "/" + std::string(14, 't'));
  const std::string Deep = "C:\\" + A + "\\" + B + "\\";
  Tree->SetPath(Deep.c_str());
  Toggle(3);
  ASSERT_EQ(Tree->Children->Records.Count, 2);
  Feed({Then([this] { EXPECT_TRUE(Shows("Too long file path")) << ScreenText(); }), Press(kcEnter)});
  Toggle(5);
  EXPECT_TRUE(file_dialog_testing::PendingSteps().empty()) << "no message came up";
  EXPECT_EQ(std::string(Tree->Path), Deep);
  EXPECT_EQ(Tree->DeepOffset, int32_t(3 + 121));
  EXPECT_NE(Tree->Children, nullptr);
  EXPECT_EQ(Tree->Focused, 5);
  Toggle(4);
  EXPECT_EQ(std::string(Tree->Path), Deep + std::string(13, 's') + "\\");
  EXPECT_EQ(std::strlen(Tree->Path), size_t(PathMaxChars));
  // Its own "*.*" would not fit: it is not searched, and so shows no subfolders.
  EXPECT_EQ(Tree->Children->Records.Count, 0);
}

}  // namespace
