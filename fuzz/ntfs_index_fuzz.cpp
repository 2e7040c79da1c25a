// Fuzz target: folder indexes. The input is the length of an $INDEX_ROOT value (2 bytes), that
// value, and the folder's $INDEX_ALLOCATION: index blocks of 4 KiB in their fixed-up form. Each
// block goes through the update-sequence and entry checks as it comes; then the root and the
// blocks, sealed with their own update sequence, become the index of folder record 16 of a
// small volume. Every block is read as the cursor reads it, and the index is walked and
// searched; subnode pointers may form any graph, cycles included.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_index.h"
#include "fs/ntfs/ntfs_record.h"
#include "fuzz/ntfs_fuzz_volume.h"

namespace {

using namespace ntfsfuzz;

constexpr uint32_t kMaxBlocks = 32;
constexpr uint32_t kMaxRoot = 700;  // what a record holds beside the other attributes

std::vector<uint8_t> FolderRecord(const std::vector<uint8_t>& Root, uint32_t Blocks) {
  std::vector<uint8_t> Bitmap(8, 0);
  for (uint32_t b = 0; b < Blocks; b++) Bitmap[b / 8] |= uint8_t(1 << (b % 8));
  return TRecordBuilder(3)
      .Resident(atStandardInformation, u"", std::vector<uint8_t>(0x48, 0))
      .Resident(atFileName, u"", FileNameValue(u"folder", 5, 3))
      .Resident(atIndexRoot, u"$I30", Root)
      .NonResident(atIndexAllocation, u"$I30", EncodeRuns({{int32_t(kDataCluster), int32_t(Blocks)}}), 0, Blocks - 1,
                   int64_t{Blocks} * kIndexRecordSize)
      .Resident(atBitmap, u"$I30", Bitmap)
      .Build();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
  if (Size < 2) return 0;
  const size_t RootLength = Bytes[0] | size_t{Bytes[1]} << 8;
  if (RootLength > kMaxRoot || Size - 2 < RootLength || Size - 2 - RootLength > kMaxBlocks * kIndexRecordSize) return 0;
  const std::vector<uint8_t> Root(Bytes + 2, Bytes + 2 + RootLength);
  Bytes += 2 + RootLength;
  Size -= 2 + RootLength;
  const uint32_t Blocks = uint32_t((Size + kIndexRecordSize - 1) / kIndexRecordSize);
  std::vector<uint8_t> Data(Bytes, Bytes + Size);
  Data.resize(size_t(Blocks) * kIndexRecordSize, 0);
  for (uint32_t b = 0; b < Blocks; b++) {
    std::vector<uint8_t> Block(Data.begin() + b * kIndexRecordSize, Data.begin() + (b + 1) * kIndexRecordSize);
    CheckIndexEntries(Block.data(), kIndexRecordSize, 0x18);
    CheckAndApplyFixups(0, Block.data(), NtfsIndxSignature, kIndexRecordSize);
    SealRecord(Data.data() + b * kIndexRecordSize, kIndexRecordSize);
  }
  TNtfsImage Image;
  Image.PutRecord(kFirstRecord, FolderRecord(Root, Blocks));
  Image.PutData(Data.data(), Data.size());
  TOpenVolume Volume(Image.Bytes);
  if (Volume.Fs == nullptr || Volume.Fs->Mft == nullptr) __builtin_trap();  // the volume is sound
  TNtfsFile Folder;
  if (OpenNtfsFile(Folder, *Volume.Fs, kFirstRecord) != 0) __builtin_trap();
  std::vector<uint8_t> Node(kRecordSize > kIndexRecordSize ? kRecordSize : kIndexRecordSize);
  ReadIndexRoot(Folder, Node.data());
  for (uint32_t b = 0; b < Blocks; b++) ReadIndxBlock(Folder, int32_t(b), 1, kIndexRecordSize, Node.data());
  WalkFolderIndex(Folder, 1 << 16);
  FreeNtfsFile(Folder);
  return 0;
}
