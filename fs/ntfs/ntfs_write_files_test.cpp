/*
 * Exercises making, listing, deleting and relisting files, first on bare record buffers and then
 * on volumes supplied by the TNtfsWriteTest fixture, once for each cluster size. The volume tests
 * open the root folder, record 5, make files through it, flush each file that must reach the disk
 * and free every TNtfsFile they opened. Results are checked through the code's own readers and, in
 * several tests, through outside NTFS tools run on the image. The tests that fill the volume
 * compare the device's sectors before and after a failing call instead, to show that nothing was
 * written.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_free_clusters.h"
#include "fs/ntfs/ntfs_write_attr.h"
#include "fs/ntfs/ntfs_write_bitmap.h"
#include "fs/ntfs/ntfs_write_delete.h"
#include "fs/ntfs/ntfs_write_file.h"
#include "fs/ntfs/ntfs_write_index.h"
#include "fs/ntfs/ntfs_write_record.h"
#include "fs/ntfs/ntfs_write_testing.h"
#include "fs/ntfs/ntfs_write_tools.h"
#include "platform/memblock.h"

using namespace ntfstest;

namespace {

// The name of a folder's index attributes. It has no terminating zero, so its length 4 is passed
// along with it.
const uint16_t I30[4] = {'$', 'I', '3', '0'};

// Widens each char to one UTF-16 unit, which is right for the plain ASCII names used here.
std::vector<uint16_t> Units(const std::string& Text) { return std::vector<uint16_t>(Text.begin(), Text.end()); }

// Every free cluster of the volume marked in use.
void TakeEveryFreeCluster(TNtfsFs& Fs) {
  // Each search asks for the largest count and gets back the start and length of a run. That run
  // is marked before the next search, or the same one would be found again without end. An ASSERT
  // leaves only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
  for (;;) {
    int32_t Start = 0, Count = INT32_MAX;
    if (FindFreeClusters(*Fs.Bitmap, Start, Count, ffFromStart) != 0) break;
    ASSERT_EQ(SetBitmapRange(*Fs.Bitmap, Start, Count, true), 0);
  }
}

// File as a new, empty record Number of the volume, with its extension list.
void MakeNewRecord(TNtfsFs* Fs, TDisk* Disk, int32_t Number, TNtfsFile& File) {
  // The record lives in memory only: no bit is set in $MFT's $BITMAP and no record is written, so
  // tests can compare the disk around a single later call. File takes over the zeroed block, and
  // FreeNtfsFile releases it.
  InitNtfsFile(File, Fs, Disk, Number, -1, static_cast<uint8_t*>(AllocZeroBlock(int32_t(Fs->BytesPerMftRecord))),
               Fs->BytesPerMftRecord, false);
  InitNewFileRecord(File.RecordBuffer, *Fs, Number, 1);
  ASSERT_EQ(AddExtRecord(File, File.RecordNumber), 0);
}

// The folder in record Folder, read again from the disk, lists Prefix followed by 0 to Count - 1.
void ExpectNamesListed(TNtfsFs& Fs, int32_t Folder, const std::string& Prefix, int32_t Count) {
  // A second TNtfsFile is opened so that the check sees what was written, not what the caller's
  // folder holds in memory. Missing names are reported with EXPECT, so one failure does not hide
  // the others.
  TNtfsFile Again{};
  ASSERT_EQ(OpenNtfsFile(Again, Fs, Folder), 0);
  for (int32_t i = 0; i < Count; i++) {
    const std::vector<uint16_t> n = Units(Prefix + std::to_string(i));
    int32_t Found = 0;
    EXPECT_GE(FindNtfsName(Again, n.data(), uint32_t(n.size()), Found), 0) << i;
  }
  FreeNtfsFile(Again);
}

// One record 0 to copy the layout from, and what a new record must then look like. WantFirst is
// the offset of the first attribute, and WantNumber tells whether offset 2Ch holds the record
// number.
struct TLayoutCase {
  uint32_t ModelOffset, RecordSize;
  uint32_t WantOffset, WantCount, WantFirst;
  bool WantNumber;
};

// The update sequence follows the volume's record 0; the first attribute follows the sequence.
TEST(NtfsNewRecord, LayoutFollowsTheVolumesFirstRecord) {
  // In the last case 4096 / 512 + 1 = 9 words take 18 bytes, and 30h + 12h = 42h rounds up to 48h.
  // In the first, 2Ah + 6 = 30h is already a multiple of 8.
  const TLayoutCase Cases[] = {
      {0x2A, 1024, 0x2A, 3, 0x30, false},
      {0x30, 1024, 0x30, 3, 0x38, true},
      {0x30, 4096, 0x30, 9, 0x48, true},
  };
  for (const TLayoutCase& c : Cases) {
    // The target starts full of EEh, so a byte the function fails to clear shows up, as at 2Ch in
    // the first case, where 0 is expected.
    std::vector<uint8_t> Model(c.RecordSize), Record(c.RecordSize, 0xEE);
    Store16(Model.data() + 4, c.ModelOffset);
    TNtfsFile Mft{};
    Mft.RecordBuffer = Model.data();
    TNtfsFs Fs{};
    Fs.Mft = &Mft;
    Fs.BytesPerMftRecord = c.RecordSize;
    InitNewFileRecord(Record.data(), Fs, 700, 3);
    const uint8_t* r = Record.data();
    EXPECT_EQ(std::memcmp(r, "FILE", 4), 0);
    EXPECT_EQ(NtLoad16(r + 4), c.WantOffset) << c.ModelOffset;
    EXPECT_EQ(NtLoad16(r + 6), c.WantCount) << c.RecordSize;
    EXPECT_EQ(NtLoad16(r + 0x10), 3u);
    EXPECT_EQ(NtLoad16(r + 0x14), c.WantFirst) << c.ModelOffset << "/" << c.RecordSize;
    EXPECT_EQ(NtLoad16(r + 0x16), 1u);
    EXPECT_EQ(NtLoad32(r + 0x18), c.WantFirst + 8);
    EXPECT_EQ(NtLoad32(r + 0x1C), c.RecordSize);
    EXPECT_EQ(NtLoad32(r + 0x2C), c.WantNumber ? 700u : 0u);
    EXPECT_EQ(NtLoad32(r + c.WantFirst), 0xFFFFFFFFu);
  }
}

// The update sequence number never becomes 0 or FFFFh, and every sector end is guarded.
TEST(NtfsNewRecord, UpdateSequenceSkipsZeroAndFFFF) {
  // 0 and 1 simply advance to 1 and 2. FFFEh would become FFFFh and FFFFh would wrap to 0, so both
  // give 1 instead.
  for (uint32_t Number : {0u, 1u, 0xFFFEu, 0xFFFFu}) {
    std::vector<uint8_t> r(1024, 0);
    Store16(r.data() + 4, 0x30);
    Store16(r.data() + 6, 3);
    Store16(r.data() + 0x30, Number);
    // This is the last word of the first 512 bytes. It must move to 32h, the first saved word
    // behind the number at 30h, while the number takes its place at 510 and at 1022.
    Store16(r.data() + 510, 0x1234);
    ApplyUpdateSequence(r.data(), 1024);
    const uint32_t Want = Number + 1 >= 0xFFFF ? 1 : Number + 1;
    EXPECT_EQ(NtLoad16(r.data() + 0x30), Want) << Number;
    EXPECT_EQ(NtLoad16(r.data() + 510), Want);
    EXPECT_EQ(NtLoad16(r.data() + 1022), Want);
    EXPECT_EQ(NtLoad16(r.data() + 0x32), 0x1234u);
  }
}

using NtfsWriteFiles = TNtfsWriteTest;

// The MFT's slack is used first; then the MFT grows, and its $BITMAP with it.
TEST_P(NtfsWriteFiles, NewFilesTakeTheSlackThenGrowTheMft) {
  TNtfsFile Root{};
  ASSERT_EQ(OpenNtfsFile(Root, *Fs, 5), 0);
  int32_t Data = -1, Bits = -1;
  ASSERT_NE(GetAttrDesc(*Fs->Mft, atData, nullptr, 0, Data), nullptr);
  ASSERT_NE(GetAttrDesc(*Fs->Mft, atBitmap, nullptr, 0, Bits), nullptr);
  const int64_t Allocated = Fs->Mft->Descs[Data].AllocatedSize, BitmapBytes = Fs->Mft->Descs[Bits].DataSize;
  // The loop ends once the MFT's allocation has grown; 200 files are the limit, so an MFT that
  // never grows fails the test instead of hanging it.
  bool Grew = false;
  for (int i = 0; i < 200 && !Grew; i++) {
    const uint32_t Count = Fs->MftRecordCount;
    // Worked out before the file is made, because making it uses up the slack being measured.
    const bool Slack = Fs->Mft->Descs[Data].DataSize + Fs->BytesPerMftRecord <= Fs->Mft->Descs[Data].AllocatedSize;
    TNtfsFile File{};
    const std::vector<uint16_t> Name = Units("new file " + std::to_string(i));
    ASSERT_EQ(CreateNtfsFile(Root, File, Name.data(), uint32_t(Name.size())), 0) << i;
    // With slack left, the new record is appended, so its number is the old record count. Without
    // it, a free record lower down may be taken, and no number can be foretold.
    if (Slack) {
      EXPECT_EQ(File.RecordNumber, int32_t(Count)) << i;
    }
    ASSERT_EQ(FlushNtfsFileRecords(File), 0);
    FreeNtfsFile(File);
    Grew = Fs->Mft->Descs[Data].AllocatedSize > Allocated;
  }
  ASSERT_TRUE(Grew);
  // The bitmap has to cover every record, keep a size that is a multiple of 8 bytes and never
  // shrink. 65 records, for example, need 16 bytes.
  EXPECT_GE(Fs->Mft->Descs[Bits].DataSize * 8, int64_t{Fs->MftRecordCount});
  EXPECT_EQ(Fs->Mft->Descs[Bits].DataSize % 8, 0);
  EXPECT_GE(Fs->Mft->Descs[Bits].DataSize, BitmapBytes);
  FreeNtfsFile(Root);
  ExpectSound();
  EXPECT_NE(Tool("ntfsls IMG").find("new file 0"), std::string::npos);
}

// A new file's $STANDARD_INFORMATION and $FILE_NAME as the write tools make them.
TEST_P(NtfsWriteFiles, NewFileAttributes) {
  TNtfsFile Root{}, File{};
  ASSERT_EQ(OpenNtfsFile(Root, *Fs, 5), 0);
  const std::vector<uint16_t> Name = Units("made.txt");
  ASSERT_EQ(CreateNtfsFile(Root, File, Name.data(), uint32_t(Name.size())), 0);
  ASSERT_EQ(FlushNtfsFileRecords(File), 0);
  uint8_t Info[48];
  TTransferBuffer Read{0, Info, sizeof Info};
  ASSERT_EQ(ReadAttrByName(File, atStandardInformation, nullptr, 0, 0, Read), 0);
  // DefaultFileTime written out byte by byte, lowest first, so that a change to the constant or to
  // the byte order is noticed.
  const uint8_t Time[8] = {0x00, 0x40, 0xE9, 0x4E, 0x66, 0x0E, 0xC6, 0x01};
  EXPECT_EQ(std::memcmp(Info, "Mavrena", 8), 0);
  for (int i = 1; i < 4; i++) EXPECT_EQ(std::memcmp(Info + 8 * i, Time, 8), 0) << i;
  EXPECT_EQ(NtLoad32(Info + 0x20), NtfsArchiveAttr);
  // A name equal but for letter case is refused, and no record is taken for it.
  const uint32_t Count = Fs->MftRecordCount;
  TNtfsFile Twin{};
  const std::vector<uint16_t> Upper = Units("MADE.TXT");
  // The refusal comes before any record is taken, and Twin is left zeroed, so there is nothing in
  // it to free.
  EXPECT_EQ(CreateNtfsFile(Root, Twin, Upper.data(), uint32_t(Upper.size())), fseExists);
  EXPECT_EQ(Fs->MftRecordCount, Count);
  const int32_t Record = File.RecordNumber;
  FreeNtfsFile(File);
  FreeNtfsFile(Root);
  ExpectSound();
  // The name was added with namespace 0, which ntfsinfo shows as POSIX.
  const std::string Shown = Tool("ntfsinfo -i " + std::to_string(Record) + " IMG");
  EXPECT_NE(Shown.find("POSIX"), std::string::npos) << Shown;
}

// A folder's root grows in place until it is full; then its names move into block 0, and the
// root keeps only its end entry.
TEST_P(NtfsWriteFiles, RootGrowsThenMovesIntoABlock) {
  TNtfsFile Root{}, Folder{};
  ASSERT_EQ(OpenNtfsFile(Root, *Fs, 5), 0);
  const std::vector<uint16_t> Name = Units("folder");
  ASSERT_EQ(CreateFolder(Root, Name.data(), uint32_t(Name.size()), Folder), 0);
  int32_t Index = -1, Files = 0;
  // The first block of the index brings the $INDEX_ALLOCATION attribute with it, so its appearance
  // marks the move. The bound of 100 stops the loop if it never comes.
  while (FindAttrDesc(Folder, atIndexAllocation, I30, 4, Index) == nullptr && Files < 100) {
    TNtfsFile File{};
    const std::vector<uint16_t> n = Units("name " + std::to_string(Files++));
    ASSERT_EQ(CreateNtfsFile(Folder, File, n.data(), uint32_t(n.size())), 0);
    ASSERT_EQ(FlushNtfsFileRecords(File), 0);
    FreeNtfsFile(File);
  }
  // More than one file means that the root held at least one name in place before it overflowed.
  ASSERT_GT(Files, 1);
  ASSERT_LT(Files, 100);
  uint8_t Value[64] = {};
  TTransferBuffer Read{0, Value, sizeof Value};
  ASSERT_EQ(ReadAttrByName(Folder, atBitmap, I30, 4, 0, Read), 0);
  // One step of 8 bytes, with only bit 0 set: block 0 is the single block in use.
  EXPECT_EQ(Read.Count, 8u);
  EXPECT_EQ(Value[0], 1);
  // Read.Count now holds the length of the previous read, so the buffer is set up again with its
  // full size.
  Read = {0, Value, sizeof Value};
  ASSERT_EQ(ReadAttrByName(Folder, atIndexRoot, I30, 4, 0, Read), 0);
  // 20h bytes of root and index header, then an end entry of 18h bytes: 10h for the entry itself
  // and 8 for the number of its child block.
  EXPECT_EQ(Read.Count, 0x38u);
  EXPECT_EQ(NtLoad16(Value + 0x20 + 0x0C), 3u);  // the end entry, with a subnode
  EXPECT_EQ(NtLoad64(Value + 0x30), 0);          // block 0
  for (int i = 0; i < Files; i++) {
    int32_t Error = 0;
    // Looked up in capitals although listed in small letters, so this also covers matching without
    // regard to case.
    const std::vector<uint16_t> n = Units("NAME " + std::to_string(i));
    EXPECT_GE(FindNtfsName(Folder, n.data(), uint32_t(n.size()), Error), 0) << i;
  }
  ExpectSound();
  // The block's bitmap lost: a rebuild makes it again and lists every name.
  int32_t Bits = -1;
  ASSERT_NE(GetAttrDesc(Folder, atBitmap, I30, 4, Bits), nullptr);
  // The flush drops an attribute in this state, as the search in the reopened folder confirms
  // below.
  Folder.Descs[Bits].State = 3;
  ASSERT_EQ(FlushNtfsFileRecords(Folder), 0);
  TNtfsFile Damaged{};
  ASSERT_EQ(OpenNtfsFile(Damaged, *Fs, Folder.RecordNumber), 0);
  EXPECT_EQ(FindAttrDesc(Damaged, atBitmap, I30, 4, Bits), nullptr);
  // The names come back from the files' own $FILE_NAME attributes, so the rebuild does not need
  // the lost bitmap to find them.
  ASSERT_EQ(RebuildFolderIndex(Damaged), 0);
  for (int i = 0; i < Files; i++) {
    int32_t Error = 0;
    const std::vector<uint16_t> n = Units("name " + std::to_string(i));
    EXPECT_GE(FindNtfsName(Damaged, n.data(), uint32_t(n.size()), Error), 0) << i;
  }
  FreeNtfsFile(Damaged);
  FreeNtfsFile(Folder);
  FreeNtfsFile(Root);
  ExpectSound();
}

// A root that cannot move into a block for want of clusters stays as it was, on disk and in
// the folder.
TEST_P(NtfsWriteFiles, AFailedMoveIntoABlockKeepsTheRoot) {
  TNtfsFile Root{}, Folder{};
  ASSERT_EQ(OpenNtfsFile(Root, *Fs, 5), 0);
  const std::vector<uint16_t> Name = Units("full");
  ASSERT_EQ(CreateFolder(Root, Name.data(), uint32_t(Name.size()), Folder), 0);
  // Done after CreateFolder, so that the folder exists; from here on names fit only while the root
  // can grow inside its record.
  ASSERT_NO_FATAL_FAILURE(TakeEveryFreeCluster(*Fs));
  std::vector<uint8_t> Before;
  int32_t Added = 0, Error = 0;
  for (; Added < 100 && Error == 0; Added++) {
    const std::vector<uint16_t> n = Units("a rather long name to fill the root " + std::to_string(Added));
    int32_t Index = -1;
    TNtfsFile File{};
    ASSERT_NO_FATAL_FAILURE(MakeNewRecord(Fs, Disk, 60 + Added, File));
    uint8_t Value[0x42 + 2 * 64] = {};
    NtStore32(Value, 5);
    Value[0x40] = uint8_t(n.size());
    std::memcpy(Value + 0x42, n.data(), 2 * n.size());
    ASSERT_EQ(AddResidentAttr(File, atFileName, nullptr, 0, Value, uint32_t(0x42 + 2 * n.size()), Index), 0);
    // Taken anew before every attempt. After the loop it therefore holds the disk as it was just
    // before the attempt that failed.
    Before = Device.Sectors;
    Error = AddIndexEntry(Folder, File, Index, nullptr);
    FreeNtfsFile(File);
  }
  EXPECT_EQ(Error, fseNoSpace);
  // The whole device is compared, so a partly written block or a changed bitmap would show as well
  // as a changed root.
  EXPECT_TRUE(Device.Sectors == Before);
  int32_t Alloc = -1;
  EXPECT_EQ(FindAttrDesc(Folder, atIndexAllocation, I30, 4, Alloc), nullptr);
  // Added is also counted up for the failed attempt. If the name with number 5 fails, the loop
  // ends with Added = 6, and the 5 names 0 to 4 are listed.
  ExpectNamesListed(*Fs, Folder.RecordNumber, "a rather long name to fill the root ", Added - 1);
  FreeNtfsFile(Folder);
  FreeNtfsFile(Root);
  // At least two names must have gone in, or the root would hardly have been filled before the
  // failure.
  EXPECT_GT(Added, 2);
}

// A name its folder cannot take (no cluster left for the index's first block) is asked about:
// No, the default, gives the error; Yes keeps the name in the file's record only. The folder's
// index is as it was either way.
TEST_P(NtfsWriteFiles, ANameTheFolderCannotTakeIsAskedAbout) {
  TNtfsFile Root{}, Folder{};
  ASSERT_EQ(OpenNtfsFile(Root, *Fs, 5), 0);
  const std::vector<uint16_t> Name = Units("full");
  ASSERT_EQ(CreateFolder(Root, Name.data(), uint32_t(Name.size()), Folder), 0);
  ASSERT_NO_FATAL_FAILURE(TakeEveryFreeCluster(*Fs));
  int32_t Last = 0;
  // Both passes use the same folder. The second starts with a root that is almost full, though its
  // names are three letters shorter, so a few may still fit before the question comes.
  for (const TAnswer Answer : {anNo, anYes}) {
    SCOPED_TRACE(Answer == anYes ? "yes" : "no");
    Reports.Answers[qnAddFileName] = Answer;
    Reports.Questions.clear();
    for (int32_t Added = 0; Added < 100; Added++) {
      const std::vector<uint16_t> n = Units(std::string(Answer == anYes ? "kept " : "refused ") +
                                            "a rather long name to fill the root " + std::to_string(Added));
      TNtfsFile File{};
      ASSERT_NO_FATAL_FAILURE(MakeNewRecord(Fs, Disk, 60 + Added, File));
      // Taken for each name after its record is made, so that the comparison covers AddFileName
      // alone.
      const std::vector<uint8_t> Before = Device.Sectors;
      const int32_t Error = AddFileName(File, Folder, uint32_t(n.size()), 0, n.data(), nullptr);
      FreeNtfsFile(File);
      // As long as nothing was asked, the name must have been entered without error.
      if (Reports.Questions.empty()) {
        ASSERT_EQ(Error, 0);
        continue;
      }
      EXPECT_EQ(Reports.Questions, std::vector<TQuestion>{qnAddFileName});
      // Yes turns the failure into success, though the folder still does not list the name.
      EXPECT_EQ(Error, Answer == anYes ? 0 : fseNoSpace);
      EXPECT_TRUE(Device.Sectors == Before);
      // The refused name has number Last, so the names 0 to Last - 1 are the ones listed.
      if (Answer == anNo) Last = Added;
      break;
    }
    // Without this, a pass in which all 100 names fitted would end with nothing tested.
    ASSERT_FALSE(Reports.Questions.empty());
  }
  // The names listed before the first refused one are all still found.
  EXPECT_GT(Last, 0);
  ExpectNamesListed(*Fs, Folder.RecordNumber, "refused a rather long name to fill the root ", Last);
  FreeNtfsFile(Folder);
  FreeNtfsFile(Root);
}

// Deleting a file its folder no longer lists still frees its clusters and record; a rebuild
// lists a file the index lost.
TEST_P(NtfsWriteFiles, DeletionAndRebuildWithoutTheEntry) {
  TNtfsFile Root{};
  ASSERT_EQ(OpenNtfsFile(Root, *Fs, 5), 0);
  // Taken before either file exists, so any cluster newly set at the end belongs to what the test
  // left behind.
  const std::vector<bool> Before = ReferenceBitmap();
  TNtfsFile Lost{}, Gone{};
  const std::vector<uint16_t> LostName = Units("lost.bin"), GoneName = Units("gone.bin");
  std::vector<uint8_t> Bytes(30000, 0x5A);
  for (auto [File, Name] : {std::pair{&Lost, &LostName}, std::pair{&Gone, &GoneName}}) {
    ASSERT_EQ(CreateNtfsFile(Root, *File, Name->data(), uint32_t(Name->size())), 0);
    TTransferBuffer Write{1, Bytes.data(), uint32_t(Bytes.size())};
    int32_t Index = -1;
    ASSERT_NE(FindAttrDesc(*File, atData, nullptr, 0, Index), nullptr);
    ASSERT_EQ(WriteNtfsAttrValue(*File, Index, 0, Write), 0);
    ASSERT_EQ(FlushNtfsFileRecords(*File), 0);
    // A file reference has the record number in its low 48 bits and the sequence number in the top
    // 16: record 64 with sequence 1 is 0001000000000040h.
    const int64_t Reference = int64_t{File->RecordNumber} | int64_t{File->SequenceNumber} << 48;
    ASSERT_EQ(RemoveIndexName(Root, Name->data(), uint32_t(Name->size()), Reference), 0);
  }
  const uint16_t OldSequence = Gone.SequenceNumber;
  const int32_t GoneRecord = Gone.RecordNumber;
  // DeleteFile goes on after a failed step and gives the last error. Removing the name fails with
  // fseNoEntry, yet the record read next must be free.
  EXPECT_EQ(DeleteFile(Gone), fseNoEntry);
  FreeNtfsFile(Gone);
  std::vector<uint8_t> Record(Fs->BytesPerMftRecord);
  ASSERT_EQ(ReadMftRecord(*Fs, GoneRecord, Record.data()), 0);
  EXPECT_EQ(NtLoad16(Record.data() + 0x16) & 1, 0u);
  EXPECT_EQ(NtLoad16(Record.data() + 0x10), OldSequence + 1u);
  ASSERT_EQ(RebuildFolderIndex(Root), 0);
  int32_t Error = 0;
  // The rebuilt entry must carry the same reference as before, sequence number included. The
  // deleted file stays unlisted, as its record is no longer in use.
  EXPECT_EQ(FindNtfsName(Root, LostName.data(), uint32_t(LostName.size()), Error),
            int64_t{Lost.RecordNumber} | int64_t{Lost.SequenceNumber} << 48);
  EXPECT_LT(FindNtfsName(Root, GoneName.data(), uint32_t(GoneName.size()), Error), 0);
  FreeNtfsFile(Root);
  ExpectSound();
  EXPECT_EQ(Tool("ntfscat IMG /lost.bin"), std::string(Bytes.begin(), Bytes.end()));
  // Only the lost file's clusters are in use besides what was in use before.
  const std::vector<bool> After = ReferenceBitmap();
  int32_t Gained = 0;
  // Counts only clusters that became used; those freed meanwhile do not offset them.
  for (size_t c = 0; c < After.size(); c++) Gained += After[c] && !Before[c] ? 1 : 0;
  // With 512-byte clusters 30000 bytes take 59, and 8 more are allowed for growth of the index and
  // the MFT. If the deleted file still held its own 59, the sum would pass that limit.
  EXPECT_LE(Gained, int32_t((30000 + Fs->BytesPerCluster - 1) / Fs->BytesPerCluster) + 8);
  FreeNtfsFile(Lost);
}

// An entry left behind for a deleted file whose record now holds another file: removing the
// stale name removes that entry alone.
TEST_P(NtfsWriteFiles, RemovingAStaleEntrySparesTheRecordsNewFile) {
  TNtfsFile Root{};
  ASSERT_EQ(OpenNtfsFile(Root, *Fs, 5), 0);
  std::vector<uint8_t> Bytes(20000, 0x33);
  auto Make = [&](const std::string& Text, TNtfsFile& File) {
    const std::vector<uint16_t> Name = Units(Text);
    ASSERT_EQ(CreateNtfsFile(Root, File, Name.data(), uint32_t(Name.size())), 0);
    TTransferBuffer Write{1, Bytes.data(), uint32_t(Bytes.size())};
    int32_t Index = -1;
    ASSERT_NE(FindAttrDesc(File, atData, nullptr, 0, Index), nullptr);
    ASSERT_EQ(WriteNtfsAttrValue(File, Index, 0, Write), 0);
    ASSERT_EQ(FlushNtfsFileRecords(File), 0);
  };
  TNtfsFile Old{}, New{};
  Make("old.bin", Old);
  // The entry as the index holds it, kept for putting back.
  uint16_t* Upcase = LoadNtfsUpcase(*Fs);
  TIndexEntryList List;
  // The entry is cloned out of this list because FreeIndexEntryList releases the list's own
  // entries right after.
  ASSERT_EQ(ReadFolderEntries(Root, Upcase, List), 0);
  uint8_t* Kept = nullptr;
  for (int32_t i = 0; i < List.Count; i++)
    if ((NtLoad64(List.Entries[i]) & 0xFFFFFFFF) == uint32_t(Old.RecordNumber))
      Kept = static_cast<uint8_t*>(CloneBlock(List.Entries[i]));
  FreeIndexEntryList(List);
  ASSERT_NE(Kept, nullptr);
  ASSERT_EQ(DeleteFile(Old), 0);
  // Saved now, since the number is needed long after Old has been freed.
  const int32_t Reused = Old.RecordNumber;
  FreeNtfsFile(Old);
  FreeNtfsFile(Root);
  ASSERT_EQ(OpenNtfsFile(Root, *Fs, 5), 0);
  // The next file takes the freed record, while the old entry comes back.
  for (int i = 0; i < 200 && New.RecordNumber != Reused; i++) {
    // New files use the MFT's slack first, so several may be made before the search reaches the
    // freed record. Each earlier one is freed here because making the next clears New without
    // releasing anything.
    FreeNtfsFile(New);
    Make("new " + std::to_string(i), New);
  }
  // Unless the record is really taken again, the old entry would point at a free record and the
  // case would not be tested.
  ASSERT_EQ(New.RecordNumber, Reused);
  ASSERT_EQ(ReadFolderEntries(Root, Upcase, List), 0);
  // The list is read again, as the root has gained the new files since. The entry goes back with
  // its old sequence number, while the record's was advanced on deletion, and that difference
  // tells the two files apart.
  ASSERT_EQ(InsertSortedEntry(List, Kept, Upcase), 0);
  ASSERT_EQ(WriteFolderIndex(Root, List), 0);
  FreeIndexEntryList(List);
  FreeBlock(Upcase);
  const std::vector<bool> Before = ReferenceBitmap();
  EXPECT_EQ(NtfsRemove(*Fs, "/old.bin"), 0);
  // An unchanged cluster bitmap means that the new file's clusters were not freed along with the
  // stale name.
  EXPECT_EQ(ReferenceBitmap(), Before);
  Save();
  // Read by record number instead of by name, so this shows the content of the record itself.
  EXPECT_EQ(Tool("icat IMG " + std::to_string(Reused)), std::string(Bytes.begin(), Bytes.end()));
  EXPECT_EQ(Tool("ntfsls IMG").find("old.bin"), std::string::npos);
  FreeNtfsFile(New);
  FreeNtfsFile(Root);
  ExpectSound();
}

// A freed record's sequence number: advanced, FFFFh and 0 becoming 1.
TEST_P(NtfsWriteFiles, FreedRecordSequenceNumbers) {
  TNtfsFile Root{};
  ASSERT_EQ(OpenNtfsFile(Root, *Fs, 5), 0);
  // 5 advances to 6. FFFFh would wrap to 0 and is moved on to 1, and 0 becomes 1 by the plain
  // step.
  for (uint32_t Sequence : {5u, 0xFFFFu, 0u}) {
    TNtfsFile File{};
    const std::vector<uint16_t> Name = Units("seq " + std::to_string(Sequence));
    ASSERT_EQ(CreateNtfsFile(Root, File, Name.data(), uint32_t(Name.size())), 0);
    ASSERT_EQ(FlushNtfsFileRecords(File), 0);
    // Set in the buffer and written directly; File.SequenceNumber keeps the original value, which
    // the folder's entry also carries.
    Store16(File.RecordBuffer + 0x10, Sequence);
    ASSERT_EQ(WriteMftRecord(*Fs, File.RecordNumber, File.RecordBuffer), 0);
    ASSERT_EQ(FreeMftRecord(*Fs, File.RecordNumber), 0);
    std::vector<uint8_t> Record(Fs->BytesPerMftRecord);
    ASSERT_EQ(ReadMftRecord(*Fs, File.RecordNumber, Record.data()), 0);
    EXPECT_EQ(NtLoad16(Record.data() + 0x10), Sequence == 5 ? 6u : 1u) << Sequence;
    // Built from File.SequenceNumber, not from the number patched into the record, because the
    // entry was made before the patch. Left in place, the entry would name a freed record when the
    // volume is checked.
    const int64_t Reference = int64_t{File.RecordNumber} | int64_t{File.SequenceNumber} << 48;
    ASSERT_EQ(RemoveIndexName(Root, Name.data(), uint32_t(Name.size()), Reference), 0);
    FreeNtfsFile(File);
  }
  FreeNtfsFile(Root);
  ExpectSound();
}

// The sizes reach both sides of the growth unit in ExtendMft: eight records outweigh a 512-byte
// cluster, while a 65536-byte cluster outweighs eight records of 1024 bytes.
INSTANTIATE_TEST_SUITE_P(Clusters, NtfsWriteFiles, ::testing::Values(512u, 4096u, 65536u));

}  // namespace
