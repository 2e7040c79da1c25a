// The ATAPI access method: PACKET with the MMC commands it needs.
#include "disk/methods/atapi_calls.h"

#include <cstring>

#include "disk/access_methods.h"
#include "disk/methods/ata_calls.h"
#include "disk/methods/ata_timer.h"
#include "platform/cpu.h"
#include "platform/input/keyboard.h"

namespace {

// Builds MMC command packets and sends them all through AtapiPacket, which runs the register
// handshake by polling, moves the data blocks and turns the drive's error into a TDiskError. The
// read, sense, track table and medium name calls differ in their packet and in how they decode the
// reply. Multi-byte packet and reply fields are big-endian, hence the swaps. The track table is
// checked before its entries are converted.
constexpr uint32_t kTocLimit = 804;
// With the 4-byte header, 100 descriptors of 8 bytes make the 804 bytes of kTocLimit.
constexpr uint32_t kMaxTocDescriptors = 100;  // 99 tracks and the lead-out
constexpr uint16_t kMaxBlockLimit = 0xFFFE;   // a DRQ block holds at most this, and 0 means none

struct TProfileName {
  uint16_t Profile;
  const char* Name;
};
constexpr TProfileName kProfiles[] = {
    {0x0000, "NO MEDIA"},
    {0x0008, "CD-ROM"},
    {0x0009, "CD-R"},
    {0x000A, "CD-RW"},
    {0x0010, "DVD-ROM"},
    {0x0011, "DVD-R Sequential"},
    {0x0012, "DVD-RAM"},
    {0x0013, "DVD-RW Restricted"},
    {0x0014, "DVD-RW Sequential"},
    {0x0015, "DVD-R Dual Layer Sequential"},
    {0x0016, "DVD-R Dual Layer Jump"},
    {0x0017, "DVD-RW Dual Layer"},
    {0x0018, "DVD-Download"},
    {0x001A, "DVD+RW"},
    {0x001B, "DVD+R"},
    {0x0040, "BD-ROM"},
    {0x0041, "BD-R Sequential"},
    {0x0042, "BD-R"},
    {0x0043, "BD-RE"},
    {0x0050, "HD DVD-ROM"},
    {0x0051, "HD DVD-R"},
    {0x0052, "HD DVD-RAM"},
    {0x0053, "HD DVD-RW"},
    {0x0058, "HD DVD-R Dual Layer"},
    {0x005A, "HD DVD-RW Dual Layer"},
};

uint16_t SwapBytes16(uint16_t V) { return uint16_t(V >> 8 | V << 8); }
uint32_t SwapBytes32(uint32_t V) { return (V >> 24) | (V >> 8 & 0xFF00) | (V << 8 & 0xFF0000) | (V << 24); }

void PutBe32(uint8_t* P, uint32_t V) {
  P[0] = uint8_t(V >> 24), P[1] = uint8_t(V >> 16), P[2] = uint8_t(V >> 8), P[3] = uint8_t(V);
}

// Words from the data register: into Buffer, or dropped when Buffer is nullptr.
void ReadWords(uint16_t Base, uint8_t* Buffer, uint32_t Words) {
  uint16_t Scrap[256];
  while (Words > 0) {
    // A real buffer is filled in one string read; dropped words go through Scrap in pieces of at
    // most 256.
    const uint32_t N = Buffer != nullptr ? Words : (Words < 256 ? Words : 256);
    if (Buffer != nullptr) {
      InPortString16(Base, reinterpret_cast<uint16_t*>(Buffer), N);
      Buffer += 2 * N;
    } else {
      InPortString16(Base, Scrap, N);
    }
    Words -= N;
  }
}

}  // namespace

TDiskError AtapiSenseToError(uint8_t Key) {
  switch (Key) {
    case 0: return deOk;
    case 1: return deEccCorrected;
    case 2: return deDriveNotReady;
    case 3: return deBadCrc;
    case 4: return deControllerFailure;
    case 5: return deBadCommand;
    case 6: return deMediaChanged;
    case 7: return deDataProtection;
    case 8: return deBlankMedium;
    case 0x0B: return deAborted;
    case 0x0E: return deDataMismatch;
    default: return deUndefined;
  }
}

const char* MediaNameOfProfile(uint16_t Profile) {
  for (const TProfileName& P : kProfiles)
    if (P.Profile == Profile) return P.Name;
  return "Unknown Media";
}

// The steps are fixed: select the device, write the registers and the command, send the packet as
// six words, then take data blocks while DRQ is set. Any failed wait or error bit skips the rest,
// but the path still reaches the common end that restores the interrupts. Offered counts dropped
// bytes too, so it can exceed Limit and a caller must clamp it.
TDiskError AtapiPacket(int32_t Position, void* Buffer, uint32_t Limit, const uint8_t Packet[12], uint32_t& Offered) {
  Offered = 0;
  const uint16_t Base = AtaBasePort(Position);
  const bool State = SaveInterruptState();
  OutPort8(uint16_t(Base + kAtaControlOffset), kAtaInterruptsOff);
  TAtaStatus S = {};
  bool Ok = AtaSelectDevice(Base, kAtaCommandTicks, AtaDeviceByte(Position));
  if (Ok) {
    // The byte count a block may bring: the whole limit when it fits, never 0.
    const uint16_t BlockLimit = uint16_t((Limit < kMaxBlockLimit ? Limit : kMaxBlockLimit) & ~1u);
    OutPort8(uint16_t(Base + atrFeatures), 0);
    OutPort8(uint16_t(Base + atrCount), 0);
    OutPort8(uint16_t(Base + atrLbaLow), 0);
    // The limit is split over two registers: 65536 bytes become 0xFFFE, sent as 0xFE here and 0xFF
    // in the next.
    OutPort8(uint16_t(Base + atrLbaMid), uint8_t(BlockLimit));
    OutPort8(uint16_t(Base + atrLbaHigh), uint8_t(BlockLimit >> 8));
    OutPort8(uint16_t(Base + atrCommand), 0xA0);
    Ok = AtaWaitDataOrError(Base, kAtaPacketTicks, S);
  }
  if (Ok && (S.Status & atsError) == 0) {
    uint16_t Words[6];
    // The first packet byte goes into the low half of the word, so the bytes reach the device in
    // packet order.
    for (int I = 0; I < 6; ++I) Words[I] = uint16_t(Packet[2 * I] | Packet[2 * I + 1] << 8);
    OutPortString16(Base, Words, 6);
    AtaAltStatus(Base);
    Ok = AtaWaitDataOrError(Base, kAtaPacketDataTicks, S);
    uint8_t* Out = static_cast<uint8_t*>(Buffer);
    uint32_t Left = Limit;
    while (Ok && (S.Status & atsError) == 0 && (S.Status & atsDrq) != 0) {
      // The device puts the size of the present block into the same two registers that carried the
      // limit.
      const uint32_t N = InPort8(uint16_t(Base + atrLbaMid)) | uint32_t(InPort8(uint16_t(Base + atrLbaHigh))) << 8;
      Offered += N;
      // What does not fit is still read from the port and dropped: a 36-byte block with 28 bytes
      // left stores 14 words and discards 4.
      const uint32_t Take = N < Left ? N : Left;
      ReadWords(Base, Out, Take / 2);
      ReadWords(Base, nullptr, (N - Take) / 2);
      AtaAltStatus(Base);
      Ok = AtaWaitNotBusy(Base, kAtaPacketDataTicks, S);
      Out += Take;
      Left -= Take;
      // Tested after the wait, so S already holds the status that follows the last block.
      if (Left == 0) break;
    }
  }
  OutPort8(uint16_t(Base + kAtaControlOffset), 0);
  RestoreInterruptState(State);
  UserBreak = false;
  // The time-out is tested first, since S need not hold a final status after a failed wait.
  if (!Ok) return deTimeout;
  if ((S.Status & atsError) == 0) return deOk;
  // The sense key is the upper half of the error register: 0x60 gives 6, deMediaChanged. A
  // register of 0 is caught first, because key 0 would map to deOk.
  return S.Error == 0 ? TDiskError(deUndefined) : AtapiSenseToError(uint8_t(S.Error >> 4));
}

TDiskError AtapiRequestSense(int32_t Position) {
  uint8_t Packet[12] = {0x03, 0, 0, 0, 18};
  uint8_t Sense[19] = {};
  uint32_t Offered = 0;
  if (AtapiPacket(Position, Sense, 18, Packet, Offered) != deOk) return deSenseFailed;
  // In the sense data the key is the low four bits of byte 2. Failure to fetch it has its own
  // error, deSenseFailed, apart from what the key says.
  return AtapiSenseToError(Sense[2] & 0x0F);
}

TDiskError AtapiRead(uint8_t Operation, int32_t Position, bool Raw, uint32_t Sector, uint16_t Count, void* Buffer,
                     uint32_t Bytes) {
  // Also keeps the division by Count below from dividing by zero.
  if (Count == 0) return deInternal;
  if (Operation == xoWrite) return deBadCommand;
  uint8_t Packet[12] = {};
  PutBe32(Packet + 2, Sector);
  if (Raw) {
    Packet[0] = 0xBE;
    Packet[7] = uint8_t(Count >> 8);
    Packet[8] = uint8_t(Count);
    // The buffer size chooses the READ CD fields: 4704 bytes for 2 sectors are 2352 each and ask
    // for sync, headers and all data, while 2048 each ask for user data alone.
    Packet[9] = Bytes / Count >= 2352 ? 0xF8 : 0x10;
  } else {
    Packet[0] = 0x28;
    Packet[7] = uint8_t(Count >> 8);
    Packet[8] = uint8_t(Count);
  }
  uint32_t Offered = 0;
  TDiskError Error = AtapiPacket(Position, Buffer, Bytes, Packet, Offered);
  if (Error == deMediaChanged) {
    // Requesting the sense clears the pending media change; its result is not needed. The read is
    // repeated once, and a second media change goes back to the caller.
    AtapiRequestSense(Position);
    Error = AtapiPacket(Position, Buffer, Bytes, Packet, Offered);
  }
  return Error;
}

// Expects the reply in device byte order, so it must run once per reply. All checks come before
// the first change, and a refused table is left as it arrived.
bool DecodeToc(TCdToc& Toc, uint32_t Received) {
  const uint32_t Length = SwapBytes16(Toc.DataLength);
  if (Length < 2 || Received < 4) return false;
  // The length leaves out its own two bytes but counts the two track numbers: 34 gives (34 - 2) /
  // 8 = 4 descriptors, three tracks and the lead-out. The test for less than 2 above keeps this
  // from wrapping.
  const uint32_t Descriptors = (Length - 2) / 8;
  // The upper bound keeps the swap loop within the table, and the last test refuses descriptors
  // that did not arrive: 4 of them need 36 bytes.
  if (Descriptors < 2 || Descriptors > kMaxTocDescriptors || 4 + Descriptors * 8 > Received) return false;
  if (Toc.FirstTrack < 1 || Toc.FirstTrack > Toc.LastTrack || Toc.LastTrack > 99) return false;
  Toc.DataLength = uint16_t(Length);
  for (uint32_t I = 0; I < Descriptors; ++I) Toc.Entries[I].Start = SwapBytes32(Toc.Entries[I].Start);
  return true;
}

bool AtapiReadToc(int32_t Position, TCdToc& Toc) {
  // Entries the drive does not send stay zero.
  std::memset(&Toc, 0, sizeof Toc);
  uint8_t Packet[12] = {0x43, 0, 0, 0, 0, 0, 0, uint8_t(kTocLimit >> 8), uint8_t(kTocLimit)};
  uint32_t Offered = 0;
  if (AtapiPacket(Position, &Toc, kTocLimit, Packet, Offered) != deOk) return false;
  return DecodeToc(Toc, Offered < kTocLimit ? Offered : kTocLimit);
}

TDiskError AtapiMediaName(int32_t Position, char* Text) {
  uint8_t Packet[12] = {0x46, 0x01, 0x00, 0x1D, 0, 0, 0, 0x00, 0x1C};
  uint8_t Reply[28] = {};
  uint32_t Offered = 0;
  const TDiskError Error = AtapiPacket(Position, Reply, sizeof Reply, Packet, Offered);
  if (Error != deOk) return Error;
  // The current profile is big-endian in bytes 6 and 7 of the reply: 0x00, 0x10 is "DVD-ROM".
  const char* Name = MediaNameOfProfile(uint16_t(Reply[6] << 8 | Reply[7]));
  std::strncpy(Text, Name, 40);
  // strncpy adds no NUL when the name fills all 40 characters.
  Text[40] = 0;
  return deOk;
}
