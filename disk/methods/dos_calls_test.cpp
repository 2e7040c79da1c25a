// The DOS method over the virtual PC's DOS drives: absolute reads and writes through int
// 25h/26h and 7305h, the drive parameters from the boot sector or the DPB, and the locks.
#include "disk/methods/dos_calls.h"

#include "disk/access_methods.h"
#include "disk/disk_testing.h"
#include "host/cpu/services.h"
#include "host/dos/dos_disks.h"
#include "host/stores/fault_store.h"
#include "host/stores/machine_disks.h"
#include "host/stores/stores_testing.h"

namespace {

using disktest::TDiskMachine;

// A FAT boot sector: 512-byte sectors, the given cluster size, one reserved sector, two FATs
// of FatSectors, 512 root entries (32 sectors), 32 sectors a track, 4 heads.
std::vector<uint8_t> BootSector(uint32_t Total, uint8_t PerCluster, uint16_t FatSectors, bool Fat32 = false) {
  // Offsets not set here stay 0. Multi-byte fields are little-endian, so the 512 bytes per sector
  // (0200h) are stored as 00 02.
  std::vector<uint8_t> S(512, 0);
  S[0] = 0xEB;
  S[1] = 0x3C;
  S[2] = 0x90;
  S[0x0B] = 0x00, S[0x0C] = 0x02;
  S[0x0D] = PerCluster;
  S[0x0E] = 1;
  S[0x10] = 2;
  // A FAT32 volume has no fixed root directory, so its entry count is 0. Otherwise 0200h = 512
  // entries of 32 bytes fill 32 sectors.
  S[0x11] = Fat32 ? 0 : 0x00, S[0x12] = Fat32 ? 0 : 0x02;
  // Only one of the two total fields is filled. 4000 (0FA0h) goes to 13h as A0 0F; 70000 does not
  // fit 16 bits, so 13h stays 0 and 20h gets 70 11 01 00.
  if (Total < 0x10000 && !Fat32) S[0x13] = uint8_t(Total), S[0x14] = uint8_t(Total >> 8);
  else
    for (int I = 0; I < 4; ++I) S[0x20 + I] = uint8_t(Total >> 8 * I);
  // FAT32 keeps its FAT size in the 32-bit field at 24h and leaves the 16-bit one at 16h zero.
  // FatSectors has 16 bits, so two bytes are enough.
  if (Fat32)
    for (int I = 0; I < 2; ++I) S[0x24 + I] = uint8_t(FatSectors >> 8 * I);
  else S[0x16] = uint8_t(FatSectors), S[0x17] = uint8_t(FatSectors >> 8);
  S[0x18] = 32;
  S[0x1A] = 4;
  S[0x1FE] = 0x55, S[0x1FF] = 0xAA;
  return S;
}

// Fixture with a writable machine whose only disk is an unpartitioned volume, so sector N of the
// DOS drive is sector N of the store. Tests call UseVolume first, because it sets kC and the DOS
// buffer that the calls under test work with.
class DosMethod : public TDiskMachine {
 protected:
  // Both Adjust and UseVolume read this, so a subclass has to change it before the base SetUp
  // runs.
  bool LongNames = true;
  void Adjust(host::TMachine& Machine) override {
    Machine.Storage.Writable = true;
    Machine.Dos.LongNames = LongNames;
  }
  // A machine whose first disk is Store, a volume, and its DOS drive (kC).
  host::TRecordingStore* UseVolume(const std::vector<uint8_t>& Boot, uint64_t Sectors, bool Zeroed = false) {
    auto Store = std::make_unique<host::TRecordingStore>(Sectors);
    std::copy(Boot.begin(), Boot.end(), Store->Bytes.begin());
    // Add takes over the store, so the plain pointer is taken before the move; tests compare
    // sectors through it without going through DOS.
    host::TRecordingStore* Raw = Store.get();
    host::MachineDisks().Add("disk", std::move(Store));
    host::InstallDosDisks(host::TDosDescription{.LongNames = LongNames}, true);
    // This has to follow InstallDosDisks, which needs the boot sector to recognise the volume.
    if (Zeroed) std::fill(Raw->Bytes.begin(), Raw->Bytes.begin() + 512, 0);
    SetupDosBuffer(kDefaultBuffer);
    EXPECT_EQ(host::DosDiskDrives().size(), 1u);
    // The calls take a zero-based drive number: 'C' - 'A' = 2. The check for an empty list is
    // needed because EXPECT_EQ does not stop the function.
    if (!host::DosDiskDrives().empty()) kC = uint8_t(host::DosDiskDrives()[0].Letter - 'A');
    return Raw;
  }
  uint8_t kC = 2;  // the volume's drive
};

// Only the low byte of the code counts: 0302h is taken as 02h and gives 19 + 2 = 21. 0Ch is the
// last code with an error of its own (31); 0Fh and FFh both end at 37.
TEST(DosCriticalErrors, BecomeDosErrors19To31) {
  const struct {
    uint16_t Code;
    TDiskError Want;
  } kCases[] = {{0x0000, DosDiskError(19)},
                {0x0302, DosDiskError(21)},
                {0x000C, DosDiskError(31)},
                {0x000F, DosDiskError(37)},
                {0x00FF, DosDiskError(37)}};
  for (const auto& c : kCases) EXPECT_EQ(CriticalDiskError(c.Code), c.Want) << c.Code;
  // 1000 x 4 + 100 = 4100, less 1. The next case gives 0 x 4 + 1 = 1, which is not above 1 and so
  // stays as it is.
  EXPECT_EQ(EstimatedTotal(1000, 4, 100), 4099u);
  EXPECT_EQ(EstimatedTotal(0, 4, 1), 1u);
}

TEST_F(DosMethod, ReadsAndWritesTheDrivesSectors) {
  host::TRecordingStore* Store = UseVolume(BootSector(4000, 4, 4), 4000);
  for (const bool Win9x : {false, true}) {
    std::vector<uint8_t> Buffer(3 * 512);
    const TDiskError Read = Win9x ? Win9xAbsoluteIo(xoRead, kC, 512, 100, 3, Buffer.data())
                                  : DosAbsoluteIo(xoRead, kC, 512, 100, 3, Buffer.data());
    ASSERT_EQ(Read, deOk);
    // The read starts at sector 100, so the second 512 bytes of the buffer must be sector 101.
    EXPECT_TRUE(std::equal(Buffer.begin() + 512, Buffer.begin() + 1024, Store->Sector(101).begin()));
    // Each pass writes different bytes to sector 7; with equal data the second pass could succeed
    // on what the first one left there.
    const std::vector<uint8_t> Data = disktest::RandomBytes(512, Win9x ? 4 : 5);
    std::vector<uint8_t> Copy = Data;
    const TDiskError Write = Win9x ? Win9xAbsoluteIo(xoWrite, kC, 512, 7, 1, Copy.data())
                                   : DosAbsoluteIo(xoWrite, kC, 512, 7, 1, Copy.data());
    ASSERT_EQ(Write, deOk);
    EXPECT_EQ(Store->Sector(7), Data);
    // Past the drive: sector not found.
    EXPECT_EQ(DosAbsoluteIo(xoRead, kC, 512, 4000, 1, Buffer.data()), DosDiskError(27));
  }
  // A drive that is none of these: unknown unit.
  uint8_t Sector[512];
  EXPECT_EQ(DosAbsoluteIo(xoRead, 20, 512, 0, 1, Sector), DosDiskError(20));
}

TEST_F(DosMethod, ParametersFromTheBootSectorOrEstimatedFromTheDpb) {
  // A 16-bit total of 0: the 32-bit total counts.
  UseVolume(BootSector(70000, 4, 70), 70000);
  TDosDriveParams P;
  ASSERT_TRUE(DosGetDriveParams(kC, P));
  EXPECT_EQ(P.TotalSectors, 70000u);
  EXPECT_EQ(P.Heads, 4);
  EXPECT_EQ(P.SectorsPerTrack, 32);
  EXPECT_EQ(P.BytesPerSector, 512);
  TDriveIdentity Id;
  ASSERT_TRUE(Win9xGetDriveParams(kC, Id));
  EXPECT_EQ(Id.Geometry.TotalSectors, 70000u);
  EXPECT_EQ(Id.Lba48, 0);

  // Sector 0 zeroed after DOS took the volume in: the estimate from the DPB. First data
  // sector 1 + 2 x 70 + 32 = 173, highest cluster (70000 - 173) / 4 + 1 = 17457.
  host::MachineDisks().Clear();
  // A second machine is started within the same test, since the drive parameters must now come
  // from a volume DOS took in anew. UseVolume expects exactly one DOS drive, so the first volume
  // is removed beforehand.
  TearDown();
  SetUp();
  UseVolume(BootSector(70000, 4, 70), 70000, true);
  ASSERT_TRUE(DosGetDriveParams(kC, P));
  // 17457 x 4 + 173 - 1 = 70000. The 17456 whole clusters end at sector 69997; the highest cluster
  // number is one more than their count, as numbering starts at 2, so the estimate lands 3 higher
  // and here meets the true total.
  EXPECT_EQ(P.TotalSectors, EstimatedTotal(17457, 4, 173));
  // With the boot sector gone its 4 heads and 32 sectors a track cannot be read, so the fixed 1
  // and 63 are expected.
  EXPECT_EQ(P.Heads, 1);
  EXPECT_EQ(P.SectorsPerTrack, 63);
}

TEST_F(DosMethod, Fat32IsServedByTheWindowsCallsOnly) {
  UseVolume(BootSector(200000, 8, 200, true), 200000);
  uint8_t Dpb[33];
  EXPECT_FALSE(DosGetDpb(kC, Dpb)) << "the 16-bit DPB cannot hold FAT32";
  TDosDriveParams P;
  EXPECT_FALSE(DosGetDriveParams(kC, P));
  TDriveIdentity Id;
  ASSERT_TRUE(Win9xGetDriveParams(kC, Id));
  EXPECT_EQ(Id.Geometry.TotalSectors, 200000u);
  TDeviceSpec Spec;
  ASSERT_TRUE(DescribeDevice(Spec, diDos, -1, kC, -1, Settings));
  // The description must settle on the method whose parameter call answered above, not on int
  // 25h/26h.
  EXPECT_EQ(Spec.Method, amWin9xFat32);
}

// The same fixture on a DOS without long names, which here also means without the Windows 95
// calls.
class PlainDosMethod : public DosMethod {
 protected:
  void SetUp() override {
    LongNames = false;
    DosMethod::SetUp();
  }
};

TEST_F(PlainDosMethod, HasNeitherTheFat32CallsNorLocks) {
  UseVolume(BootSector(4000, 4, 4), 4000);
  TDriveIdentity Id;
  EXPECT_FALSE(Win9xGetDriveParams(kC, Id));
  uint8_t Sector[512];
  // Any error will do here; the test does not fix which one a missing call gives.
  EXPECT_NE(Win9xAbsoluteIo(xoRead, kC, 512, 0, 1, Sector), deOk);
  EXPECT_FALSE(LockLogicalDrive(kC));
  TDeviceSpec Spec;
  ASSERT_TRUE(DescribeDevice(Spec, diDos, -1, kC, -1, Settings));
  EXPECT_EQ(Spec.Method, amDosAbs);
  EXPECT_EQ(Spec.DosParams.TotalSectors, 4000u);
}

TEST_F(DosMethod, LocksFallBackToLevelZero) {
  UseVolume(BootSector(4000, 4, 4), 4000);
  // -1 stands for no lock held. The level is checked after each call, so the lock and unlock
  // results are compared with the state DOS really keeps.
  EXPECT_EQ(host::DosDiskLockLevel(kC), -1);
  ASSERT_TRUE(LockLogicalDrive(kC));
  EXPECT_EQ(host::DosDiskLockLevel(kC), 0) << "level 4 refused, level 0 taken";
  EXPECT_TRUE(UnlockLogicalDrive(kC));
  EXPECT_EQ(host::DosDiskLockLevel(kC), -1);
  EXPECT_FALSE(UnlockLogicalDrive(kC)) << "nothing to unlock";
}

// Each kind of fault must arrive as 19 + its critical-error code (23 is 04h, 21 is 02h, 31 is 0Ch)
// or as the catch-all 37.
TEST_F(DosMethod, FailuresComeBackAsCriticalErrorsAndKeepTheCallersBytes) {
  const struct {
    host::TSectorOutcome Kind;
    TDiskError Want;
  } kCases[] = {{host::TSectorOutcome::Unreadable, DosDiskError(23)},
                {host::TSectorOutcome::NotReady, DosDiskError(21)},
                {host::TSectorOutcome::MediaChanged, DosDiskError(37)},
                {host::TSectorOutcome::DeviceFault, DosDiskError(31)}};
  for (const auto& c : kCases) {
    host::MachineDisks().Clear();
    host::TFaultPlan Plan;
    host::TFaultRule Rule;
    Rule.Op = host::TFaultOp::Read;
    // Only sector 12 fails, so the boot sector stays readable for InstallDosDisks, and the read of
    // sectors 10..13 below meets the fault in its middle.
    Rule.First = Rule.Last = 12;
    Rule.Kind = c.Kind;
    Rule.Data = host::TFaultData::Partial;
    Rule.PartialSectors = 100;
    Plan.Rules.push_back(Rule);
    auto Inner = std::make_unique<host::TRecordingStore>(4000);
    const std::vector<uint8_t> Boot = BootSector(4000, 4, 4);
    std::copy(Boot.begin(), Boot.end(), Inner->Bytes.begin());
    // Points at the store inside the fault store, so the expected bytes are fetched without
    // triggering the rule.
    host::TRecordingStore* Store = Inner.get();
    host::MachineDisks().Add("disk", std::make_unique<host::TFaultStore>(std::move(Inner), Plan));
    host::InstallDosDisks(host::TDosDescription{}, true);
    SetupDosBuffer(kDefaultBuffer);
    ASSERT_EQ(host::DosDiskDrives().size(), 1u);
    kC = uint8_t(host::DosDiskDrives()[0].Letter - 'A');
    for (const bool Win9x : {false, true}) {
      // The EEh fill marks bytes that no call has written.
      std::vector<uint8_t> Buffer(4 * 512, 0xEE);
      const TDiskError Error = Win9x ? Win9xAbsoluteIo(xoRead, kC, 512, 10, 4, Buffer.data())
                                     : DosAbsoluteIo(xoRead, kC, 512, 10, 4, Buffer.data());
      EXPECT_EQ(Error, c.Want) << host::SectorOutcomeName(c.Kind) << Win9x;
      // Sector 10 lies before the fault and must have arrived. Sectors 12 and 13, from byte 1024
      // on, must still hold the fill; sector 11 is left unchecked.
      EXPECT_TRUE(std::equal(Buffer.begin(), Buffer.begin() + 512, Store->Sector(10).begin()));
      EXPECT_TRUE(std::all_of(Buffer.begin() + 1024, Buffer.end(), [](uint8_t B) { return B == 0xEE; }));
    }
  }
}

TEST_F(DosMethod, WritesNeedAWritableMachine) {
  host::TRecordingStore* Store = UseVolume(BootSector(4000, 4, 4), 4000);
  // DOS is installed again over the same volume, this time with writing off. Both write paths must
  // then give 19, critical-error code 00h, and leave the sector as it was.
  host::InstallDosDisks(host::TDosDescription{}, false);
  const std::vector<uint8_t> Before = Store->Sector(5);
  std::vector<uint8_t> Data(512, 0x11);
  EXPECT_EQ(DosAbsoluteIo(xoWrite, kC, 512, 5, 1, Data.data()), DosDiskError(19));
  EXPECT_EQ(Win9xAbsoluteIo(xoWrite, kC, 512, 5, 1, Data.data()), DosDiskError(19));
  EXPECT_EQ(Store->Sector(5), Before);
}

TEST_F(DosMethod, AFailedRealModeCallIsItsOwnError) {
  UseVolume(BootSector(4000, 4, 4), 4000);
  // Setting up the volume may already have made such calls, so the fault is placed at the current
  // count + 1, the next call. Int 25h/26h goes through DPMI 0301h, a far procedure call, because
  // these interrupts leave the flags on the stack.
  host::AddDpmiFault({0x0301, host::DpmiCallCount(0x0301) + 1, true, 0});
  uint8_t Sector[512];
  EXPECT_EQ(DosAbsoluteIo(xoRead, kC, 512, 0, 1, Sector), deDpmiFailed);
  // Function 7305h is an ordinary interrupt, simulated through DPMI 0300h; its failure is reported
  // as the general error 37 instead of deDpmiFailed.
  host::AddDpmiFault({0x0300, host::DpmiCallCount(0x0300) + 1, true, 0});
  EXPECT_EQ(Win9xAbsoluteIo(xoRead, kC, 512, 0, 1, Sector), DosDiskError(37));
}

}  // namespace
