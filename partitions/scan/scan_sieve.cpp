/*
 * Remembers what a scan learned about sectors, so that later passes can skip them without reading.
 * Two bitmaps over the sieve's range hold the passed and the within sectors; a sector in neither
 * is unknown. NoteSectorKind fills them one sector at a time, while ReadSieveAhead fills them a
 * stretch at a time with a test function. The calls that read or fill the bitmaps first compare
 * the disk's write count and forget everything if it has changed.
 */
#include "partitions/scan/scan_sieve.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>

#include "disk/disk_device.h"
#include "disk/sector_io.h"

namespace {

constexpr uint64_t kWordBits = 64;

// Rounds up: 64 sectors need 1 word, 65 need 2.
uint64_t WordsFor(uint64_t Count) { return (Count + kWordBits - 1) / kWordBits; }

// A write may have put something into a sector the scan passed over.
void ForgetAfterWrites(TScanSieve& Sieve, const TDisk& Disk) {
  if (Sieve.WriteCount == Disk.WriteCount) return;
  const uint64_t Words = WordsFor(Sieve.Count);
  for (uint64_t i = 0; i < Words; i++) Sieve.Passed[i] = Sieve.Within[i] = 0;
  if (Sieve.Stretched != nullptr) {
    const uint64_t Stretches = WordsFor((Sieve.Count + Sieve.StretchSectors - 1) / Sieve.StretchSectors);
    for (uint64_t i = 0; i < Stretches; i++) Sieve.Stretched[i] = 0;
    // Reading ahead starts again from the beginning, since the stretches' results are gone too.
    Sieve.NextStretch = 0;
  }
  Sieve.WriteCount = Disk.WriteCount;
}

}  // namespace

// Returns null for a range that is empty or begins past the device, and when memory runs out. The
// caller ends the sieve with DisposeScanSieve.
TScanSieve* MakeScanSieve(const TDisk& Disk, uint64_t First, uint64_t Last) {
  const uint64_t Total = Disk.Geometry.TotalSectors;
  if (First >= Total || Last < First) return nullptr;
  if (Last >= Total) Last = Total - 1;
  auto* Sieve = new (std::nothrow) TScanSieve{};
  if (Sieve == nullptr) return nullptr;
  Sieve->First = First;
  // Sectors past the cap are outside the sieve and are reported as unknown.
  Sieve->Count = Last - First + 1 < kSieveMaxSectors ? Last - First + 1 : kSieveMaxSectors;
  Sieve->Passed = static_cast<uint64_t*>(std::calloc(size_t(WordsFor(Sieve->Count)), sizeof(uint64_t)));
  Sieve->Within = static_cast<uint64_t*>(std::calloc(size_t(WordsFor(Sieve->Count)), sizeof(uint64_t)));
  // One bitmap may exist without the other; the dispose frees both, and free accepts null.
  if (Sieve->Passed == nullptr || Sieve->Within == nullptr) {
    DisposeScanSieve(Sieve);
    return nullptr;
  }
  Sieve->WriteCount = Disk.WriteCount;
  return Sieve;
}

void DisposeScanSieve(TScanSieve* Sieve) {
  if (Sieve == nullptr) return;
  std::free(Sieve->Passed);
  std::free(Sieve->Within);
  std::free(Sieve->Stretched);
  std::free(Sieve->Stretch);
  delete Sieve;
}

void NoteSectorKind(TScanSieve& Sieve, const TDisk& Disk, uint64_t Sector, TSectorKind Kind) {
  ForgetAfterWrites(Sieve, Disk);
  // Wraps for a sector before the range, but the next line tests for that before At is used as an
  // index.
  const uint64_t At = Sector - Sieve.First;
  if (Sector < Sieve.First || At >= Sieve.Count || Kind == skUnknown) return;
  uint64_t* Bits = Kind == skPassed ? Sieve.Passed : Sieve.Within;
  Bits[At / kWordBits] |= uint64_t(1) << (At % kWordBits);
}

TSectorKind SieveSectorKind(TScanSieve& Sieve, const TDisk& Disk, uint64_t Sector) {
  ForgetAfterWrites(Sieve, Disk);
  const uint64_t At = Sector - Sieve.First;
  if (Sector < Sieve.First || At >= Sieve.Count) return skUnknown;
  const uint64_t Bit = uint64_t(1) << (At % kWordBits);
  // A sector noted both ways counts as passed.
  if ((Sieve.Passed[At / kWordBits] & Bit) != 0) return skPassed;
  if ((Sieve.Within[At / kWordBits] & Bit) != 0) return skWithin;
  return skUnknown;
}

// Returns the first sector from First on that is not known as passed, or the end of the known
// range if there is none before End. A First outside the sieve comes back unchanged, so nothing
// unknown is skipped.
uint64_t SkipPassedSectors(TScanSieve& Sieve, const TDisk& Disk, uint64_t First, uint64_t End) {
  ForgetAfterWrites(Sieve, Disk);
  const uint64_t Stop = Sieve.First + Sieve.Count < End ? Sieve.First + Sieve.Count : End;
  if (First < Sieve.First || First >= Stop) return First;
  uint64_t At = First - Sieve.First;
  const uint64_t Limit = Stop - Sieve.First;
  while (At < Limit) {
    // The rest of At's word at once: the first sector not passed over in it, if any.
    const uint64_t Unpassed = ~Sieve.Passed[At / kWordBits] >> (At % kWordBits);
    // With bits 70 to 75 set and At 70, the shift is 6 and 6 zeros follow, giving 76. The minimum
    // is needed because the word may reach past Limit.
    if (Unpassed != 0) return std::min(At + uint64_t(std::countr_zero(Unpassed)), Limit) + Sieve.First;
    // Goes to the next word boundary: from 70, 58 more bits lead to 128.
    At += kWordBits - At % kWordBits;
  }
  return Stop;
}

namespace {

// Makes the stretch buffer and its bits on first use; false when the sieve does not read ahead.
bool PrepareStretches(TScanSieve& Sieve, const TDisk& Disk, TSieveTest Test) {
  // The first test stays bound to the sieve, because the bitmaps hold its verdicts; another test
  // gets no reading ahead.
  if (Sieve.Test != nullptr) return Sieve.Test == Test;
  if (Disk.Device == nullptr || !Disk.Device->ReadsAheadFreely() || Test == nullptr) return false;
  const uint32_t Bytes = Disk.Geometry.BytesPerSector;
  // A sector larger than the stretch size still makes a stretch of one sector.
  const uint32_t Sectors = kSieveStretchBytes / Bytes ? kSieveStretchBytes / Bytes : 1;
  const uint64_t Stretches = (Sieve.Count + Sectors - 1) / Sectors;
  Sieve.Stretched = static_cast<uint64_t*>(std::calloc(size_t(WordsFor(Stretches)), sizeof(uint64_t)));
  Sieve.Stretch = static_cast<uint8_t*>(std::malloc(size_t(Sectors) * Bytes));
  if (Sieve.Stretched == nullptr || Sieve.Stretch == nullptr) {
    std::free(Sieve.Stretched);
    std::free(Sieve.Stretch);
    // Cleared so that a later call can try again and the dispose does not free them twice.
    Sieve.Stretched = nullptr;
    Sieve.Stretch = nullptr;
    return false;
  }
  Sieve.StretchSectors = Sectors;
  Sieve.Test = Test;
  return true;
}

}  // namespace

namespace {

// Reads stretch K (unless it was read) and notes the kinds of its sectors.
void ReadStretch(TScanSieve& Sieve, TDisk& Disk, uint64_t K) {
  if ((Sieve.Stretched[K / kWordBits] >> (K % kWordBits) & 1) != 0) return;
  // Marked before the read, so a stretch that fails is not tried again until a write clears the
  // marks.
  Sieve.Stretched[K / kWordBits] |= uint64_t(1) << (K % kWordBits);
  const uint32_t Bytes = Disk.Geometry.BytesPerSector;
  const uint64_t At = K * Sieve.StretchSectors;
  // The last stretch may be shorter: 100 sectors in stretches of 64 leave 36.
  const uint64_t N = Sieve.Count - At < Sieve.StretchSectors ? Sieve.Count - At : Sieve.StretchSectors;
  // A stretch that fails leaves its sectors to the scan's own reads, with their retries.
  if (ReadSectors(Disk, uint32_t(Sieve.First + At), 0, Sieve.Stretch, uint32_t(N * Bytes)) != deOk) return;
  for (uint64_t i = 0; i < N; i++) {
    const TSectorKind Kind = Sieve.Test(Sieve.Stretch + size_t(i) * Bytes, Bytes);
    if (Kind == skUnknown) continue;
    uint64_t* Bits = Kind == skPassed ? Sieve.Passed : Sieve.Within;
    Bits[(At + i) / kWordBits] |= uint64_t(1) << ((At + i) % kWordBits);
  }
}

}  // namespace

// Reads whole stretches for the block at First and moves the sequential run on by up to
// kSieveStretchesPerCall. Does nothing for a block that begins outside the sieve or a device that
// does not read ahead freely.
void ReadSieveAhead(TScanSieve& Sieve, TDisk& Disk, uint64_t First, uint64_t Count, TSieveTest Test) {
  ForgetAfterWrites(Sieve, Disk);
  if (Count == 0 || First < Sieve.First || First - Sieve.First >= Sieve.Count) return;
  if (!PrepareStretches(Sieve, Disk, Test)) return;
  const uint64_t From = (First - Sieve.First) / Sieve.StretchSectors;
  uint64_t To = (First - Sieve.First + Count - 1) / Sieve.StretchSectors;
  const uint64_t Last = (Sieve.Count - 1) / Sieve.StretchSectors;
  // A block may reach past the sieve's end; the marks exist only up to Last.
  if (To > Last) To = Last;
  // The next stretches in order first, so that the range is read as one run however the passes
  // jump; then the block's own, if the run has not reached them yet.
  const uint64_t Until = Sieve.NextStretch + kSieveStretchesPerCall;
  while (Sieve.NextStretch <= Last && Sieve.NextStretch < Until) ReadStretch(Sieve, Disk, Sieve.NextStretch++);
  for (uint64_t k = From; k <= To; k++) ReadStretch(Sieve, Disk, k);
}
