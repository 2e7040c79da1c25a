/*
 * Copies text and bytes between host buffers and the virtual PC's conventional memory. Each copy
 * first asks DosBytesInReach how much fits, since DosMemoryAt itself checks nothing.
 */
#include "host/dos/dos_call.h"

#include <cstring>

#include "host/cpu/memory.h"

namespace host {

size_t DosBytesInReach(uint32_t address, size_t size) {
  if (address >= kConventionalSize) return 0;
  // Subtracting from the end cannot wrap as address + size could: 16 bytes starting 4 below the
  // end give 4.
  const size_t room = kConventionalSize - address;
  return size < room ? size : room;
}

uint8_t* DosMemoryAt(uint32_t address) { return ConventionalMemory() + address; }

bool ReadDosText(uint32_t address, size_t max, std::string& text) {
  // The extra byte is for the NUL: with max 3, three characters pass, four fail and leave text
  // unchanged.
  const size_t reach = DosBytesInReach(address, max + 1);
  const uint8_t* p = DosMemoryAt(address);
  for (size_t i = 0; i < reach; ++i) {
    if (p[i] == 0) {
      text.assign(reinterpret_cast<const char*>(p), i);
      return true;
    }
  }
  return false;
}

bool WriteDosText(uint32_t address, const std::string& text) {
  if (DosBytesInReach(address, text.size() + 1) != text.size() + 1) return false;
  std::memcpy(DosMemoryAt(address), text.data(), text.size());
  DosMemoryAt(address)[text.size()] = 0;
  return true;
}

bool WriteDosBytes(uint32_t address, const void* data, size_t size) {
  // Zero bytes succeed at any address.
  if (DosBytesInReach(address, size) != size) return false;
  if (size != 0) std::memcpy(DosMemoryAt(address), data, size);
  return true;
}

bool ReadDosBytes(uint32_t address, void* data, size_t size) {
  if (DosBytesInReach(address, size) != size) return false;
  if (size != 0) std::memcpy(data, DosMemoryAt(address), size);
  return true;
}

}  // namespace host
