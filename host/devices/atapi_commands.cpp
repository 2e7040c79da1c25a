// The MMC commands of the virtual CD-ROM drive, over an ISO image or a CD device's store.
#include "host/devices/atapi_commands.h"

#include <algorithm>

#include "host/devices/cd_sector_code.h"

namespace host {
namespace {

constexpr uint32_t kCdSector = 2048;
constexpr uint32_t kRawSector = kRawCdSector;

// Sense keys and additional sense codes.
constexpr uint8_t skNotReady = 2, skMediumError = 3, skHardwareError = 4, skIllegalRequest = 5, skUnitAttention = 6;
constexpr uint8_t ascInvalidOpcode = 0x20, ascOutOfRange = 0x21, ascInvalidField = 0x24, ascMediumChanged = 0x28,
                  ascNoMedium = 0x3A, ascUnrecovered = 0x11, ascHardware = 0x44;

// The bytes of a packet and of its reply run from the highest to the lowest, whatever the host's
// own order: 00h 01h 00h 00h reads as 65536.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}
void PutBe16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 8), p[1] = uint8_t(v); }

// Keeps the key and the additional code in the state, where a later REQUEST SENSE finds them. The
// reply carries the key alone and no data; a key other than 0 is what marks it as failed.
TPacketReply Check(TAtapiState& state, uint8_t key, uint8_t asc) {
  state.SenseKey = key;
  state.Asc = asc;
  TPacketReply reply;
  reply.SenseKey = key;
  return reply;
}

// Store sectors in one CD sector: 4 for a store of 512 bytes, 1 for 2048. A size of 0, above 2048
// or not dividing 2048 gives 0, which DiscSectors turns into a disc without sectors. The test for
// 0 must come before the remainder.
uint32_t PerCdSector(const TStore& disc) {
  const uint32_t size = disc.SectorSize();
  return size != 0 && size <= kCdSector && kCdSector % size == 0 ? kCdSector / size : 0;
}

uint8_t Bcd(uint32_t v) { return uint8_t((v / 10) << 4 | v % 10); }

// A mode 1 sector as the disc holds it: sync, header (the address in minutes, seconds and
// frames, BCD), the user data, then its EDC and ECC bytes.
void PutRawSector(uint8_t* raw, uint32_t lba, const uint8_t* data) {
  std::fill(raw, raw + kRawSector, uint8_t(0));
  std::fill(raw + 1, raw + 11, uint8_t(0xFF));
  // Disc addresses run 150 frames (two seconds of 75) ahead of block numbers: block 16 gives f =
  // 166, so the header reads 00h, 02h, 16h.
  const uint32_t f = lba + 150;
  raw[12] = Bcd(f / 4500), raw[13] = Bcd(f / 75 % 60), raw[14] = Bcd(f % 75), raw[15] = 1;
  std::copy(data, data + kCdSector, raw + 16);
  PutCdSectorCode(raw);
}

TPacketReply CheckOf(TAtapiState& state, TSectorOutcome outcome) {
  switch (outcome) {
    case TSectorOutcome::NotFound: return Check(state, skIllegalRequest, ascOutOfRange);
    case TSectorOutcome::NotReady: return Check(state, skNotReady, ascNoMedium);
    case TSectorOutcome::MediaChanged: return Check(state, skUnitAttention, ascMediumChanged);
    case TSectorOutcome::DeviceFault: return Check(state, skHardwareError, ascHardware);
    case TSectorOutcome::Aborted: return Check(state, skIllegalRequest, ascInvalidField);
    default: return Check(state, skMediumError, ascUnrecovered);
  }
}

TPacketReply Read(TStore& disc, TAtapiState& state, uint32_t lba, uint32_t count, bool raw) {
  TPacketReply reply;
  // Summed in 64 bits, so a block number near FFFFFFFFh cannot wrap past the test. On a disc of
  // 100 sectors, block 98 with count 2 passes and block 99 with count 2 is refused before the
  // store is read.
  if (uint64_t(lba) + count > DiscSectors(&disc)) return Check(state, skIllegalRequest, ascOutOfRange);
  const uint32_t per = PerCdSector(disc);
  std::vector<uint8_t> data(size_t(count) * kCdSector);
  const TStoreResult result = disc.Read(uint64_t(lba) * per, count * per, data.data());
  uint32_t good = count;
  if (!result.Ok()) {
    const TSectorFailure& first = result.Failures.front();
    if (first.Outcome == TSectorOutcome::TimeOut) return reply.Busy = true, reply;
    // The failure's address counts store sectors, so it is divided back: with 4 to a CD sector, a
    // read from block 10 that fails at store sector 46 has 46 / 4 - 10 = 1 good sector.
    if (first.Outcome != TSectorOutcome::Corrected) good = uint32_t(first.Lba / per - lba);
  } else if (result.Transferred < count * per) {
    // Rounding down drops a CD sector that arrived in part: 10 store sectors at 4 each leave 2.
    good = result.Transferred / per;
  }
  if (good < count) {
    // The sectors before the bad one arrive; the command then ends with its check condition.
    TPacketReply failed = CheckOf(state, result.Ok() ? TSectorOutcome::NotFound : result.Failures.front().Outcome);
    data.resize(size_t(good) * kCdSector);
    if (!raw) failed.Data = std::move(data);
    return failed;
  }
  if (!raw) return reply.Data = std::move(data), reply;
  reply.Data.resize(size_t(count) * kRawSector);
  for (uint32_t i = 0; i < count; ++i) PutRawSector(&reply.Data[i * kRawSector], lba + i, &data[i * kCdSector]);
  return reply;
}

// READ TOC format 0: the disc's one data track and the lead-out, addresses as LBA.
std::vector<uint8_t> Toc(const TStore& disc) {
  std::vector<uint8_t> toc(4 + 2 * 8);
  // The length field does not count its own two bytes: 20 bytes in all are announced as 18.
  PutBe16(&toc[0], uint32_t(toc.size() - 2));
  toc[2] = 1, toc[3] = 1;
  toc[5] = 0x14, toc[6] = 1;  // ADR 1, data track
  PutBe32(&toc[8], 0);
  toc[13] = 0x14, toc[14] = 0xAA;
  PutBe32(&toc[16], DiscSectors(&disc));
  return toc;
}

// The current profile: a CD-ROM up to the size a CD holds, else a DVD-ROM.
uint16_t Profile(const TStore* disc) {
  if (disc == nullptr) return 0;
  return DiscSectors(disc) <= 405000 ? 0x0008 : 0x0010;
}

}  // namespace

uint32_t DiscSectors(const TStore* disc) {
  if (disc == nullptr || PerCdSector(*disc) == 0) return 0;
  return uint32_t(std::min<uint64_t>(disc->SectorCount() / PerCdSector(*disc), 0xFFFFFFFFu));
}

TPacketReply RunPacket(TStore* disc, TAtapiState& state, const uint8_t packet[12]) {
  const uint8_t opcode = packet[0];
  TPacketReply reply;
  // REQUEST SENSE and GET CONFIGURATION are answered ahead of the disc and generation tests, so
  // they work with an empty drive and leave a change of medium for the next command to report.
  if (opcode == 0x03) {
    reply.Data.assign(18, 0);
    reply.Data[0] = 0x70, reply.Data[2] = state.SenseKey, reply.Data[7] = 10, reply.Data[12] = state.Asc;
    reply.Data.resize(std::min<size_t>(reply.Data.size(), packet[4]));
    // The sense is handed over once; asked again without a new failure, the drive reports 0.
    state.SenseKey = state.Asc = 0;
    return reply;
  }
  if (opcode == 0x46) {
    reply.Data.assign(12, 0);
    PutBe32(&reply.Data[0], 8);
    PutBe16(&reply.Data[6], Profile(disc));
    PutBe16(&reply.Data[8], 0x001D);
    reply.Data.resize(std::min<size_t>(reply.Data.size(), Be16(packet + 7)));
    return reply;
  }
  if (disc == nullptr || DiscSectors(disc) == 0) return Check(state, skNotReady, ascNoMedium);
  // After a change of medium one command fails without being run. Taking over the new generation
  // first lets the same command through when it is repeated.
  if (disc->MediaGeneration() != state.Generation) {
    state.Generation = disc->MediaGeneration();
    return Check(state, skUnitAttention, ascMediumChanged);
  }
  switch (opcode) {
    case 0x00: return reply;
    case 0x25:
      reply.Data.assign(8, 0);
      // The address of the last block, not the count; the disc test above has ruled out 0, so this
      // cannot wrap.
      PutBe32(&reply.Data[0], DiscSectors(disc) - 1);
      PutBe32(&reply.Data[4], kCdSector);
      return reply;
    case 0x28:
    case 0xBE: {
      const bool cd = opcode == 0xBE;
      const uint32_t count = cd ? uint32_t(packet[6]) << 16 | Be16(packet + 7) : Be16(packet + 7);
      if (cd && packet[9] != 0x10 && packet[9] != 0xF8) return Check(state, skIllegalRequest, ascInvalidField);
      reply = Read(*disc, state, Be32(packet + 2), count, cd && packet[9] == 0xF8);
      // A change the read itself met is reported by it, once.
      state.Generation = disc->MediaGeneration();
      return reply;
    }
    case 0x43:
      // Toc builds format 0 with block addresses only, so another format or the request for
      // minutes, seconds and frames is refused.
      if ((packet[2] & 0x0F) != 0 || (packet[1] & 0x02) != 0) return Check(state, skIllegalRequest, ascInvalidField);
      reply.Data = Toc(*disc);
      reply.Data.resize(std::min<size_t>(reply.Data.size(), Be16(packet + 7)));
      return reply;
    default: return Check(state, skIllegalRequest, ascInvalidOpcode);
  }
}

}  // namespace host
