// The track table a CD drive answers READ TOC with, as the ATAPI method checks and converts it
// before the partition engine walks it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "disk/methods/atapi_calls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TCdToc Toc = {};
  const size_t Taken = Size < sizeof Toc ? Size : sizeof Toc;
  std::memcpy(&Toc, Data, Taken);
  if (!DecodeToc(Toc, uint32_t(Taken))) return 0;
  // What the readers of the table touch: every descriptor from the first track to the lead-out.
  volatile uint32_t Sum = 0;
  const uint32_t Tracks = uint32_t(Toc.LastTrack - Toc.FirstTrack) + 1;
  for (uint32_t I = 0; I <= Tracks; ++I) Sum = Sum + Toc.Entries[I].Start + Toc.Entries[I].Track;
  return 0;
}
