/*
 * Checks the order of the dialogs' entry lists and how they are filled from folders and drives.
 * The first tests insert hand-made records and compare the listed names with an order worked out
 * separately by ListedBefore or written out by hand. The later ones read a temporary host folder
 * tree through DOS, once with long names and once with short names only. Tests that fill one list
 * several times empty it in between, because adding keeps what is already there.
 */
#include "ui/file_entry_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ui/file_dialog_testing.h"

namespace {

using file_dialog_testing::Oem;

struct TName {
  std::string Name;
  bool Folder = false;
};

// The dialogs' order written out on its own: "..", then folders, then files; within each,
// the names with a-z read as A-Z and every other byte by its value; names that are equal so
// by their bytes.
std::string UpperLatin(std::string Text) {
  for (char& C : Text) {
    // Only a-z changes, 32 below being the capital: 'a' (97) becomes 'A' (65). Code page 866
    // Cyrillic letters keep their values, so capital and small ones stay apart.
    if (C >= 'a' && C <= 'z') C = char(C - 32);
  }
  return Text;
}
bool ListedBefore(const TName& A, const TName& B) {
  // The rank settles the order before names are read, which is why the folder "zz" comes before
  // the file "ZZ".
  auto Rank = [](const TName& N) { return N.Name == ".." ? 0 : N.Folder ? 1 : 2; };
  if (Rank(A) != Rank(B)) return Rank(A) < Rank(B);
  // std::string compares its bytes as unsigned values.
  if (UpperLatin(A.Name) != UpperLatin(B.Name)) return UpperLatin(A.Name) < UpperLatin(B.Name);
  return A.Name < B.Name;
}

// Builds a record without a search. The zeroed fields supply the NUL after the long name, which is
// copied without clipping and so has to be shorter than LongName. Size is split into its low and
// high 32 bits.
TFindRecord Record(const std::string& Name, bool Folder, uint64_t Size = 0, uint32_t DosTime = 0,
                   const std::string& Short = "") {
  TFindRecord Entry{};
  Entry.Attributes = Folder ? faFolder : faArchive;
  Entry.SizeLow = uint32_t(Size);
  Entry.SizeHigh = uint32_t(Size >> 32);
  Entry.WriteTime = DosTime;
  std::memcpy(Entry.LongName, Name.data(), Name.size());
  std::memcpy(Entry.ShortName, Short.data(), std::min<size_t>(Short.size(), 13));
  return Entry;
}

// Reads by index, so the result shows the order in which the list holds its records, not just
// which ones it has.
std::vector<std::string> Names(const TFileEntryList& List) {
  std::vector<std::string> Listed;
  for (int32_t I = 0; I < List.Records.Count; ++I) Listed.push_back(List.EntryAt(I)->LongName);
  return Listed;
}

// The names sit on the edges of the rule: '[', '_' and '~' lie above 'Z', "a" begins "a.img", and
// "Disk.img" and "disk.img" differ only in case. The expected order never goes through
// CompareKeys, so a mistake there cannot hide in both.
TEST(FileEntryList, DialogOrderIsTheRuleWrittenOut) {
  const std::vector<TName> Entries = {
      {"..", true},
      {"Zed", true},
      {"alpha", true},
      {"_lib", true},
      {"a.img"},
      {"B.IMA"},
      {"c.bin"},
      {"notes.txt"},
      {"_x.img"},
      {Oem("веб.img")},
      {Oem("Веб.img")},
      {"Disk.img"},
      {"disk.img"},
      {"[x].img"},
      {"~1.img"},
      {"abcdefghijklmnopqrstuvwxyz1234.img"},
      {"ZZ"},
      {"zz", true},
      {"a"},
  };
  std::vector<TName> Expected = Entries;
  std::sort(Expected.begin(), Expected.end(), ListedBefore);
  std::vector<std::string> ExpectedNames;
  for (const TName& N : Expected) ExpectedNames.push_back(N.Name);

  // The seed is fixed, so a failing round can be repeated, while the generator runs on between
  // rounds and each gets its own shuffle. The result must not depend on the order of insertion.
  std::mt19937 Shuffle(7);
  for (int Round = 0; Round < 5; ++Round) {
    std::vector<TName> Order = Entries;
    std::shuffle(Order.begin(), Order.end(), Shuffle);
    auto* List = NewObject<TFileEntryList>(esDialogOrder);
    ASSERT_NE(List, nullptr);
    for (const TName& N : Order) ASSERT_TRUE(List->InsertEntry(Record(N.Name, N.Folder)));
    // Names that differ only in case are both kept.
    EXPECT_EQ(Names(*List), ExpectedNames) << "round " << Round;
    delete List;
  }
}

// Each record has values that rank it differently under different keys: a.dat is first by name,
// last by size and, as "Z.DAT", last by short name. ".." is inserted last and has the highest time
// value, yet must lead every list.
TEST(FileEntryList, OtherKeys) {
  const std::vector<TFindRecord> Entries = {
      Record("b.txt", false, 10, 0x30000000, "B.TXT"), Record("a.dat", false, 30, 0x10000000, "Z.DAT"),
      Record("C", true, 0, 0x20000000, "C"),           Record("d.bin", false, 0, 0x40000000, "D.BIN"),
      Record("..", true, 0, 0x50000000, ".."),
  };
  struct TCase {
    uint16_t Mode;
    std::vector<std::string> Order;
  };
  // In the size case C and d.bin are both 0 bytes, so the folder C goes first; b.txt with 10 and
  // a.dat with 30 follow.
  const TCase Cases[] = {
      {esLongName, {"..", "a.dat", "b.txt", "C", "d.bin"}},
      {esLongName | esDescending, {"..", "d.bin", "C", "b.txt", "a.dat"}},
      {esLongName | esShortNames, {"..", "b.txt", "C", "d.bin", "a.dat"}},
      {esExtension | esFoldersFirst, {"..", "C", "d.bin", "a.dat", "b.txt"}},
      // A size key orders folders before files only among equal sizes.
      {esSize | esFoldersFirst, {"..", "C", "d.bin", "b.txt", "a.dat"}},
      {esWriteTime, {"..", "a.dat", "C", "b.txt", "d.bin"}},
      {esInsertion, {"..", "b.txt", "a.dat", "C", "d.bin"}},
  };
  for (const TCase& Case : Cases) {
    auto* Inserted = NewObject<TFileEntryList>(Case.Mode);
    // Starts in the dialog order, so that SetSortMode has to move records instead of finding them
    // already in place.
    auto* Resorted = NewObject<TFileEntryList>(esDialogOrder);
    ASSERT_NE(Inserted, nullptr);
    ASSERT_NE(Resorted, nullptr);
    for (const TFindRecord& Entry : Entries) {
      Inserted->InsertEntry(Entry);
      Resorted->InsertEntry(Entry);
    }
    Resorted->SetSortMode(Case.Mode);
    EXPECT_EQ(Names(*Inserted), Case.Order) << "mode " << Case.Mode;
    // Insertion order cannot be restored by sorting: apart from "..", the comparison gives 1
    // whichever record is the key, and the order of arrival is not stored.
    if (Case.Mode != esInsertion) {
      EXPECT_EQ(Names(*Resorted), Case.Order) << "resorted to mode " << Case.Mode;
    }
    delete Inserted;
    delete Resorted;
  }
}

// The list holds the folder X at 0, then x.img at 1 and y at 2, which gives the indexes expected
// below. Asking for folders only must pass over x.img although its name matches.
TEST(FileEntryList, FindNameAndFreeAll) {
  auto* List = NewObject<TFileEntryList>(esDialogOrder);
  ASSERT_NE(List, nullptr);
  for (const char* Name : {"x.img", "X", "y"}) List->InsertEntry(Record(Name, std::strcmp(Name, "X") == 0));
  EXPECT_EQ(List->FindName("x.img", false), 1);
  EXPECT_EQ(List->FindName("x.img", true), -1);
  EXPECT_EQ(List->FindName("X", true), 0);
  EXPECT_EQ(List->FindName("Y", false), -1);  // exact names only
  List->FreeAllItems();
  EXPECT_EQ(List->Records.Count, 0);
  // Three records had outgrown the initial room for one, so this shows that the capacity was
  // really cut back.
  EXPECT_EQ(List->Records.Limit, 1);
  delete List;
}

// --- Reading folders through DOS ---

class FolderEntriesTest : public file_dialog_testing::FolderTreeTest {
 protected:
  // The base class goes first because it creates Root, below which the folders and files are made.
  // Disk.img and disk.img are two files only on a host file system that tells case apart.
  void SetUp() override {
    FolderTreeTest::SetUp();
    MakeFolder("DIR/Zed");
    MakeFolder("DIR/alpha");
    for (const char* File : {"a.img", "B.IMA", "c.bin", "notes.txt", "_x.img", "веб.img", "Disk.img", "disk.img",
                             "abcdefghijklmnopqrstuvwxyz1234.img"}) {
      MakeFile(std::string("DIR/") + File);
    }
  }
};

// The mask list mixes ';' and ',' as separators, and B.IMA must match "*.ima" in spite of its
// case. Only notes.txt matches no mask; both folders are listed without being matched.
TEST_F(FolderEntriesTest, FolderInTheDialogOrderWithTheMaskAppliedToFiles) {
  auto* List = NewObject<TFileEntryList>(esDialogOrder);
  ASSERT_NE(List, nullptr);
  EXPECT_TRUE(List->AddFolderEntries("C:\\DIR\\", "*.ima;*.img,*.bin", true));
  std::vector<TName> Expected = {{"..", true},
                                 {"Zed", true},
                                 {"alpha", true},
                                 {"a.img"},
                                 {"B.IMA"},
                                 {"c.bin"},
                                 {"_x.img"},
                                 {Oem("веб.img")},
                                 {"Disk.img"},
                                 {"disk.img"},
                                 {"abcdefghijklmnopqrstuvwxyz1234.img"}};
  std::sort(Expected.begin(), Expected.end(), ListedBefore);
  std::vector<std::string> ExpectedNames;
  for (const TName& N : Expected) ExpectedNames.push_back(N.Name);
  EXPECT_EQ(Names(*List), ExpectedNames);
  delete List;

  // Without file masks only the folders; without KeepParent no "..".
  List = NewObject<TFileEntryList>(esDialogOrder);
  // Still true, because the search met ".." even though the list leaves it out.
  EXPECT_TRUE(List->AddFolderEntries("C:\\DIR\\", nullptr, false));
  EXPECT_EQ(Names(*List), (std::vector<std::string>{"alpha", "Zed"}));
  delete List;
}

TEST_F(FolderEntriesTest, DrivesAndFoldersThatGiveNothing) {
  auto* List = NewObject<TFileEntryList>(esDialogOrder);
  ASSERT_NE(List, nullptr);
  List->AddDrives();
  // An ASSERT, because the next line uses the record at index 0, which an empty list would not
  // have.
  ASSERT_EQ(Names(*List), (std::vector<std::string>{"C:", "D:"}));
  EXPECT_TRUE(IsFolderEntry(*List->EntryAt(0)));
  List->FreeAllItems();
  // A root has no "..", a missing folder gives nothing.
  EXPECT_FALSE(List->AddFolderEntries("C:\\", "*.*", true));
  EXPECT_EQ(Names(*List), (std::vector<std::string>{"DIR"}));
  List->FreeAllItems();
  EXPECT_FALSE(List->AddFolderEntries("C:\\NOSUCH\\", "*.*", true));
  EXPECT_EQ(List->Records.Count, 0);
  delete List;
}

TEST_F(FolderEntriesTest, APatternThatWouldNotFitIsNotSearched) {
  // C:\ + 120 + \ + 120 + \ = 245 characters; a subfolder of 11 gives a folder of 257 with its
  // backslash, whose "*.*" would need 260.
  const std::string A(120, 'a'), B(120, 'b');
  // Both folders really exist and hold a file, so an empty result for the second can only mean
  // that it was not searched.
  MakeFile(A + "/" + B + "/" + std::string(10, 'c') + "/inside.txt");
  MakeFile(A + "/" + B + "/" + std::string(11, 'd') + "/inside.txt");
  const std::string Base = "C:\\" + A + "\\" + B + "\\";
  auto* List = NewObject<TFileEntryList>(esDialogOrder);
  ASSERT_NE(List, nullptr);
  // The folder is 245 + 10 + 1 = 256 characters, and with "*.*" the pattern has 259, the longest
  // that still fits.
  List->AddFolderEntries((Base + std::string(10, 'c') + "\\").c_str(), "*.*", true);
  EXPECT_EQ(Names(*List), (std::vector<std::string>{"..", "inside.txt"}));
  List->FreeAllItems();
  EXPECT_FALSE(List->AddFolderEntries((Base + std::string(11, 'd') + "\\").c_str(), "*.*", true));
  EXPECT_EQ(List->Records.Count, 0);
  delete List;
}

class ShortNameEntriesTest : public FolderEntriesTest {
 protected:
  // The base SetUp asks this when it describes the DOS machine and sets LongNamesAvailable, so
  // AddFolderEntries then searches for short names only.
  bool LongNames() const override { return false; }
};

TEST_F(ShortNameEntriesTest, ShortNamesInTheSameOrder) {
  auto* List = NewObject<TFileEntryList>(esDialogOrder);
  ASSERT_NE(List, nullptr);
  EXPECT_TRUE(List->AddFolderEntries("C:\\DIR\\", "*.*", true));
  std::vector<TName> Listed;
  for (int32_t I = 0; I < List->Records.Count; ++I) {
    Listed.push_back({List->EntryAt(I)->LongName, IsFolderEntry(*List->EntryAt(I))});
    // An 8.3 name has at most 8 + 1 + 3 = 12 characters. In a short search it arrives in LongName,
    // the field that the list sorts by here.
    EXPECT_LE(std::strlen(List->EntryAt(I)->LongName), 12u) << List->EntryAt(I)->LongName;
  }
  EXPECT_EQ(Listed.size(), 2u + 1u + 9u);  // "..", two folders, every file under its 8.3 name
  // Only the order is checked, not the short names themselves, so the test does not depend on how
  // they are formed.
  EXPECT_TRUE(std::is_sorted(Listed.begin(), Listed.end(), ListedBefore));
  delete List;
}

}  // namespace
