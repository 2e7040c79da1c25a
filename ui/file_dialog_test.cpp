/*
 * Drives the file dialog with scripted keys over a small folder tree and checks both the running
 * dialog and what FileDialog hands back. Run queues the steps and starts the modal dialog, which
 * uses them up as it runs: key presses, with callbacks between them that look at the dialog after
 * the keys before. A script has to close the dialog itself, by an accepted name or by Esc, and
 * steps left over fail the test. A second fixture adds names around the longest path allowed.
 */
#include "ui/file_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos_folders.h"
#include "ui/button.h"
#include "ui/combo_box.h"
#include "ui/dir_list.h"
#include "ui/dispatch.h"
#include "ui/file_dialog_testing.h"
#include "ui/value_input.h"

namespace {

using file_dialog_testing::Feed;
using file_dialog_testing::kcY;
using file_dialog_testing::Oem;
using file_dialog_testing::Press;
using file_dialog_testing::Steps;
using file_dialog_testing::Then;
using file_dialog_testing::TStep;
using file_dialog_testing::Typed;

// Two types, each a description and a mask list, separated by zeros. The last \0 and the literal's
// own terminator together end the multi-string. Type 0 leaves out notes.txt, type 1 shows it.
const char* const ImageFilters = "*.ima;*.img;*.bin\0*.ima;*.img;*.bin\0all files (*.*)\0*.*\0";

class FileDialogTest : public file_dialog_testing::FolderTreeTest {
 protected:
  void SetUp() override {
    FolderTreeTest::SetUp();
    // The names mix capitals, small letters, an underscore and Cyrillic to pin down the sort
    // order, and notes.txt is the one file here that the image masks must hide. SUB comes into
    // being through the file made in it.
    MakeFile("DIR/a.img", "a");
    MakeFile("DIR/B.IMA");
    MakeFile("DIR/c.bin");
    MakeFile("DIR/notes.txt");
    MakeFile("DIR/_x.img");
    MakeFile("DIR/веб.img", "web");
    MakeFolder("DIR/Zed");
    MakeFolder("DIR/alpha");
    MakeFile("DIR/SUB/s.img");
    MakeFileOnD("DATA/X.IMG");
  }
  void MakeFileOnD(const std::string& Relative) const {
    // An output stream does not create missing folders, so they are made first. Opening the stream
    // is enough to leave an empty file.
    std::filesystem::create_directories((Root / "d" / Relative).parent_path());
    std::ofstream Out(Root / "d" / Relative);
  }

  // The dialog run with Preset; Result gets the name it gives back ("" when it gave false) and
  // Exists whether that file exists. A dialog that gives false leaves both as they were (Exists
  // starts true, so that a false left there is the dialog's).
  bool Run(uint32_t Mode, const std::string& Preset, std::vector<TStep> Script, const char* Filters = ImageFilters) {
    // The script has to be queued beforehand, since FileDialog returns only after the dialog has
    // ended.
    Feed(std::move(Script));
    char Name[PathBufferSize] = {};
    std::strcpy(Name, Preset.c_str());
    Exists = true;
    const bool Accepted = FileDialog(nullptr, Name, Filters, "Open", Mode, &Exists);
    // Steps left here mean that the dialog ended earlier than the script expected.
    EXPECT_TRUE(file_dialog_testing::PendingSteps().empty()) << "steps left over";
    Result = Accepted ? Name : "";
    if (!Accepted) {
      EXPECT_EQ(Name, Preset);
      EXPECT_TRUE(Exists);
    }
    return Accepted;
  }

  // The running file dialog; nullptr while another one (a message box) runs.
  static TFileDialog* Running() { return dynamic_cast<TFileDialog*>(Desktop.Current); }
  // Needs the file dialog to be the current view, as do InputText and Focused; Folder alone copes
  // with a message box in front and then gives a text that matches no path.
  static std::vector<std::string> Listed() { return file_dialog_testing::ListTexts(*Running()->DirList); }
  static std::string Folder() { return Running() != nullptr ? Running()->Folder : "<no file dialog>"; }
  static std::string InputText() { return Running()->NameInput->Text; }
  static std::string Focused() {
    const TFindRecord* Entry = Running()->DirList->FocusedEntry();
    return Entry != nullptr ? Entry->LongName : "<none>";
  }
  TStep ExpectFolder(const std::string& Expected) {
    // The text is captured by value, because the step runs long after this call has returned.
    return Then([Expected] { EXPECT_EQ(Folder(), Expected); });
  }
  TStep ExpectShown(const std::string& Text) {
    return Then([this, Text] { EXPECT_TRUE(Shows(Text)) << "not on the screen: " << Text << "\n" << ScreenText(); });
  }

  std::string Result;
  bool Exists = false;
};

// The list entry at Index focused: from the name input to the list (its first entry), then down.
std::vector<TStep> ToEntry(int Index) {
  // Assumes that the name input has the focus, as it does when the dialog opens and after a typed
  // name was refused.
  std::vector<TStep> Keys = {Press(kcShiftTab), Press(kcHome)};
  for (int I = 0; I < Index; ++I) Keys.push_back(Press(kcDown));
  return Keys;
}

TEST_F(FileDialogTest, ListsTheFolderInOrderWithTheMaskAndPicksAFile) {
  // The way up comes first, then folders, then files, each group sorted without regard to case.
  // The underscore sorts after the letters a to c, the Cyrillic name last, and B.IMA is shown in
  // small letters.
  const std::vector<std::string> Expected = {"[..]",  "[alpha]", "[SUB]",  "[Zed]",       "a.img",
                                             "b.ima", "c.bin",   "_x.img", Oem("веб.img")};
  EXPECT_TRUE(Run(fdMustExist, "C:\\DIR\\",
                  Steps({{Then([&] {
                           EXPECT_EQ(Listed(), Expected);
                           EXPECT_EQ(Focused(), "..");
                           EXPECT_TRUE(Running()->NameInput->HasState(vsFocused));
                           EXPECT_TRUE(Shows("C:\\DIR\\"));
                           EXPECT_TRUE(Shows("File type: *.ima;*.img;*.bin"));
                         })},
                         ToEntry(3),
                         {Then([] {
                            // Entry 3 is the folder Zed, so the button opens it. One step down is
                            // a.img, which fills the name input and turns the button to cmdOk, so
                            // Enter then accepts the file.
                            EXPECT_EQ(Running()->OpenButton->Command, cmdAcceptEntry);
                            EXPECT_STREQ(Running()->OpenButton->Text, "&Open");
                          }),
                          Press(kcDown), Then([] {
                            EXPECT_EQ(InputText(), "a.img");
                            EXPECT_EQ(Running()->OpenButton->Command, cmdOk);
                          }),
                          Press(kcEnter)}})));
  EXPECT_EQ(Result, "C:\\DIR\\a.img");
  EXPECT_TRUE(Exists);
}

TEST_F(FileDialogTest, AMissingFileIsReportedAndTheDialogStays) {
  // The first Enter submits the name and the second closes the report. Ten backspaces remove the
  // ten characters of "nosuch.img", which stays in the input after the refusal.
  EXPECT_TRUE(Run(fdMustExist, "C:\\DIR\\",
                  Steps({Typed("nosuch.img"),
                         {Press(kcEnter), ExpectShown("\"C:\\DIR\\nosuch.img\""), ExpectShown("File not found."),
                          Press(kcEnter), Then([] { EXPECT_NE(Running(), nullptr); })},
                         std::vector<TStep>(10, Press(kcBackspace)),
                         Typed("A.IMG"),
                         {Press(kcEnter)}})));
  // The file on disk is a.img: the search ignores case, and the result keeps the letters as typed.
  EXPECT_EQ(Result, "C:\\DIR\\A.IMG");
}

// A name typed after a typed folder is looked for in that folder, and the report names the
// whole path it looked for.
TEST_F(FileDialogTest, ANameTypedInATypedFolderIsLookedForThere) {
  EXPECT_TRUE(Run(fdMustExist, "C:\\DIR\\",
                  Steps({Typed("SUB\\"),
                         {Press(kcEnter), ExpectFolder("C:\\DIR\\SUB\\")},
                         Typed("nosuch.img"),
                         {Press(kcEnter), ExpectShown("\"C:\\DIR\\SUB\\nosuch.img\""), ExpectShown("File not found."),
                          Press(kcEnter), Then([] { EXPECT_EQ(Folder(), "C:\\DIR\\SUB\\"); })},
                         std::vector<TStep>(10, Press(kcBackspace)),
                         Typed("s.img"),
                         {Press(kcEnter)}})));
  // The refusal left the dialog in SUB, so the bare name "s.img" is resolved there and not in the
  // preset folder.
  EXPECT_EQ(Result, "C:\\DIR\\SUB\\s.img");
  EXPECT_TRUE(Exists);
}

TEST_F(FileDialogTest, SavingOverAFileAsksWithNoAsTheDefault) {
  // The first Enter asks for the file, the second takes the default answer and returns to the
  // dialog, the third brings the question up again, and Y accepts.
  EXPECT_TRUE(Run(
      fdSave | fdConfirmOverwrite, "C:\\DIR\\a.img",
      {Press(kcEnter), ExpectShown("\"C:\\DIR\\a.img\""), ExpectShown("File exists already."), ExpectShown("Overwite?"),
       Press(kcEnter), Then([] { EXPECT_NE(Running(), nullptr); }), Press(kcEnter), Press(kcY)}));
  EXPECT_EQ(Result, "C:\\DIR\\a.img");
  EXPECT_TRUE(Exists);

  // A new name raises no question, so one Enter is enough. Run starts Exists at true, so the false
  // checked below was written by the dialog.
  EXPECT_TRUE(Run(fdSave | fdConfirmOverwrite, "C:\\DIR\\new.img", {Press(kcEnter)}));
  EXPECT_EQ(Result, "C:\\DIR\\new.img");
  EXPECT_FALSE(Exists);
}

TEST_F(FileDialogTest, TypedNamesAndFolders) {
  struct TCase {
    const char* Typed;
    const char* Folder;  // the folder shown afterwards; nullptr: the name ends the dialog
    // Each case sets either Folder or Result, never both: a folder keeps the dialog open, a file
    // ends it.
    const char* Result;
  };
  // Paths are not tidied: "alpha\..\SUB" keeps its dots in the folder shown, and "\DIR\c.bin"
  // comes back without a drive. "nosuch\" is entered because of its backslash, with no look at the
  // disk.
  const TCase Cases[] = {
      {"D:\\DATA\\X.IMG", nullptr, "D:\\DATA\\X.IMG"},  // absolute, used as it stands
      {"\\DIR\\c.bin", nullptr, "\\DIR\\c.bin"},
      {"SUB\\", "C:\\DIR\\SUB\\", nullptr},
      {"D:\\DATA\\", "D:\\DATA\\", nullptr},
      {"D:", "D:\\", nullptr},             // a drive opens its root
      {"Zed", "C:\\DIR\\Zed\\", nullptr},  // an existing folder without its backslash
      {"alpha\\..\\SUB", "C:\\DIR\\alpha\\..\\SUB\\", nullptr},
      {"nosuch\\", "C:\\DIR\\nosuch\\", nullptr},  // shows only the way up
  };
  for (const TCase& Case : Cases) {
    std::vector<TStep> Script = Steps({Typed(Case.Typed), {Press(kcEnter)}});
    // A folder leaves the dialog running, so the script must close it with Esc, which makes Run
    // give false.
    if (Case.Folder != nullptr) {
      Script.push_back(ExpectFolder(Case.Folder));
      // The folder entered no longer stands in the name input.
      Script.push_back(Then([Case] { EXPECT_EQ(InputText(), "") << Case.Typed; }));
      Script.push_back(Press(kcEsc));
    }
    // Mode 0 asks for neither existence nor confirmation, so the outcome depends on the resolving
    // of the name alone.
    const bool Accepted = Run(0, "C:\\DIR\\", Script);
    EXPECT_EQ(Accepted, Case.Result != nullptr) << Case.Typed;
    if (Case.Result != nullptr) {
      EXPECT_EQ(Result, Case.Result) << Case.Typed;
    }
  }
}

TEST_F(FileDialogTest, AnEmptyNameMovesToTheList) {
  // Enter on the empty input moves the focus and is used up, so the dialog is still open for the
  // check and for Esc.
  EXPECT_FALSE(Run(fdMustExist, "C:\\DIR\\",
                   {Press(kcEnter), Then([] {
                      EXPECT_TRUE(Running()->DirList->HasState(vsFocused));
                      EXPECT_EQ(Folder(), "C:\\DIR\\");
                    }),
                    Press(kcEsc)}));
}

TEST_F(FileDialogTest, UpToTheDrivesAndIntoAnother) {
  EXPECT_TRUE(Run(0, "C:\\DIR\\",
                  Steps({ToEntry(0),
                         {Press(kcEnter), ExpectFolder("C:\\"), Then([] { EXPECT_EQ(Focused(), ".."); }),
                          Press(kcEnter), ExpectFolder(""), Then([this] {
                            // The drive list has no way up, so a single step down reaches D:.
                            EXPECT_EQ(Listed(), (std::vector<std::string>{"[C:]", "[D:]"}));
                            EXPECT_TRUE(Shows("[C:]"));
                          }),
                          Press(kcDown), Press(kcEnter), ExpectFolder("D:\\"), Press(kcDown), Press(kcEnter),
                          ExpectFolder("D:\\DATA\\"), Press(kcDown), Press(kcEnter)}})));
  EXPECT_EQ(Result, "D:\\DATA\\X.IMG");
}

TEST_F(FileDialogTest, AFolderPartOfThePresetBecomesTheFolder) {
  EXPECT_FALSE(Run(0, "C:\\DIR\\SUB\\x.img",
                   {ExpectFolder("C:\\DIR\\SUB\\"), Then([] { EXPECT_EQ(InputText(), "x.img"); }), Press(kcEsc)}));
  // A preset without a folder takes the current folder, so that is changed first to tell it from
  // C:\DIR.
  ASSERT_TRUE(ChangeFolder("C:\\DIR\\alpha"));
  EXPECT_FALSE(Run(0, "x.img", {ExpectFolder("C:\\DIR\\alpha\\"), Press(kcEsc)}));
  // The split keeps the folder part as written: a drive alone gets no backslash here, unlike "D:"
  // typed into the input.
  EXPECT_FALSE(Run(0, "D:y.img", {ExpectFolder("D:"), Press(kcEsc)}));
}

TEST_F(FileDialogTest, TheFileTypeChangesTheMask) {
  EXPECT_FALSE(Run(0, "C:\\DIR\\",
                   {Then([] {
                      TFileDialog* Dialog = Running();
                      // Sets the choice directly and sends the notice by hand. The combo box's
                      // address goes along because the dialog ignores the notice when it names
                      // another sender.
                      Dialog->TypeCombo->Selected = 1;
                      DeliverMessage(Dialog, ekCommand, cmdComboChanged, uintptr_t(Dialog->TypeCombo));
                      EXPECT_STREQ(Dialog->Mask, "*.*");
                      // The way up, three folders and six files; the image masks would show nine
                      // entries.
                      EXPECT_EQ(Listed().size(), 10u);  // notes.txt too
                    }),
                    Press(kcEsc)}));
}

TEST_F(FileDialogTest, TheDefaultButtonFollowsTheList) {
  EXPECT_FALSE(
      Run(fdSave, "C:\\DIR\\",
          Steps({{Then([] {
                   // The name input has the focus at the start, so the button accepts a file, and
                   // the save mode gives it the caption "&Save".
                   EXPECT_EQ(Running()->OpenButton->Command, cmdOk);
                   EXPECT_STREQ(Running()->OpenButton->Text, "&Save");
                 })},
                 ToEntry(4),
                 {Then([] {
                    EXPECT_EQ(InputText(), "a.img");
                    EXPECT_STREQ(Running()->OpenButton->Text, "&Save");
                  }),
                  Press(kcUp),  // a folder: the name from the list goes
                  Then([] {
                    // Entry 4 filled the input, so going up to the folder Zed empties it again and
                    // the button opens the folder. Tab then leaves the list and returns the button
                    // to cmdOk, although the list still stands on Zed.
                    EXPECT_EQ(InputText(), "");
                    EXPECT_EQ(Running()->OpenButton->Command, cmdAcceptEntry);
                    EXPECT_STREQ(Running()->OpenButton->Text, "&Open");
                  }),
                  Press(kcTab), Then([] { EXPECT_EQ(Running()->OpenButton->Command, cmdOk); }), Press(kcEsc)}})));
}

// A typed pattern changes the mask; it is never a file to open or to overwrite.
TEST_F(FileDialogTest, WildcardsChangeTheMask) {
  EXPECT_FALSE(
      Run(fdSave | fdConfirmOverwrite, "C:\\DIR\\",
          Steps({Typed("*.bin"),
                 {Press(kcEnter), Then([&] {
                    // Running gives null while a message box is in front, which is what a pattern
                    // taken for a file name would cause in this mode. A failed ASSERT leaves this
                    // callback only; later steps still run.
                    ASSERT_NE(Running(), nullptr) << "a box came up:\n" << ScreenText();
                    EXPECT_STREQ(Running()->Mask, "*.bin");
                    EXPECT_EQ(InputText(), "*.bin");
                    // The mask filters files alone; the folders stay so that the user can move on.
                    EXPECT_EQ(Listed(), (std::vector<std::string>{"[..]", "[alpha]", "[SUB]", "[Zed]", "c.bin"}));
                  })},
                 {Press(kcEnd)},
                 std::vector<TStep>(5, Press(kcBackspace)),
                 Typed("SUB\\?.img"),
                 {Press(kcEnter), Then([&] {
                    ASSERT_NE(Running(), nullptr) << "a box came up:\n" << ScreenText();
                    // The folder part is joined to the folder shown and the rest becomes the mask.
                    // One question mark stands for one character, so "s.img" matches.
                    EXPECT_EQ(Folder(), "C:\\DIR\\SUB\\");
                    EXPECT_STREQ(Running()->Mask, "?.img");
                    EXPECT_EQ(Listed(), (std::vector<std::string>{"[..]", "s.img"}));
                    EXPECT_STREQ(Running()->Result, "C:\\DIR\\SUB\\");
                  }),
                  Press(kcEsc)}})));
}

// C:\ + 120 + \ + 120 + \ is a folder of 245 characters: a name of 15 more would need 260.
class LongPathTest : public FileDialogTest {
 protected:
  void SetUp() override {
    FileDialogTest::SetUp();
    MakeFile(A + "/" + B + "/" + std::string(10, 'f') + ".img");  // 259 with the folder
    MakeFile(A + "/" + B + "/" + std::string(11, 'g') + ".img");  // 260
    MakeFolder(A + "/" + B + "/" + std::string(13, 's'));         // 259 with its backslash
    // The path is 259 characters without a backslash; the one that entering the folder adds makes
    // it 260.
    MakeFolder(A + "/" + B + "/" + std::string(14, 't'));
  }
  const std::string A = std::string(120, 'a'), B = std::string(120, 'b');
  // Declared after A and B because members are initialised in that order and this one is built
  // from them.
  const std::string Deep = "C:\\" + A + "\\" + B + "\\";
};

TEST_F(LongPathTest, ANameThatWouldMakeThePathTooLongIsRefused) {
  // By index: 1 is the folder that fits, 2 the one that does not, 3 the file that fits, 4 the one
  // that does not. The key counts below rely on this order.
  const std::vector<std::string> Entries = {"[..]", "[" + std::string(13, 's') + "]", "[" + std::string(14, 't') + "]",
                                            std::string(10, 'f') + ".img", std::string(11, 'g') + ".img"};
  // Refused, and no path was cut to fit.
  auto Refused = [this](const char* What) {
    // Enter closes the message box before the check, since Running gives null while it is up.
    return std::vector<TStep>{ExpectShown("Too long file path"), Press(kcEnter), Then([this, What] {
                                EXPECT_EQ(Folder(), Deep) << What;
                                EXPECT_STREQ(Running()->Result, "untouched") << What;
                              })};
  };
  EXPECT_TRUE(Run(0, Deep,
                  Steps({{Then([&] {
                           EXPECT_EQ(Listed(), Entries);
                           // A marker: a refused join must leave its target alone, so this text
                           // has to survive the three refusals.
                           std::strcpy(Running()->Result, "untouched");
                         })},
                         Typed(std::string(11, 'x') + ".img"),
                         {Press(kcEnter)},
                         Refused("typed"),
                         ToEntry(4),
                         {Press(kcEnter)},
                         Refused("a file of the list"),
                         {Press(kcUp), Press(kcUp), Press(kcEnter)},
                         Refused("a folder of the list"),
                         {Press(kcUp), Press(kcEnter), ExpectFolder(Deep + std::string(13, 's') + "\\"),
                          Then([] { EXPECT_EQ(Listed(), (std::vector<std::string>{"[..]"})); }), Press(kcEnter),
                          ExpectFolder(Deep), Press(kcEnd), Press(kcUp), Press(kcEnter)}})));
  // The end of the walk: entry 1 fits and is entered, its sole entry leads back, End goes to entry
  // 4 and one step up to entry 3. That file's path has 259 characters, the longest accepted.
  EXPECT_EQ(Result, Deep + std::string(10, 'f') + ".img");
}

// Names of the host: two that differ only in case are both listed and each opens its own
// file; one that code page 866 cannot show is listed under its 8.3 alias, which opens it.
TEST_F(FileDialogTest, HostNamesAreListedAsDosGivesThem) {
  MakeFile("CASE/Disk.img", "upper");
  MakeFile("CASE/disk.img", "lower");
  MakeFile("CASE/snow\u2603.img", "snow");
  MakeFile("CASE/веб.img", "web");
  std::vector<std::string> Opened;
  // Entry 0 is the way up, so the four files are entries 1 to 4, each opened in a run of its own.
  for (int Index = 1; Index <= 4; ++Index) {
    std::string Name;
    EXPECT_TRUE(Run(0, "C:\\CASE\\",
                    Steps({{Then([&] {
                             const std::vector<std::string> Shown = Listed();
                             ASSERT_EQ(Shown.size(), 5u);
                             // Both names look alike in the list, so the text shown cannot tell
                             // which file a line stands for.
                             EXPECT_EQ(Shown[1], "disk.img");
                             EXPECT_EQ(Shown[2], "disk.img");
                             EXPECT_EQ(Shown[4], Oem("веб.img"));
                           })},
                           ToEntry(Index),
                           {Then([&] { Name = Focused(); }), Press(kcEnter)}})));
    // Name was taken from the focused entry's LongName while the dialog ran, not from the text
    // shown in the list.
    EXPECT_EQ(Result, "C:\\CASE\\" + Name);
    // The content tells which file was really opened: two lines leading to the same disk.img would
    // give the same word twice.
    Opened.push_back(ReadThroughDos(Result));
  }
  EXPECT_EQ(Opened, (std::vector<std::string>{"upper", "lower", "snow", "web"}));
}

}  // namespace
