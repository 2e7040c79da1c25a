/*
 * Walks the chunk headers, copying stored chunks and handing compressed ones to DecompressChunk,
 * which returns early with the bytes it managed. A chunk that comes out short does not stop the
 * loop: its gap is zeroed once another chunk follows, so a short last chunk is not padded.
 */
#include "fs/ntfs/ntfs_lznt1.h"

#include <cstring>

#include "fs/ntfs/ntfs_bytes.h"

namespace {

constexpr uint32_t ChunkBytes = 4096;

// One compressed chunk of Data..End into Out (room for Room bytes): the bytes produced.
uint32_t DecompressChunk(uint8_t* Out, uint32_t Room, const uint8_t* Data, const uint8_t* End) {
  uint32_t p = 0;
  while (Data < End && p < Room) {
    const uint8_t Flags = *Data++;
    for (int Bit = 0; Bit < 8 && Data < End && p < Room; Bit++) {
      if ((Flags & (1 << Bit)) == 0) {
        Out[p++] = *Data++;
        continue;
      }
      if (End - Data < 2 || p == 0) return p;
      const uint32_t Token = NtLoad16(Data);
      Data += 2;
      uint32_t LengthBits = 12;
      // One bit moves from length to offset for each halving until p - 1 is below 16. At p = 20,
      // 19 halves once to 9: 11 length bits, 5 offset bits, Back up to 32.
      for (uint32_t i = p - 1; i >= 0x10; i >>= 1) LengthBits--;
      const uint32_t Back = (Token >> LengthBits) + 1;
      const uint32_t Length = (Token & ((1u << LengthBits) - 1)) + 3;
      if (Back > p) return p;
      for (uint32_t i = 0; i < Length; i++) {
        if (p >= Room) return p;
        // Byte by byte, since Back may be less than Length: after "abc", Back 3 and Length 9 read
        // bytes this loop has just written.
        Out[p] = Out[p - Back];
        p++;
      }
    }
  }
  return p;
}

}  // namespace

uint32_t DecompressLznt1(uint8_t* Out, const uint8_t* In, uint32_t Wanted, const uint8_t* InEnd) {
  uint32_t Produced = 0;
  for (uint32_t Start = 0; Start < Wanted; Start += ChunkBytes) {
    if (InEnd - In < 2) break;
    const uint32_t Header = NtLoad16(In);
    const uint32_t Size = (Header & 0x0FFF) + 1;
    if ((Header & 0x0FFF) == 0) break;
    const uint8_t* Data = In + 2;
    const uint8_t* End = uint32_t(InEnd - Data) < Size ? InEnd : Data + Size;
    const uint32_t Room = Wanted - Start < ChunkBytes ? Wanted - Start : ChunkBytes;
    if (Produced < Start) std::memset(Out + Produced, 0, Start - Produced);
    uint32_t Got;
    if ((Header & 0x8000) == 0) {
      Got = uint32_t(End - Data) < Room ? uint32_t(End - Data) : Room;
      std::memcpy(Out + Start, Data, Got);
    } else {
      Got = DecompressChunk(Out + Start, Room, Data, End);
    }
    Produced = Start + Got;
    if (uint32_t(End - Data) < Size) break;  // the input gave out inside the chunk
    In = End;
  }
  return Produced;
}
