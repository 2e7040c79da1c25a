// The ATA channels' registers, the ATA disk commands and the PACKET protocol.
#include "host/devices/ata_controller.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "host/cpu/ports.h"
#include "host/devices/ata_identify.h"
#include "host/devices/atapi_commands.h"
#include "host/devices/cmos.h"
#include "host/stores/machine_disks.h"

namespace host {
namespace {

constexpr uint16_t kBases[4] = {0x1F0, 0x170, 0x1E8, 0x168};
constexpr uint16_t kControlOffset = 0x206;

// Status and error bits.
constexpr uint8_t stBusy = 0x80, stReady = 0x40, stFault = 0x20, stSeek = 0x10, stDrq = 0x08, stError = 0x01;
constexpr uint8_t erUnc = 0x40, erMc = 0x20, erIdnf = 0x10, erAbrt = 0x04, erNm = 0x02;
constexpr uint8_t ctlReset = 0x04;

// The time a register access takes on the bus, for a virtual clock's CMOS seconds.
constexpr uint64_t kAccessNs = 10000;

enum class TKind : uint8_t { None, Disk, Optical };
enum class TPhase : uint8_t { Idle, DataIn, DataOut, Packet };

struct TDrive {
  TKind Kind = TKind::None;
  TStore* Store = nullptr;  // the disc of an optical drive
  int Number = 0;
  uint8_t Status = 0;
  uint8_t Error = 0;
  TPhase Phase = TPhase::Idle;
  std::vector<uint8_t> Data;
  size_t Pos = 0, BlockEnd = 0;
  // A disk transfer: its first sector, blocks, blocks done and blocks that will go well, and
  // how the one after those fails.
  bool Writing = false;
  uint64_t Lba = 0;
  uint32_t SectorBytes = 0;  // the store's sector size, taken once a transfer
  uint32_t Blocks = 0, Done = 0, Good = 0;
  TSectorOutcome Failure = TSectorOutcome::Unreadable;
  // A packet's reply and its byte count limit.
  uint32_t Limit = 0;
  TAtapiState Atapi;
};

struct TChannel {
  uint16_t Base = 0;
  TDrive Drives[2];
  uint8_t Features = 0;
  uint8_t Count[2] = {};  // [0] the last written, [1] the one before (48-bit commands)
  uint8_t Lba[3][2] = {};
  uint8_t Device = 0;
  uint8_t Control = 0;
  bool Present() const { return Drives[0].Kind != TKind::None || Drives[1].Kind != TKind::None; }
  TDrive& Selected() { return Drives[Device >> 4 & 1]; }
};

TChannel Channels[4];
std::vector<int> Claims;  // the port ranges taken, given back at a new installation
bool Writable = false;
bool Tracing = false;
std::vector<TAtaPortWrite> Trace;
std::vector<std::vector<uint8_t>> Packets;

void Finish(TDrive& d, uint8_t status, uint8_t error = 0) {
  d.Status = status;
  d.Error = error;
  // The data buffer keeps its bytes for the next command (no phase reads it): a transfer of the
  // same size then need not clear it first.
  d.Phase = TPhase::Idle;
}

void Abort(TDrive& d) { Finish(d, stReady | stError, erAbrt); }

// The signature a device leaves in registers 2-5 after a reset or an aborted IDENTIFY.
void PutSignature(TChannel& c, const TDrive& d) {
  c.Count[0] = 1;
  c.Lba[0][0] = 1;
  c.Lba[1][0] = d.Kind == TKind::Optical ? 0x14 : 0;
  c.Lba[2][0] = d.Kind == TKind::Optical ? 0xEB : 0;
}

void ResetDrive(TChannel& c, TDrive& d) {
  Finish(d, d.Kind == TKind::Optical ? 0 : stReady | stSeek);
  PutSignature(c, d);
}

void FailWith(TDrive& d, TSectorOutcome outcome, bool writing) {
  switch (outcome) {
    case TSectorOutcome::TimeOut: return Finish(d, stBusy);
    case TSectorOutcome::NotFound: return Finish(d, stReady | stError, erIdnf);
    case TSectorOutcome::WriteProtected: return Finish(d, stReady | stError, writing ? erUnc : erAbrt);
    case TSectorOutcome::NotReady: return Finish(d, stReady | stError, erNm);
    case TSectorOutcome::MediaChanged: return Finish(d, stReady | stError, erMc);
    case TSectorOutcome::DeviceFault: return Finish(d, stReady | stFault | stError, 0);
    case TSectorOutcome::Aborted: return Abort(d);
    default: return Finish(d, stReady | stError, erUnc);
  }
}

// Offers the next data block of a transfer, or ends it: done, or failed at this block.
void NextBlock(TDrive& d) {
  if (d.Done == d.Blocks) return Finish(d, stReady | stSeek);
  if (d.Done >= d.Good) return FailWith(d, d.Failure, d.Writing);
  // A written block fills the whole buffer before it goes to the store, so the buffer is
  // sized once, when the transfer starts.
  d.Pos = d.Writing ? 0 : size_t(d.Done) * d.SectorBytes;
  d.BlockEnd = d.Pos + d.SectorBytes;
  d.Status = stReady | stSeek | stDrq;
}

// How many leading sectors of a store result went well, and how the next one fails.
uint32_t GoodSectors(const TStoreResult& r, uint64_t lba, uint32_t count, TSectorOutcome& failure) {
  failure = TSectorOutcome::NotFound;
  for (const TSectorFailure& f : r.Failures) {
    if (f.Outcome == TSectorOutcome::Corrected) continue;
    failure = f.Outcome;
    return uint32_t(f.Lba - lba);
  }
  return std::min(r.Transferred, count);
}

void StartTransfer(TChannel& c, TDrive& d, bool writing, bool wide) {
  uint64_t lba = c.Lba[0][0] | uint32_t(c.Lba[1][0]) << 8 | uint32_t(c.Lba[2][0]) << 16;
  uint32_t count = c.Count[0];
  if (wide) {
    lba |= uint64_t(c.Lba[0][1]) << 24 | uint64_t(c.Lba[1][1]) << 32 | uint64_t(c.Lba[2][1]) << 40;
    count |= uint32_t(c.Count[1]) << 8;
    if (count == 0) count = 65536;
  } else {
    lba |= uint64_t(c.Device & 0x0F) << 24;
    if (count == 0) count = 256;
  }
  d.Writing = writing;
  d.Lba = lba;
  d.Blocks = count;
  d.Done = 0;
  d.Good = count;
  d.SectorBytes = d.Store->SectorSize();
  if (lba + count > d.Store->SectorCount()) {
    d.Good = lba < d.Store->SectorCount() ? uint32_t(d.Store->SectorCount() - lba) : 0;
    d.Failure = TSectorOutcome::NotFound;
  }
  if (writing) {
    if (!Writable || d.Store->ReadOnly()) d.Good = 0, d.Failure = TSectorOutcome::WriteProtected;
    if (d.Data.size() < d.SectorBytes) d.Data.resize(d.SectorBytes);
    d.Phase = TPhase::DataOut;
  } else {
    // Every byte offered is first written by the store's read: blocks it did not deliver are
    // never offered. The buffer only grows, so that a run of commands allocates nothing.
    if (d.Data.size() < size_t(d.Good) * d.SectorBytes) d.Data.resize(size_t(d.Good) * d.SectorBytes);
    if (d.Good > 0) {
      TSectorOutcome failure;
      const uint32_t good = GoodSectors(d.Store->Read(lba, d.Good, d.Data.data()), lba, d.Good, failure);
      if (good < d.Good) d.Good = good, d.Failure = failure;
    }
    d.Phase = TPhase::DataIn;
  }
  NextBlock(d);
}

void StartPio(TDrive& d, const uint16_t words[256]) {
  d.Data.resize(512);
  for (int i = 0; i < 256; ++i) d.Data[2 * i] = uint8_t(words[i]), d.Data[2 * i + 1] = uint8_t(words[i] >> 8);
  d.Pos = 0;
  d.BlockEnd = 512;
  d.Blocks = 1;
  d.Done = 0;
  d.Good = 1;
  d.Writing = false;
  d.Phase = TPhase::DataIn;
  d.Status = stReady | stSeek | stDrq;
}

// Offers the next DRQ block of a packet's reply: its length goes to registers 4 and 5.
void NextPacketBlock(TChannel& c, TDrive& d) {
  const size_t left = d.Data.size() - d.Pos;
  if (left == 0) {
    c.Count[0] = 3;  // command done, to the host
    if (d.Atapi.SenseKey != 0 && d.Error != 0) return Finish(d, stReady | stError, d.Error);
    return Finish(d, stReady);
  }
  const size_t block = std::min<size_t>(left, d.Limit);
  d.BlockEnd = d.Pos + block;
  c.Lba[1][0] = uint8_t(block);
  c.Lba[2][0] = uint8_t(block >> 8);
  c.Count[0] = 2;  // data to the host
  d.Status = stReady | stDrq;
}

void RunPacketCommand(TChannel& c, TDrive& d) {
  uint8_t packet[12];
  std::memcpy(packet, d.Data.data(), 12);
  if (Tracing) Packets.emplace_back(packet, packet + 12);
  TPacketReply reply = RunPacket(d.Store, d.Atapi, packet);
  if (reply.Busy) return Finish(d, stBusy);
  d.Data = std::move(reply.Data);
  d.Pos = 0;
  d.Phase = TPhase::DataIn;
  // A check condition still hands over the data that came before it.
  d.Error = reply.SenseKey != 0 ? uint8_t(reply.SenseKey << 4) : 0;
  NextPacketBlock(c, d);
}

void RunCommand(TChannel& c, uint8_t command) {
  TDrive& d = c.Selected();
  if (d.Kind == TKind::None) return;
  if ((d.Status & stBusy) != 0) return;  // a busy device takes no command
  d.Error = 0;
  uint16_t words[256];
  if (d.Kind == TKind::Optical) {
    switch (command) {
      case 0xA1: BuildPacketIdentify(d.Number, words); return StartPio(d, words);
      case 0x08: return ResetDrive(c, d);
      case 0xA0: {
        const uint32_t limit = c.Lba[1][0] | uint32_t(c.Lba[2][0]) << 8;
        // A byte count limit of 0 is not one a drive can use.
        if (limit == 0 || (c.Features & 1) != 0) return Abort(d);
        d.Limit = limit & ~1u;
        d.Data.assign(12, 0);
        d.Pos = 0;
        d.BlockEnd = 12;
        d.Phase = TPhase::Packet;
        c.Count[0] = 1;  // a command packet, from the host
        d.Status = stReady | stDrq;
        return;
      }
      default:
        Abort(d);
        if (command == 0xEC) PutSignature(c, d);
        return;
    }
  }
  switch (command) {
    case 0xEC: BuildDiskIdentify(*d.Store, d.Number, words); return StartPio(d, words);
    case 0x20: return StartTransfer(c, d, false, false);
    case 0x30: return StartTransfer(c, d, true, false);
    case 0x24: return StartTransfer(c, d, false, true);
    case 0x34: return StartTransfer(c, d, true, true);
    default: return Abort(d);
  }
}

// A data block has been written in full: it goes to the store.
void WriteBlock(TDrive& d) {
  const TStoreResult r = d.Store->Write(d.Lba + d.Done, 1, d.Data.data());
  TSectorOutcome failure;
  if (GoodSectors(r, d.Lba + d.Done, 1, failure) == 0) {
    d.Good = d.Done;
    d.Failure = failure;
  } else {
    ++d.Done;
  }
  NextBlock(d);
}

// The host has taken the whole offered block: the next one is offered, or the command ends.
void EndReadBlock(TChannel& c, TDrive& d) {
  d.Pos = d.BlockEnd;
  if (d.Kind == TKind::Optical) return NextPacketBlock(c, d);
  ++d.Done;
  NextBlock(d);
}

// The host has given the whole block: a packet runs, a disk block goes to the store.
void EndWrittenBlock(TChannel& c, TDrive& d) {
  if (d.Phase == TPhase::Packet) return RunPacketCommand(c, d);
  WriteBlock(d);
}

// One word through the data register; reads of no data give FFFFh, writes outside a data
// phase are lost.
uint16_t ReadData(TChannel& c) {
  TDrive& d = c.Selected();
  if (d.Phase != TPhase::DataIn || (d.Status & stDrq) == 0 || d.Pos + 1 >= d.Data.size() + 1) return 0xFFFF;
  const uint16_t w = uint16_t(d.Data[d.Pos] | (d.Pos + 1 < d.Data.size() ? d.Data[d.Pos + 1] << 8 : 0));
  d.Pos += 2;
  if (d.Pos >= d.BlockEnd) EndReadBlock(c, d);
  return w;
}

void WriteData(TChannel& c, uint16_t w) {
  TDrive& d = c.Selected();
  if ((d.Phase != TPhase::DataOut && d.Phase != TPhase::Packet) || (d.Status & stDrq) == 0) return;
  d.Data[d.Pos] = uint8_t(w);
  d.Data[d.Pos + 1] = uint8_t(w >> 8);
  d.Pos += 2;
  if (d.Pos >= d.BlockEnd) EndWrittenBlock(c, d);
}

// The data register's words are little-endian, as the host's: runs copy byte for byte.
static_assert(std::endian::native == std::endian::little);

// A string read of Count words that is not one whole block: whole words inside the offered
// block are copied at once, from the drive's buffer straight into the host's, and a block taken
// in full moves the transfer on exactly as single reads do. What is left (an odd last byte, no
// data offered) goes word by word. Out of line, so that the usual case below stays short.
[[gnu::noinline]] void ReadDataRuns(TChannel& c, uint16_t* words, uint32_t count) {
  uint32_t i = 0;
  while (i < count) {
    TDrive& d = c.Selected();
    const bool offered = d.Phase == TPhase::DataIn && (d.Status & stDrq) != 0 && d.BlockEnd <= d.Data.size();
    const size_t run = offered ? std::min<size_t>(count - i, (d.BlockEnd - d.Pos) / 2) : 0;
    if (run == 0) {
      words[i++] = ReadData(c);
      continue;
    }
    std::memcpy(words + i, d.Data.data() + d.Pos, 2 * run);
    d.Pos += 2 * run;
    i += uint32_t(run);
    if (d.Pos == d.BlockEnd) EndReadBlock(c, d);
  }
}

void ReadDataWords(TChannel& c, uint16_t* words, uint32_t count) {
  TDrive& d = c.Selected();
  // What a PIO transfer does: one string read of exactly the offered block.
  if (count != 0 && d.Phase == TPhase::DataIn && (d.Status & stDrq) != 0 && d.BlockEnd <= d.Data.size() &&
      d.BlockEnd - d.Pos == 2 * size_t(count)) {
    std::memcpy(words, d.Data.data() + d.Pos, 2 * size_t(count));
    return EndReadBlock(c, d);
  }
  ReadDataRuns(c, words, count);
}

void WriteDataWords(TChannel& c, const uint16_t* words, uint32_t count) {
  uint32_t i = 0;
  while (i < count) {
    TDrive& d = c.Selected();
    const bool taken = (d.Phase == TPhase::DataOut || d.Phase == TPhase::Packet) && (d.Status & stDrq) != 0 &&
                       d.BlockEnd <= d.Data.size();
    const size_t run = taken ? std::min<size_t>(count - i, (d.BlockEnd - d.Pos) / 2) : 0;
    if (run == 0) {
      WriteData(c, words[i++]);
      continue;
    }
    std::memcpy(d.Data.data() + d.Pos, words + i, 2 * run);
    d.Pos += 2 * run;
    i += uint32_t(run);
    if (d.Pos == d.BlockEnd) EndWrittenBlock(c, d);
  }
}

uint8_t ReadRegister(TChannel& c, int reg) {
  if (!c.Present()) return 0xFF;
  TDrive& d = c.Selected();
  if (d.Kind == TKind::None) return reg == 6 ? c.Device : 0;
  switch (reg) {
    case 1: return d.Error;
    case 2: return c.Count[0];
    case 3:
    case 4:
    case 5: return c.Lba[reg - 3][0];
    case 6: return c.Device;
    default: return d.Status;
  }
}

void WriteRegister(TChannel& c, int reg, uint8_t value) {
  switch (reg) {
    case 1: c.Features = value; return;
    case 2: c.Count[1] = c.Count[0], c.Count[0] = value; return;
    case 3:
    case 4:
    case 5: c.Lba[reg - 3][1] = c.Lba[reg - 3][0], c.Lba[reg - 3][0] = value; return;
    case 6: c.Device = value; return;
    case 7: return RunCommand(c, value);
    default: return;
  }
}

void WriteControl(TChannel& c, uint8_t value) {
  const bool wasReset = (c.Control & ctlReset) != 0;
  c.Control = value;
  if ((value & ctlReset) != 0) {
    for (TDrive& d : c.Drives)
      if (d.Kind != TKind::None) Finish(d, stBusy);
  } else if (wasReset) {
    c.Device = 0;
    for (TDrive& d : c.Drives)
      if (d.Kind != TKind::None) ResetDrive(c, d);
  }
}

void Record(uint16_t port, uint8_t value) {
  if (Tracing) Trace.push_back({port, value});
}

TChannel& ChannelOf(void* context) { return *static_cast<TChannel*>(context); }

// The channel's registers. A transfer reads the status, the data register and the alternate
// status for every block: these are plain functions, called by the bus without an indirection.
uint8_t InRegister8(void* context, uint16_t port) {
  TChannel& c = ChannelOf(context);
  AddBusTime(kAccessNs);
  return port == c.Base ? uint8_t(ReadData(c)) : ReadRegister(c, port - c.Base);
}

void OutRegister8(void* context, uint16_t port, uint8_t value) {
  TChannel& c = ChannelOf(context);
  AddBusTime(kAccessNs);
  Record(port, value);
  if (port != c.Base) WriteRegister(c, port - c.Base, value);
}

uint16_t InRegister16(void* context, uint16_t port) {
  TChannel& c = ChannelOf(context);
  AddBusTime(kAccessNs);
  if (port == c.Base) return c.Present() ? ReadData(c) : 0xFFFF;
  return ReadRegister(c, port - c.Base);
}

void OutRegister16(void* context, uint16_t port, uint16_t value) {
  TChannel& c = ChannelOf(context);
  AddBusTime(kAccessNs);
  if (port == c.Base) return WriteData(c, value);
  Record(port, uint8_t(value));
  WriteRegister(c, port - c.Base, uint8_t(value));
}

void InRegisterWords(void* context, uint16_t port, uint16_t* words, uint32_t count) {
  TChannel& c = ChannelOf(context);
  AddBusTime(kAccessNs);
  if (port == c.Base && c.Present()) return ReadDataWords(c, words, count);
  for (uint32_t i = 0; i < count; ++i) words[i] = 0xFFFF;
}

void OutRegisterWords(void* context, uint16_t port, const uint16_t* words, uint32_t count) {
  TChannel& c = ChannelOf(context);
  AddBusTime(kAccessNs);
  if (port == c.Base) WriteDataWords(c, words, count);
}

uint8_t InAltStatus(void* context, uint16_t) {
  AddBusTime(kAccessNs);
  return ReadRegister(ChannelOf(context), 7);
}

void OutControl(void* context, uint16_t port, uint8_t value) {
  Record(port, value);
  WriteControl(ChannelOf(context), value);
}

void ClaimChannel(int index) {
  TChannel& c = Channels[index];
  c.Base = kBases[index];
  TPortHandlers registers;
  registers.Context = &c;
  registers.In8 = InRegister8;
  registers.Out8 = OutRegister8;
  registers.In16 = InRegister16;
  registers.Out16 = OutRegister16;
  registers.In16String = InRegisterWords;
  registers.Out16String = OutRegisterWords;
  Claims.push_back(AddPortHandlers(c.Base, uint16_t(c.Base + 7), registers));
  TPortHandlers control;
  control.Context = &c;
  control.In8 = InAltStatus;
  control.Out8 = OutControl;
  Claims.push_back(AddPortHandlers(uint16_t(c.Base + kControlOffset), uint16_t(c.Base + kControlOffset), control));
}

}  // namespace

uint16_t AtaBasePort(int position) { return kBases[(position / 2) & 3]; }

void InstallAtaChannels(bool writable) {
  for (const int id : Claims) RemovePortDevice(id);
  Claims.clear();
  Writable = writable;
  Trace.clear();
  Packets.clear();
  int position = 0;
  for (TChannel& c : Channels) c = TChannel{};
  auto place = [&](TKind kind, TStore* store) {
    if (position >= 8 || store == nullptr) return;
    TChannel& c = Channels[position / 2];
    TDrive& d = c.Drives[position % 2];
    d.Kind = kind;
    d.Store = store;
    d.Number = position;
    if (kind == TKind::Optical) d.Atapi.Generation = store->MediaGeneration();
    ResetDrive(c, d);
    ++position;
  };
  for (size_t i = 0; i < MachineDisks().Count(); ++i) place(TKind::Disk, MachineDisks().Disk(i));
  for (size_t i = 0; i < MachineCdRoms().Count(); ++i) place(TKind::Optical, MachineCdRoms().Disk(i));
  for (int i = 0; i < 4; ++i) ClaimChannel(i);
}

void TraceAtaPorts(bool on) {
  Tracing = on;
  Trace.clear();
  Packets.clear();
}

const std::vector<TAtaPortWrite>& AtaPortTrace() { return Trace; }
const std::vector<std::vector<uint8_t>>& AtapiPacketTrace() { return Packets; }

}  // namespace host
