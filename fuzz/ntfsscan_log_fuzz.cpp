// Fuzz target: an NTFS scan log (the input, as text lines) loaded over a small disk, the scan
// continued from it to its end and the state saved again. A log is outside input: nothing it
// says may make the scan hang or read outside its tables.
//
// Built with libFuzzer (fuzz/run.sh), and as a replay program that runs saved inputs
// (fuzz/regressions/, the seeds) in the ordinary builds.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "fuzz/fuzz_disk.h"
#include "partitions/scan/ntfs_scan_log.h"

namespace {

class TLinesReader : public TLogReader {
 public:
  TLinesReader(const uint8_t* Bytes, size_t Size) : Data(Bytes), End(Bytes + Size) {}
  bool ReadLine(char* Line) override {
    if (Data == End) return false;
    size_t n = 0;
    while (Data != End && *Data != '\n' && n < NtfsLogLineSize) Line[n++] = char(*Data++);
    if (Data != End && *Data == '\n') Data++;
    if (n > 0 && Line[n - 1] == '\r') n--;
    Line[n] = 0;
    return true;
  }

 private:
  const uint8_t* Data;
  const uint8_t* End;
};

class TNullWriter : public TLogWriter {
 public:
  bool WriteLine(const char* Text) override { return std::strlen(Text) < NtfsLogLineSize; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
  if (Size > (1u << 20)) return 0;
  // 2 MiB of zeros: room for the fragments and ranges a log may name.
  fuzzdisk::DiskBytes().assign(2u << 20, 0);
  TDisk* Disk = fuzzdisk::OpenMemoryDisk();
  if (Disk == nullptr) return 0;
  TNtfsScanState State{};
  TLinesReader Reader(Bytes, Size);
  if (LoadNtfsScanLog(State, *Disk, Reader)) {
    int32_t Steps = 0;
    while (NtfsScanStep(State))
      if (++Steps > 1 << 20) __builtin_trap();
    TNullWriter Writer;
    (void)WriteNtfsScanLog(State, Writer);
  }
  FreeNtfsScanState(State);
  FreeDisk(Disk);
  return 0;
}
