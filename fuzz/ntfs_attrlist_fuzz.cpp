// Fuzz target: attribute lists. The input is the value of an $ATTRIBUTE_LIST. Its entries are
// parsed as they come; then it becomes the list of file record 16 of a small volume (resident
// when it fits in the record, else in clusters read window by window), with extension records
// 17-23 holding names, data extents and a named stream, and the file is opened and read.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fs/ntfs/ntfs_file.h"
#include "fuzz/ntfs_fuzz_volume.h"
#include "platform/memblock.h"

namespace {

using namespace ntfsfuzz;

constexpr uint32_t kResidentMost = 700;
constexpr uint32_t kMaxList = 16 * kClusterSize;
constexpr int32_t kExtensions = 7;
constexpr uint32_t kExtentData = kDataCluster + 16;  // clusters of the data extents

// Extension record k (0-based) of base record 16.
std::vector<uint8_t> Extension(int32_t k) {
  TRecordBuilder r(1, kFirstRecord | int64_t{1} << 48);
  const char16_t Letter[2] = {char16_t(u'a' + k), 0};
  r.Resident(atFileName, u"", FileNameValue(Letter, 5, uint8_t(k % 4)));
  if (k < 3) {
    r.NonResident(atData, u"", EncodeRuns({{int32_t(kExtentData) + 2 * k, 2}}), 2 * k, 2 * k + 1, 6 * kClusterSize);
  } else if (k == 3) {
    r.Resident(atData, u"S", std::vector<uint8_t>(40, 'x'));
  } else if (k == 4) {
    r.Resident(atIndexRoot, u"$I30", IndexRootValue(-1));
  }
  return r.Build();
}

std::vector<uint8_t> BaseRecord(const uint8_t* List, uint32_t Size) {
  TRecordBuilder r(1);
  r.Resident(atStandardInformation, u"", std::vector<uint8_t>(0x48, 0));
  if (Size <= kResidentMost) {
    r.Resident(atAttributeList, u"", std::vector<uint8_t>(List, List + Size));
  } else {
    const int32_t Clusters = int32_t((Size + kClusterSize - 1) / kClusterSize);
    r.NonResident(atAttributeList, u"", EncodeRuns({{int32_t(kDataCluster), Clusters}}), 0, Clusters - 1, Size);
  }
  r.Resident(atFileName, u"", FileNameValue(u"base", 5, 1));
  return r.Build();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
  if (Size == 0 || Size > kMaxList) return 0;
  {
    TNtfsFile File;
    auto* Record = static_cast<uint8_t*>(AllocZeroBlock(int32_t(kRecordSize)));
    if (Record == nullptr) return 0;
    InitNtfsFile(File, nullptr, nullptr, kFirstRecord, -1, Record, kRecordSize, false);
    uint32_t Left = uint32_t(Size);
    ParseAttrListEntries(File, Bytes, Left);
    FreeNtfsFile(File);
  }
  TNtfsImage Image;
  Image.PutRecord(kFirstRecord, BaseRecord(Bytes, uint32_t(Size)));
  for (int32_t k = 0; k < kExtensions; k++) Image.PutRecord(kFirstRecord + 1 + k, Extension(k));
  if (Size > kResidentMost) Image.PutData(Bytes, Size);
  TOpenVolume Volume(Image.Bytes);
  ExerciseVolumeFile(Volume, kFirstRecord);
  return 0;
}
