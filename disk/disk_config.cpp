/*
 * Keeps one bit per device number in a bitmap for each kind; setting and testing share one range
 * check, so outside values change nothing.
 */
#include "disk/disk_config.h"

namespace {

bool InSets(int32_t Kind, int32_t Number) { return Kind >= 0 && Kind < 3 && Number >= 0 && Number < 256; }

}  // namespace

void AddExcluded(TExcludeSets& Sets, int32_t Kind, int32_t Number) {
  // Number 80h is bit 0 of byte 16.
  if (InSets(Kind, Number)) Sets.Bits[Kind][Number >> 3] |= uint8_t(1u << (Number & 7));
}

bool IsExcluded(const TExcludeSets& Sets, int32_t Kind, int32_t Number) {
  return InSets(Kind, Number) && (Sets.Bits[Kind][Number >> 3] >> (Number & 7) & 1) != 0;
}
