/*
 * Checks the helpers behind the dialog's rows: whether a row opens a volume, by which command and
 * at which sector, the level requested at the start, the object a focused row refers to and the
 * text of an entry. The first four tests walk tables of named cases, and the name is printed when
 * an expectation fails. Volume supplies the sample items; the disk and the rows are filled in by
 * hand, so no device is read.
 */
#include "app/dialogs/partitions_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/dialogs/partition_list_view.h"
#include "app/main_commands.h"
#include "editor/object_ref.h"
#include "platform/text/messages.h"

namespace {

// Each sample covers sectors 1000 to 1499, so the expected positions can be worked out by hand: a
// FAT32 copy at 1000 + 6 = 1006, an NTFS copy at 1000 + 500 - 1 = 1499. The links are set to -1
// because 0 would be a real item index.
TPartitionItem Volume(int32_t Kind, uint8_t Class, int32_t Boot, int32_t Copy) {
  TPartitionItem X{};
  X.Kind = Kind;
  X.Class = Class;
  X.Start = 1000;
  X.SectorCount = 500;
  X.VolumeSize = 500;
  X.BootState = Boot;
  X.CopyState = Copy;
  X.TableItem = X.Parent = X.Slot = -1;
  return X;
}

TEST(PartitionsDialogRows, WhichRowsOpenAVolume) {
  struct TCase {
    const char* Name;
    TPartitionItem Item;
    uint8_t Row;
    bool Opens;
  };
  TPartitionItem Opened = Volume(pkFound, pcNtfs, bsMismatch, bsMismatch);
  int Parameters = 0;
  // Only the address matters: a non-null Parameters stands for a volume opened before. It is all
  // that separates the last two cases, where boot sector and copy are both refused.
  Opened.Parameters = &Parameters;
  const TCase Cases[] = {
      {"the item row of a FAT logical", Volume(pkLogical, pcFat, bsFound, bsNone), rtItem, true},
      {"an extended partition", Volume(pkExtended, pcFat, bsFound, bsNone), rtItem, false},
      {"another file system", Volume(pkPrimary, pcOther, bsFound, bsNone), rtItem, false},
      {"the boot row of a refused boot sector", Volume(pkFound, pcNtfs, bsMismatch, bsFound), rtBoot, false},
      {"the copy row of a found copy", Volume(pkFound, pcNtfs, bsMismatch, bsFound), rtBootCopy, true},
      {"a FAT16 volume has no copy to open", Volume(pkFound, pcFat, bsMismatch, bsFound), rtBootCopy, false},
      {"neither confirmed and never opened", Volume(pkFound, pcNtfs, bsMismatch, bsMismatch), rtBoot, false},
      {"neither confirmed but opened before", Opened, rtBoot, true},
  };
  for (const TCase& C : Cases) EXPECT_EQ(CanOpenPartitionRow(C.Item, C.Row), C.Opens) << C.Name;
}

TEST(PartitionsDialogRows, OpenCommandAndBootSector) {
  struct TCase {
    const char* Name;
    TPartitionItem Item;
    uint8_t Row;
    uint32_t Command, Boot;
  };
  // Boot is checked even where the command is 0, as the item's start is still given. On an NTFS
  // item row the copy is used only when the boot sector is refused and the copy found; with both
  // found the start wins.
  const TCase Cases[] = {
      {"FAT at its start", Volume(pkPrimary, pcFat, bsFound, bsNone), rtItem, cmdOpenFatVolumeAt, 1000},
      {"FAT32 copy row", Volume(pkLogical, pcFat32, bsFound, bsFound), rtBootCopy, cmdOpenFatCopyAt, 1006},
      {"NTFS with the boot sector damaged and the backup found", Volume(pkLogical, pcNtfs, bsMismatch, bsFound), rtItem,
       cmdOpenNtfsCopyAt, 1499},
      {"NTFS whose boot sector was found", Volume(pkLogical, pcNtfs, bsFound, bsFound), rtItem, cmdOpenNtfsVolumeAt,
       1000},
      {"no file system", Volume(pkFound, pcOther, bsFound, bsNone), rtItem, 0, 1000},
  };
  for (const TCase& C : Cases) {
    uint32_t Boot = 0;
    EXPECT_EQ(OpenCommandForRow(C.Item, C.Row, Boot), C.Command) << C.Name;
    EXPECT_EQ(Boot, C.Boot) << C.Name;
  }
}

TEST(PartitionsDialogRows, RequestedLevelAtStart) {
  struct TCase {
    const char* Name;
    int32_t Source, Requested;
    bool Full;
    int32_t Want;
  };
  // A request of -1 is raised to 1. Level 2 survives in the full dialog, or in the pick mode when
  // the source shows that the search was made.
  const TCase Cases[] = {
      {"first dialog", slTablesOnly, -1, true, 1},
      {"the full dialog keeps a deep search asked for", slBootSectors, 2, true, 2},
      {"the pick mode does not start it", slBootSectors, 2, false, 1},
      {"the pick mode keeps one already made", slDeepSearch, 2, false, 2},
      {"saved tables stay at level 0", slSavedTables, 0, false, 0},
  };
  for (const TCase& C : Cases) {
    auto Info = std::make_unique<TPartitionInfo>();
    Info->Source = C.Source;
    Info->RequestedLevel = C.Requested;
    PrepareRequestedLevel(*Info, C.Full);
    EXPECT_EQ(Info->RequestedLevel, C.Want) << C.Name;
  }
}

// The editor follows the focus: the object of each row, and where in it.
TEST(PartitionsDialogRows, FocusedRowReference) {
  TDisk Disk{};
  Disk.Geometry = {16, 255, 63, 512, 262144};
  auto Info = std::make_unique<TPartitionInfo>();
  Info->Disk = &Disk;
  TPartitionItem& Table = Info->Items[0];
  Table.Kind = pkTableHolder;
  Table.SectorCount = 262144;
  Table.Parent = Table.TableItem = Table.Slot = -1;
  TPartitionItem& Ntfs = Info->Items[1];
  // Ntfs refers into Items, so this assignment replaces the whole entry; the links below have to
  // be set after it.
  Ntfs = Volume(pkPrimary, pcNtfs, bsMismatch, bsFound);
  Ntfs.TableItem = 0;
  Ntfs.Parent = 1;
  Ntfs.Slot = 2;
  Info->ItemCount = 2;
  Info->Rows[0] = {rtItem, 0, 0};
  Info->Rows[1] = {rtEntry, 1, 1};
  Info->Rows[2] = {rtBootCopy, 2, 1};
  Info->Rows[3] = {rtItem, 1, 1};
  Info->RowCount = 4;
  struct TCase {
    const char* Name;
    int32_t Row;
    uint8_t Kind;
    uint32_t UnitPos;
    int32_t Entry;
  };
  // UnitPos counts from the start of the object: the copy at device sector 1499 is 499 in a volume
  // that starts at 1000. The entry row alone gives an index, the item's Slot.
  const TCase Cases[] = {
      {"the disk's table", 0, vkPartTable, 0, -1},
      {"an entry in the table that holds it", 1, vkPartTable, 0, 2},
      {"the NTFS copy in the volume's last sector", 2, vkNtfsBootCopy, 499, -1},
      {"the item row of a volume known by its copy", 3, vkNtfsBootCopy, 499, -1},
  };
  for (const TCase& C : Cases) {
    TObjectRef Ref;
    EXPECT_EQ(FillRowReference(*Info, C.Row, RowRangeLength(*Info, C.Row), Ref), C.Kind) << C.Name;
    EXPECT_EQ(Ref.ViewKind, C.Kind) << C.Name;
    EXPECT_EQ(Ref.UnitPos, C.UnitPos) << C.Name;
    EXPECT_EQ(Ref.EntryIndex, C.Entry) << C.Name;
  }
}

TEST(PartitionsDialogRows, EntryDescription) {
  Messages = MessagesEnglish;
  TPartitionItem X = Volume(pkLogical, pcFat32, bsFound, bsFound);
  X.Type = 0x0C;
  char Text[32];
  FormatPartitionEntry(X, Text);
  EXPECT_EQ(std::string(Text), "Log.  FAT32  (0c)");
  X.Kind = pkPrimary;
  X.Class = pcOther;
  // A type of 0 leaves four blanks where (0c) stood, so both texts are 17 characters long.
  X.Type = 0;
  FormatPartitionEntry(X, Text);
  EXPECT_EQ(std::string(Text), "Pri.  Unknown    ");
}

}  // namespace
