// The ATA method over the virtual PC's ATA channels: what it sends on the ports, what it makes
// of the identify data, and how the drive's status and error registers become disk errors.
#include "disk/methods/ata_calls.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "disk/access_methods.h"
#include "disk/disk_testing.h"
#include "disk/methods/ata_timer.h"
#include "host/devices/ata_controller.h"
#include "platform/cpu.h"
#include "host/stores/fault_store.h"
#include "host/stores/file_store.h"
#include "host/stores/machine_disks.h"
#include "host/stores/stores_testing.h"
#include "host/stores/zero_store.h"

namespace {

using disktest::TDiskMachine;

class AtaMethod : public TDiskMachine {
 protected:
  void Adjust(host::TMachine& Machine) override { Machine.Clock.Virtual = true; }

  // The machine's disks are Stores, at positions 0, 1, ...; the port trace is on.
  void UseDisks(std::vector<std::unique_ptr<host::TStore>> Stores) {
    for (auto& S : Stores) host::MachineDisks().Add("disk", std::move(S));
    host::InstallAtaChannels(true);
    host::TraceAtaPorts(true);
  }
  void UseDisk(std::unique_ptr<host::TStore> Store) {
    std::vector<std::unique_ptr<host::TStore>> Stores;
    Stores.push_back(std::move(Store));
    UseDisks(std::move(Stores));
  }
  // The values written to Port, in order.
  static std::vector<int> WritesTo(uint16_t Port) {
    std::vector<int> Out;
    for (const host::TAtaPortWrite& W : host::AtaPortTrace())
      if (W.Port == Port) Out.push_back(W.Value);
    return Out;
  }
};

TEST_F(AtaMethod, IdentityFromTheDrivesWords) {
  const struct {
    uint64_t Sectors;
    uint32_t SectorSize;
    uint64_t Total;
    uint32_t Total28;
    uint16_t BytesPerSector;
  } kCases[] = {
      {131072, 512, 131072, 131072, 512},
      // Past 32 bits the low half shows all ones; the 28-bit total stops at its reach.
      {5000000000ull, 512, 0xFFFFFFFFull | (5000000000ull & 0xFFFFFFFF00000000ull), 0x0FFFFFFF, 512},
      {300000000, 512, 300000000, 0x0FFFFFFF, 512},
      // Logical sectors of 4096 bytes: word 106 = 5000h with 2048 words.
      {1000, 4096, 1000, 1000, 4096},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Sectors);
    host::MachineDisks().Clear();
    UseDisk(std::make_unique<host::TZeroStore>(c.Sectors, c.SectorSize));
    TDriveIdentity Id;
    ASSERT_TRUE(AtaIdentifyDevice(0, Id));
    EXPECT_EQ(Id.Atapi, 0);
    EXPECT_EQ(Id.Lba48, 1);
    EXPECT_EQ(Id.Geometry.TotalSectors, c.Total);
    EXPECT_EQ(Id.Total28, c.Total28);
    EXPECT_EQ(Id.Geometry.BytesPerSector, c.BytesPerSector);
    EXPECT_STREQ(Id.Model, "VIRTUAL ATA DISK");
    EXPECT_EQ(Id.Geometry.Heads, 16u);
  }
}

TEST_F(AtaMethod, PositionsTakeTheirChannelsPortsAndDeviceBytes) {
  EXPECT_EQ(AtaBasePort(0), 0x1F0);
  EXPECT_EQ(AtaBasePort(2), 0x170);
  EXPECT_EQ(AtaBasePort(4), 0x1E8);
  EXPECT_EQ(AtaBasePort(7), 0x168);
  UseDisk(std::make_unique<host::TZeroStore>(64));
  TDriveIdentity Id;
  EXPECT_FALSE(AtaIdentifyDevice(7, Id)) << "a floating channel";
  EXPECT_EQ(WritesTo(0x168 + 6), std::vector<int>{}) << "BSY of the floating bus never clears";
  EXPECT_EQ(WritesTo(0x36E), (std::vector<int>{0x02, 0x04, 0x00, 0x00})) << "interrupts off, reset, done";
  host::TraceAtaPorts(true);
  EXPECT_FALSE(AtaIdentifyDevice(1, Id)) << "no slave behind the master";
  EXPECT_EQ(WritesTo(0x1F6), std::vector<int>{0xF0});
  EXPECT_EQ(WritesTo(0x1F7), std::vector<int>{0xEC});
}

TEST_F(AtaMethod, TwentyEightBitAddressesGoToTheDeviceByteAndRegisters) {
  auto Store = std::make_unique<host::TZeroStore>(0x0ABCDEF2);
  UseDisk(std::move(Store));
  uint8_t Sector[512];
  ASSERT_EQ(AtaTransfer(xoRead, 0, 0x0ABCDEF1, nullptr, 1, Sector, 512), deOk);
  EXPECT_EQ(WritesTo(0x1F6), std::vector<int>{0xEA});
  EXPECT_EQ(WritesTo(0x1F3), std::vector<int>{0xF1});
  EXPECT_EQ(WritesTo(0x1F4), std::vector<int>{0xDE});
  EXPECT_EQ(WritesTo(0x1F5), std::vector<int>{0xBC});
  EXPECT_EQ(WritesTo(0x1F7), std::vector<int>{0x20});
  // Past the 28-bit reach: refused before anything is sent, never taken modulo 2^28.
  host::TraceAtaPorts(true);
  EXPECT_EQ(AtaTransfer(xoWrite, 0, 0x10000000, nullptr, 1, Sector, 512), deInvalidSector);
  EXPECT_TRUE(host::AtaPortTrace().empty());
}

TEST_F(AtaMethod, FortyEightBitAddressesFillThePreviousRegistersFirst) {
  auto Store = std::make_unique<host::TRecordingStore>(64);
  host::TRecordingStore* Raw = Store.get();
  UseDisk(std::move(Store));
  std::vector<uint8_t> Data(3 * 512);
  const uint32_t High = 0;
  ASSERT_EQ(AtaTransfer(xoRead, 0, 40, &High, 3, Data.data(), uint32_t(Data.size())), deOk);
  EXPECT_EQ(WritesTo(0x1F2), (std::vector<int>{0, 3}));
  EXPECT_EQ(WritesTo(0x1F3), (std::vector<int>{0, 40}));
  EXPECT_EQ(WritesTo(0x1F7), std::vector<int>{0x24});
  for (int I = 0; I < 3; ++I)
    EXPECT_TRUE(std::equal(Data.begin() + I * 512, Data.begin() + I * 512 + 512, Raw->Sector(40 + I).begin()));
  // A write of 2 sectors changes exactly those.
  std::vector<uint8_t> Out(2 * 512, 0x5A);
  ASSERT_EQ(AtaTransfer(xoWrite, 0, 10, &High, 2, Out.data(), uint32_t(Out.size())), deOk);
  EXPECT_EQ(Raw->Sector(10), std::vector<uint8_t>(512, 0x5A));
  EXPECT_EQ(Raw->Sector(11), std::vector<uint8_t>(512, 0x5A));
  EXPECT_NE(Raw->Sector(12), std::vector<uint8_t>(512, 0x5A));
}

// A 48-bit command reaches sectors past 2^32 (2 TiB) with the high part of the address, on a
// sparse 3 TB disk, and writes exactly the sector it names there.
TEST_F(AtaMethod, FortyEightBitAddressesReachPastTwoTebibytes) {
  char Path[] = "/tmp/ata-3tb-XXXXXX";
  const int Fd = mkstemp(Path);
  ASSERT_GE(Fd, 0);
  unlink(Path);
  const uint64_t Sectors = 3000000000000ull / 512;
  ASSERT_EQ(ftruncate(Fd, off_t(Sectors * 512)), 0);
  const uint64_t Far = (1ull << 32) + 5;
  std::vector<uint8_t> Want(512);
  for (size_t I = 0; I < Want.size(); ++I) Want[I] = uint8_t(I * 13 + 1);
  ASSERT_EQ(pwrite(Fd, Want.data(), 512, off_t(Far * 512)), 512);
  UseDisk(std::make_unique<host::TFileStore>(Fd, Sectors * 512, 512, false));
  const uint32_t High = 1;
  std::vector<uint8_t> Got(512);
  ASSERT_EQ(AtaTransfer(xoRead, 0, 5, &High, 1, Got.data(), 512), deOk);
  EXPECT_EQ(Got, Want);
  // The same low bits without the high part are another sector.
  ASSERT_EQ(AtaTransfer(xoRead, 0, 5, nullptr, 1, Got.data(), 512), deOk);
  EXPECT_EQ(Got, std::vector<uint8_t>(512, 0));
  std::vector<uint8_t> Out(512, 0xA5);
  ASSERT_EQ(AtaTransfer(xoWrite, 0, 6, &High, 1, Out.data(), 512), deOk);
  std::vector<uint8_t> Back(3 * 512);
  ASSERT_EQ(AtaTransfer(xoRead, 0, 5, &High, 3, Back.data(), uint32_t(Back.size())), deOk);
  EXPECT_TRUE(std::equal(Want.begin(), Want.end(), Back.begin()));
  EXPECT_TRUE(std::equal(Out.begin(), Out.end(), Back.begin() + 512));
  EXPECT_EQ(std::vector<uint8_t>(Back.begin() + 1024, Back.end()), std::vector<uint8_t>(512, 0));
}

// String transfers of any length through the data register move the same words as single
// accesses would: runs that end inside a block, cross into the next or end the transfer.
TEST_F(AtaMethod, StringTransfersOfAnyLengthCrossBlocksAsSingleWordsDo) {
  auto Store = std::make_unique<host::TRecordingStore>(64);
  host::TRecordingStore* Raw = Store.get();
  UseDisk(std::move(Store));
  auto Command = [](uint8_t Code, uint8_t Sector, uint8_t Count) {
    OutPort8(0x1F6, 0xE0);
    OutPort8(0x1F2, Count);
    OutPort8(0x1F3, Sector);
    OutPort8(0x1F4, 0);
    OutPort8(0x1F5, 0);
    OutPort8(0x1F7, Code);
  };
  std::vector<uint16_t> Words(3 * 256, 0xEEEE);
  Command(0x20, 40, 3);
  uint32_t At = 0;
  for (const uint32_t Run : {1u, 300u, 211u, 1u, 255u}) {
    InPortString16(0x1F0, Words.data() + At, Run);
    At += Run;
  }
  for (uint32_t I = 0; I < 3; ++I)
    EXPECT_EQ(0, std::memcmp(Words.data() + I * 256, Raw->Sector(40 + I).data(), 512)) << I;
  // The transfer is over: no data request, and the register gives no more data.
  EXPECT_EQ(InPort8(0x1F7) & 0x08, 0);
  EXPECT_EQ(InPort16(0x1F0), 0xFFFF);
  std::vector<uint16_t> Out(2 * 256);
  for (size_t I = 0; I < Out.size(); ++I) Out[I] = uint16_t(I * 7 + 1);
  Command(0x30, 10, 2);
  At = 0;
  for (const uint32_t Run : {255u, 2u, 255u}) {
    OutPortString16(0x1F0, Out.data() + At, Run);
    At += Run;
  }
  EXPECT_EQ(InPort8(0x1F7) & 0x09, 0);
  EXPECT_EQ(0, std::memcmp(Raw->Sector(10).data(), Out.data(), 512));
  EXPECT_EQ(0, std::memcmp(Raw->Sector(11).data(), Out.data() + 256, 512));
}

TEST_F(AtaMethod, FaultsBecomeTheErrorsOfTheRegisters) {
  const struct {
    host::TSectorOutcome Kind;
    host::TFaultOp Op;
    TDiskError Error;
  } kCases[] = {
      {host::TSectorOutcome::Unreadable, host::TFaultOp::Read, deBadCrc},
      {host::TSectorOutcome::NotFound, host::TFaultOp::Read, deSectorNotFound},
      {host::TSectorOutcome::WriteProtected, host::TFaultOp::Write, deWriteProtected},
      {host::TSectorOutcome::NotReady, host::TFaultOp::Read, deDriveNotReady},
      {host::TSectorOutcome::TimeOut, host::TFaultOp::Read, deTimeout},
      {host::TSectorOutcome::MediaChanged, host::TFaultOp::Read, deMediaChanged},
      {host::TSectorOutcome::DeviceFault, host::TFaultOp::Read, deControllerFailure},
      {host::TSectorOutcome::Aborted, host::TFaultOp::Read, deBadCommand},
      {host::TSectorOutcome::Corrected, host::TFaultOp::Read, deOk},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(int(c.Kind));
    host::MachineDisks().Clear();
    host::TFaultPlan Plan;
    Plan.Rules.push_back({c.Op, 5, 5, c.Kind});
    auto Inner = std::make_unique<host::TRecordingStore>(16);
    const std::vector<uint8_t> Sector3 = Inner->Sector(3);
    UseDisk(std::make_unique<host::TFaultStore>(std::move(Inner), Plan));
    std::vector<uint8_t> Data(8 * 512, 0xEE);
    const bool Write = c.Op == host::TFaultOp::Write;
    EXPECT_EQ(AtaTransfer(Write ? xoWrite : xoRead, 0, 0, nullptr, 8, Data.data(), uint32_t(Data.size())), c.Error);
    // The sectors before the bad one arrived.
    if (!Write && c.Kind != host::TSectorOutcome::MediaChanged) {
      EXPECT_TRUE(std::equal(Sector3.begin(), Sector3.end(), Data.begin() + 3 * 512));
    }
  }
}

TEST(AtaErrors, TheFirstBitThatAppliesNamesTheError) {
  const struct {
    uint8_t Operation, Status, Error;
    TDiskError Code;
  } kCases[] = {
      {xoRead, 0x50, 0x00, deOk},
      {xoRead, 0x51, 0x44, deBadCommand},  // ABRT before UNC
      {xoWrite, 0x51, 0x40, deWriteProtected},
      {xoRead, 0x51, 0x40, deBadCrc},
      {xoRead, 0x51, 0x50, deSectorNotFound},
      {xoRead, 0x51, 0x08, deMediaChanged},
      {xoRead, 0x71, 0x00, deControllerFailure},
      {xoRead, 0x70, 0x00, deControllerFailure},  // a device fault without ERR is no success
      {xoRead, 0x51, 0x02, deDriveNotReady},
      {xoRead, 0x51, 0x00, deUndefined},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(AtaErrorCode(c.Operation, {c.Status, c.Error}), c.Code) << int(c.Status) << " " << int(c.Error);
}

TEST(AtaTexts, BytesSwappedAndTrailingBlanksCut) {
  const struct {
    const char* Words;  // as the drive holds them: the second character first
    uint32_t Length;
    const char* Text;
    size_t End;
  } kCases[] = {
      {"BAC  D  ", 8, "AB CD", 5},
      {"ZX", 2, "XZ", 2},
      {"        ", 8, " ", 1},  // the first character stays, blank or not
  };
  for (const auto& c : kCases) {
    uint16_t Words[8] = {};
    std::memcpy(Words, c.Words, std::strlen(c.Words));
    char Text[16] = {};
    EXPECT_EQ(AtaTextCopy(Text, Words, c.Length), Text + c.End) << c.Words;
    EXPECT_STREQ(Text, c.Text) << c.Words;
  }
}

// The detect-CPU-speed setting reaches the wait clock through the disk settings: with it the
// calibration measures the time-stamp counter's rate, without it waits have none; a change
// calibrates again.
// On the real clock: the calibration needs BIOS ticks to pass while it runs.
class AtaMethodRealClock : public AtaMethod {
 protected:
  void Adjust(host::TMachine& Machine) override { Machine.Clock.Virtual = false; }
};

TEST_F(AtaMethodRealClock, TheCpuSpeedSettingCalibratesTheTimeStampBound) {
  UseDisk(std::make_unique<host::TZeroStore>(64));
  for (const bool Detect : {true, false, true}) {
    SCOPED_TRACE(Detect);
    TDiskSettings Timed;
    Timed.DetectCpuSpeed = Detect;
    TDeviceSpec Spec;
    ASSERT_TRUE(DescribeDevice(Spec, diAta, -1, 0, -1, Timed));
    EXPECT_NE(AtaTimer.PollCalibration, 0u);
    EXPECT_EQ(AtaTimer.TscPerTick != 0, Detect);
  }
  SetAtaTimeStampUse(false);
}

// A wait that began just before the CMOS clock passed the hour, or before the time-stamp
// counter's 28 bits wrapped, still ends: the reading is taken past the wrap, not before the
// start.
TEST_F(AtaMethod, WaitsEndAcrossTheHourAndTheTimeStampWrap) {
  uint32_t Now = 0;
  ASSERT_TRUE(ReadCmosSeconds(Now));
  const uint32_t Tsc = ReadTscHigh();
  const struct {
    const char* Name;
    uint32_t CmosStart, CmosDeadline, TscPerTick, TscStart, TscDeadline;
    bool Expired;
  } kCases[] = {
      {"within the hour", Now, Now + 5, 0, 0, 0, false},
      {"the hour wrapped", Now + 1, Now + 3, 0, 0, 0, true},
      {"within the counter", Now, Now + 5, 1000, Tsc, Tsc + 100000, false},
      {"the counter wrapped", Now, Now + 5, 1000, Tsc + 1, Tsc + 101, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    AtaTimer.Inner = 0;  // the next poll looks at the clocks
    AtaTimer.Outer = 1000;
    AtaTimer.CmosStart = c.CmosStart;
    AtaTimer.CmosDeadline = c.CmosDeadline;
    AtaTimer.TscPerTick = c.TscPerTick;
    AtaTimer.TscStart = c.TscStart;
    AtaTimer.TscDeadline = c.TscDeadline;
    EXPECT_EQ(AtaTimerExpired(), c.Expired);
  }
  AtaTimer = {};
}

TEST_F(AtaMethod, ALongWaitDoesNotWrapItsBudget) {
  AtaTimer.PollCalibration = 607;
  AtaTimerStart(kAtaPacketDataTicks);
  EXPECT_EQ(AtaTimer.Outer, 607u * 108u);
  AtaTimer.PollCalibration = 0;
}

}  // namespace
