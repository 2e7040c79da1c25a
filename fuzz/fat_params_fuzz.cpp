// Fuzz target: a FAT volume opened at its boot sector or the FAT32 copy of it from arbitrary
// bytes, through the checks of "Open FAT volume" under answers the input picks: the repairs,
// the root folder's test, the rating of the FAT copies, and the volume they allow.
//
// Built with libFuzzer (fuzz/run.sh), and as a replay program that runs saved inputs
// (fuzz/regressions/, the seeds) in the ordinary builds.
#include <cstdint>
#include <vector>

#include "app/dialogs/fat_params.h"
#include "app/open_fat_volume_at.h"
#include "disk/disk.h"
#include "fs/fat/fat_fs.h"
#include "fuzz/fuzz_disk.h"

namespace {

using fuzzdisk::kSectorSize;
constexpr int kPasses = 3;  // dialog passes before the user gives up

// Keeps the values the checks left; each problem box takes the next answer of the input's
// choice byte, two bits at a time (0 go on, 1 detection, else back to the dialog).
class TFuzzUi : public TFatParamsUi {
 public:
  explicit TFuzzUi(uint8_t Picked) : Choices(Picked) {}
  bool EditValues(TFatGeometry&) override { return ++Passes <= kPasses; }
  void Report(int, const TFormatArgs*) override {}
  int32_t AskProblem(int, bool, int, bool) override {
    const uint8_t Answer = Choices & 3;
    Choices = uint8_t(Choices >> 2 | Answer << 6);
    return Answer == 0 ? 0 : Answer == 1 ? 1 : -1;
  }
  void TestCopies(TDisk& Disk, uint32_t First, uint32_t PerFat, uint32_t Count, bool IsFat32, int32_t Highest,
                  int32_t& Option, int32_t& Check) override {
    // A FAT larger than the disk would only rate sectors that cannot be read.
    if (PerFat > Disk.Geometry.TotalSectors) return;
    std::vector<uint8_t> Buffer(Disk.Geometry.BytesPerSector);
    TFatCopyRating Ratings[2] = {};
    const int32_t Copies = Count >= 2 ? 2 : 1;
    RateFatCopies(Disk, First, PerFat, Copies, IsFat32, Highest, Buffer.data(), false, Ratings);
    const int32_t Choice = ProposeFatCopy(Ratings, Copies, Check);
    Option = Choice >= Copies ? fcNoFat : Choice;
  }

 private:
  uint8_t Choices;
  int Passes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
  if (Size < kSectorSize || Size > (64u << 20)) return 0;
  std::vector<uint8_t>& Image = fuzzdisk::DiskBytes();
  Image.assign(Bytes, Bytes + Size);
  TDisk* Disk = fuzzdisk::OpenMemoryDisk();
  if (Disk == nullptr) return 0;
  // Two bytes of the sector's tail pick the road: the boot sector or its copy at sector 6, and
  // the user's answers.
  const bool IsMain = (Image[0x1FC] & 1) == 0;
  TFuzzUi Ui(Image[0x1FD]);
  int64_t First = 0, Last = 0;
  TFatFs* Fs = OpenFatAtBootSector(*Disk, IsMain ? 0 : 6, IsMain, First, Last, Ui);
  if (Fs != nullptr) FreeFatFs(Fs);
  FreeDisk(Disk);
  return 0;
}
