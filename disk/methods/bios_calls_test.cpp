// The BIOS method: the int 13h calls it makes over the virtual PC's disks, and what it makes
// of the answers of a BIOS that says unusual things.
#include "disk/methods/bios_calls.h"

#include "disk/access_methods.h"
#include "disk/dos_buffer.h"
#include "disk/methods/method_devices.h"
#include "disk/sector_io.h"
#include "disk/disk_testing.h"
#include "host/bios/disk_services.h"
#include "host/cpu/services.h"
#include "host/stores/fault_store.h"
#include "host/stores/machine_disks.h"
#include "host/stores/stores_testing.h"

namespace {

using disktest::TDiskMachine;

// Runs the BIOS transfer and parameter functions against a simulated PC and checks the bytes that
// arrive, the error returned and the int 13h function numbers traced. A test first installs a disk
// through UseDisk or one of its wrappers, or replaces the int 13h service through AnswerWith, and
// then calls the method. The disk list, the DOS buffer, the trace and BiosStatus are shared state,
// so set-up has to come before the calls it affects. Several tests run the CHS and the extended
// path over the same disk and expect the same outcome from both.
class BiosMethod : public TDiskMachine {
 protected:
  void Adjust(host::TMachine& Machine) override { Machine.Storage.Writable = true; }

  // Hard disk 80h over Store; the DOS buffer is set up and the trace on.
  void UseDisk(std::unique_ptr<host::TStore> Store) {
    host::MachineDisks().Add("disk", std::move(Store));
    SetupDosBuffer(kDefaultBuffer);
    // A failed ASSERT leaves only this helper, not the test that called it; the trace then stays
    // off and the test goes on.
    ASSERT_GT(DiskDosBuffer.DataSize, 0u);
    // Tracing starts last, so the trace holds the calls of the test and none from the set-up.
    host::TraceBiosDisks(true);
  }
  host::TRecordingStore* UseRecording(uint64_t Sectors) {
    auto Store = std::make_unique<host::TRecordingStore>(Sectors);
    // The raw pointer is taken before ownership moves to the machine's disk list; it is good only
    // while the disk stays in that list, so not after MachineDisks().Clear().
    host::TRecordingStore* Raw = Store.get();
    UseDisk(std::move(Store));
    return Raw;
  }
  void UseFaults(uint64_t Sectors, host::TSectorOutcome Kind, host::TFaultOp Op) {
    host::TFaultPlan Plan;
    host::TFaultRule Rule;
    Rule.Op = Op;
    Rule.First = 0;
    // Last is inclusive: 2880 sectors give the rule 0..2879, the whole disk. Sectors must be at
    // least 1, or the subtraction wraps.
    Rule.Last = Sectors - 1;
    Rule.Kind = Kind;
    Plan.Rules.push_back(Rule);
    UseDisk(std::make_unique<host::TFaultStore>(std::make_unique<host::TRecordingStore>(Sectors), Plan));
  }
  // The functions of the calls traced so far.
  static std::vector<int> Functions() {
    std::vector<int> Out;
    // The result is in call order, so {2, 0, 2} reads as read, reset, read again.
    for (const host::TBiosDiskCall& C : host::BiosDiskTrace()) Out.push_back(C.Function);
    return Out;
  }
  // A BIOS of the test's own in place of the virtual PC's.
  static void AnswerWith(host::TRealModeService Service) { host::SetRealModeService(0x13, std::move(Service)); }
};

// The packed word has the low eight cylinder bits in its high byte, cylinder bits 8-9 in bits 6-7
// and the one-based sector in bits 0-5. Sector 16065 is 255 * 63, so cylinder 1, head 0, sector 1:
// 0101h. Sector 16450559 is the last of cylinder 1023 (3FFh), head 254, sector 63, which packs to
// FFFFh; the next one no longer fits.
TEST(BiosChs, AddressesStopAtCylinder1023) {
  const TBiosChsParams Chs{1024, 255, 63};
  const struct {
    uint32_t Sector;
    bool Ok;
    uint16_t Packed;
    uint8_t Head;
  } kCases[] = {{0, true, 0x0001, 0},      {62, true, 0x003F, 0},         {63, true, 0x0001, 1},
                {16065, true, 0x0101, 0},  {16450559, true, 0xFFFF, 254}, {16450560, false, 0, 0},
                {0xFFFFFFFFu, false, 0, 0}};
  for (const auto& c : kCases) {
    // The nonzero start value shows that a refused address really sets Packed to 0 rather than
    // leaving it alone.
    uint16_t Packed = 0x1234;
    uint8_t Head = 0;
    EXPECT_EQ(BiosChsAddress(Chs, c.Sector, Packed, Head), c.Ok) << c.Sector;
    EXPECT_EQ(Packed, c.Packed) << c.Sector;
    if (c.Ok) {
      EXPECT_EQ(Head, c.Head) << c.Sector;
    }
  }
  uint16_t Packed = 1;
  uint8_t Head = 0;
  EXPECT_FALSE(BiosChsAddress(TBiosChsParams{}, 0, Packed, Head)) << "no geometry, nothing to address";
}

TEST_F(BiosMethod, ParametersOfTheVirtualDisks) {
  // 131072 / (16 * 63) is 130 and a remainder of 32 sectors, so the CHS geometry covers 131040
  // sectors while the extended parameters report all 131072.
  UseRecording(131072);  // 64 MiB: 130/16/63
  TBiosChsParams Chs;
  ASSERT_TRUE(BiosGetDriveParams(0x80, Chs));
  EXPECT_EQ(Chs.Cylinders, 130);
  EXPECT_EQ(Chs.Heads, 16);
  EXPECT_EQ(Chs.SectorsPerTrack, 63);
  EXPECT_FALSE(BiosGetDriveParams(0x81, Chs));
  EXPECT_FALSE(BiosGetDriveParams(0x00, Chs));
  TDriveIdentity Id;
  ASSERT_TRUE(BiosGetExtDriveParams(0x80, Id));
  EXPECT_EQ(Id.Geometry.TotalSectors, 131072u);
  EXPECT_EQ(Id.Geometry.BytesPerSector, 512);
  // The trace is started afresh here, because the successful calls above were recorded too and the
  // check below wants an empty one.
  host::TraceBiosDisks(true);
  EXPECT_FALSE(BiosGetExtDriveParams(0x7F, Id));
  EXPECT_TRUE(host::BiosDiskTrace().empty()) << "a floppy number gets neither 41h nor 48h";
}

TEST_F(BiosMethod, AnswersOfUnusualBioses) {
  SetupDosBuffer(kDefaultBuffer);
  const struct {
    const char* Name;
    uint16_t Cx;
    uint8_t Dh;
    // CX FEFFh holds highest cylinder 3FEh (1022) and sector 63; cylinders and heads are numbered
    // from 0, so the counts are one more: 1023, and DH FEh gives 255. DH FFh would make 256 heads
    // and is held to 255. CX FEC0h has sector bits of 0: the call reports failure, yet the other
    // fields are still filled in.
    bool Present;
    TBiosChsParams Want;
  } kCases[] = {{"highest values", 0xFEFF, 0xFE, true, {1023, 255, 63}},
                {"DH FFh", 0xFEFF, 0xFF, true, {1023, 255, 63}},
                {"no sectors", 0xFEC0, 0x0F, false, {1023, 16, 0}}};
  for (const auto& c : kCases) {
    // The service captures c by reference, so it is good for this round only; the next AnswerWith
    // replaces it before another call is made.
    AnswerWith([&c](host::TRmRegs& R, uint8_t*) {
      R.SetCX(c.Cx);
      R.SetDH(c.Dh);
      R.SetCarry(false);
    });
    TBiosChsParams Chs;
    EXPECT_EQ(BiosGetDriveParams(0x80, Chs), c.Present) << c.Name;
    EXPECT_EQ(Chs.Cylinders, c.Want.Cylinders) << c.Name;
    EXPECT_EQ(Chs.Heads, c.Want.Heads) << c.Name;
    EXPECT_EQ(Chs.SectorsPerTrack, c.Want.SectorsPerTrack) << c.Name;
  }
  // A total of 0 in the extended parameters is C x H x S.
  AnswerWith([](host::TRmRegs& R, uint8_t* Memory) {
    // AH=41h is the extension check, which needs the AA55h signature in BX and a support bit in CX
    // before the parameters are asked for.
    if (R.AH() == 0x41) {
      R.SetBX(0xAA55);
      R.SetCX(1);
    } else {
      // DS:SI is the caller's result area. Cylinders, heads and sectors are three dwords from
      // offset 4; the total behind them is not written, so 1024 * 255 * 63 = 16450560 has to be
      // computed.
      uint8_t* Area = Memory + R.DS * 16 + R.SI();
      const uint32_t Geometry[3] = {1024, 255, 63};
      std::memcpy(Area + 4, Geometry, sizeof Geometry);
    }
    R.SetCarry(false);
  });
  TDriveIdentity Id;
  ASSERT_TRUE(BiosGetExtDriveParams(0x80, Id));
  EXPECT_EQ(Id.Geometry.TotalSectors, 16450560u);
  // Carry with a status of 0 would read as success.
  AnswerWith([](host::TRmRegs& R, uint8_t*) {
    R.SetAH(0);
    R.SetCarry(true);
  });
  uint8_t Sector[512];
  EXPECT_EQ(BiosExtTransfer(xoRead, 0x80, 0, 1, Sector, 512), deUndefined);
}

TEST_F(BiosMethod, ReadsAndWritesMoveTheAddressedSectors) {
  host::TRecordingStore* Store = UseRecording(131072);
  const TBiosChsParams Chs{130, 16, 63};
  std::vector<uint8_t> Buffer(4 * 512);
  // The starts are chosen for their borders: 0 is the first sector, a run from 62 crosses from
  // head 0 to head 1, and 1008 (16 * 63) opens cylinder 1.
  for (const uint32_t Sector : {0u, 62u, 1008u, 131036u}) {  // the last four CHS reaches
    ASSERT_EQ(BiosChsTransfer(xoRead, 0x80, Chs, Sector, 4, Buffer.data(), 2048), deOk) << Sector;
    for (uint32_t I = 0; I < 4; ++I)
      EXPECT_TRUE(
          std::equal(Buffer.begin() + I * 512, Buffer.begin() + I * 512 + 512, Store->Sector(Sector + I).begin()));
    ASSERT_EQ(BiosExtTransfer(xoRead, 0x80, Sector, 4, Buffer.data(), 2048), deOk) << Sector;
    EXPECT_TRUE(std::equal(Buffer.begin(), Buffer.begin() + 512, Store->Sector(Sector).begin()));
  }
  const std::vector<uint8_t> Data = disktest::RandomBytes(1024, 9);
  // The transfer takes one non-const pointer for both directions, hence the cast; a write only
  // needs the bytes as its source.
  ASSERT_EQ(BiosExtTransfer(xoWrite, 0x80, 500, 2, const_cast<uint8_t*>(Data.data()), 1024), deOk);
  EXPECT_TRUE(std::equal(Data.begin(), Data.begin() + 512, Store->Sector(500).begin()));
  ASSERT_EQ(BiosChsTransfer(xoWrite, 0x80, Chs, 70, 2, const_cast<uint8_t*>(Data.data()), 1024), deOk);
  EXPECT_TRUE(std::equal(Data.begin() + 512, Data.end(), Store->Sector(71).begin()));
  // Past cylinder 1023 of the geometry: refused with no call.
  const size_t Calls = host::BiosDiskTrace().size();
  // The geometry passed in decides the limit here, not the size of the disk: 16450560 would be
  // cylinder 1024.
  EXPECT_EQ(BiosChsTransfer(xoRead, 0x80, TBiosChsParams{1024, 255, 63}, 16450560, 1, Buffer.data(), 512),
            deInvalidSector);
  EXPECT_EQ(host::BiosDiskTrace().size(), Calls);
}

TEST_F(BiosMethod, ResetsAndTheOneRetryAfterAMediaChange) {
  const struct {
    const char* Name;
    host::TSectorOutcome Kind;
    uint8_t Operation;
    TDiskError Error;
    std::vector<int> Calls;
  } kCases[] = {
      {"media changed twice: one reset", host::TSectorOutcome::MediaChanged, xoRead, deMediaChanged, {2, 0, 2}},
      {"write protect: reset", host::TSectorOutcome::WriteProtected, xoWrite, deWriteProtected, {3, 0}},
      {"bad CRC: reset", host::TSectorOutcome::Unreadable, xoRead, deBadCrc, {2, 0}},
      {"time-out: reset", host::TSectorOutcome::TimeOut, xoRead, deTimeout, {2, 0}},
      {"aborted: no reset", host::TSectorOutcome::Aborted, xoRead, deBadCommand, {2}},
      {"corrected: no reset", host::TSectorOutcome::Corrected, xoRead, deEccCorrected, {2}},
      {"not ready: no reset", host::TSectorOutcome::NotReady, xoRead, deDriveNotReady, {2}},
  };
  for (const auto& c : kCases) {
    // The list is emptied so that the disk of this case becomes 80h again.
    host::MachineDisks().Clear();
    UseFaults(2880, c.Kind, c.Operation == xoRead ? host::TFaultOp::Read : host::TFaultOp::Write);
    uint8_t Sector[512] = {};
    EXPECT_EQ(BiosChsTransfer(c.Operation, 0x80, TBiosChsParams{2, 16, 63}, 5, 1, Sector, 512), c.Error) << c.Name;
    EXPECT_EQ(Functions(), c.Calls) << c.Name;
    // Tracing stops here and UseDisk turns it on again for the next case, so the calls of one case
    // don't count for another.
    host::TraceBiosDisks(false);
  }
}

TEST_F(BiosMethod, AFailedReadKeepsTheCallersBytesWhereNothingArrived) {
  host::TFaultPlan Plan;
  host::TFaultRule Rule;
  Rule.Op = host::TFaultOp::Read;
  Rule.First = Rule.Last = 12;
  Rule.Data = host::TFaultData::Partial;
  // The limit of 100 is far above the two good sectors, 10 and 11, that come before the failing
  // one in a read of 10 to 13.
  Rule.PartialSectors = 100;
  Plan.Rules.push_back(Rule);
  auto Inner = std::make_unique<host::TRecordingStore>(2880);
  host::TRecordingStore* Store = Inner.get();
  UseDisk(std::make_unique<host::TFaultStore>(std::move(Inner), Plan));
  for (const bool Extended : {false, true}) {
    std::vector<uint8_t> Buffer(4 * 512, 0xEE);
    const TDiskError Error = Extended
                                 ? BiosExtTransfer(xoRead, 0x80, 10, 4, Buffer.data(), 2048)
                                 : BiosChsTransfer(xoRead, 0x80, TBiosChsParams{2, 16, 63}, 10, 4, Buffer.data(), 2048);
    EXPECT_EQ(Error, deBadCrc);
    EXPECT_TRUE(std::equal(Buffer.begin(), Buffer.begin() + 512, Store->Sector(10).begin()));
    // Offset 1024 is where sector 12 begins, so this covers the failing sector and sector 13
    // behind it. The 0xEE fill survives only if the caller's bytes went through the DOS buffer
    // before the read.
    EXPECT_TRUE(std::all_of(Buffer.begin() + 1024, Buffer.end(), [](uint8_t B) { return B == 0xEE; }));
  }
}

// A read whose caller drops a failed buffer skips staging the caller's bytes, and nothing
// else: the same sectors arrive, and a buffer larger than the DOS buffer is still refused
// before any call rather than left unfilled.
TEST_F(BiosMethod, AReadWithoutKeptBytesMovesTheSameSectors) {
  host::TRecordingStore* Store = UseRecording(2880);
  const uint32_t Room = DiskDosBuffer.DataSize;
  // One sector more than the DOS buffer, so that the oversized request below still has a caller's
  // buffer large enough for it.
  std::vector<uint8_t> Buffer(Room + 512);
  for (const bool Extended : {false, true}) {
    for (const bool Keep : {true, false}) {
      const auto Read = [&](uint32_t Sector, uint16_t Count) {
        const uint32_t Bytes = Count * 512u;
        return Extended ? BiosExtTransfer(xoRead, 0x80, Sector, Count, Buffer.data(), Bytes, Keep)
                        : BiosChsTransfer(xoRead, 0x80, TBiosChsParams{2, 16, 63}, Sector, Count, Buffer.data(), Bytes,
                                          Keep);
      };
      // Refilled in each round, or the sectors left by the round before would pass the comparison
      // even if nothing arrived.
      std::fill(Buffer.begin(), Buffer.end(), 0xEE);
      ASSERT_EQ(Read(100, 8), deOk) << Extended << Keep;
      for (uint32_t I = 0; I < 8; ++I)
        EXPECT_TRUE(
            std::equal(Buffer.begin() + I * 512, Buffer.begin() + I * 512 + 512, Store->Sector(100 + I).begin()));
      const size_t Calls = host::BiosDiskTrace().size();
      EXPECT_EQ(Read(0, uint16_t(Room / 512 + 1)), deInternal) << Extended << Keep;
      EXPECT_EQ(host::BiosDiskTrace().size(), Calls);
    }
  }
}

// A run that fails is read again sector by sector into a cleared buffer: a sector that fails
// alone too reads as zeros, never as what an earlier read left in the DOS buffer.
TEST_F(BiosMethod, ASectorFailingInARunReadsAsZerosOnTheDisk) {
  host::TFaultPlan Plan;
  host::TFaultRule Rule;
  Rule.Op = host::TFaultOp::Read;
  Rule.First = Rule.Last = 21;
  Rule.Data = host::TFaultData::Keep;
  Plan.Rules.push_back(Rule);
  auto Inner = std::make_unique<host::TRecordingStore>(2880);
  host::TRecordingStore* Store = Inner.get();
  UseDisk(std::make_unique<host::TFaultStore>(std::move(Inner), Plan));
  for (const bool Extended : {false, true}) {
    // The device lives on the stack of this round, so the disk that uses it is freed before the
    // round ends.
    TBiosDevice Device(0x80, Extended, TBiosChsParams{2, 16, 63}, 512);
    TDisk* Disk = OpenDisk(disktest::FakeSpec(2880), Settings, Reports, &Device);
    ASSERT_NE(Disk, nullptr);
    std::vector<uint8_t> Out(16 * 512);
    ASSERT_EQ(ReadSectors(*Disk, 200, 0, Out.data(), uint32_t(Out.size())), deOk);  // the DOS buffer full of data
    // The run covers sectors 16 to 31 and the bad one is at index 5. The read as a whole reports
    // an error although the other fifteen sectors are delivered.
    EXPECT_NE(ReadSectors(*Disk, 16, 0, Out.data(), uint32_t(Out.size())), deOk) << Extended;
    for (uint32_t I = 0; I < 16; ++I) {
      const auto Sector = Out.begin() + I * 512;
      if (16 + I == 21) EXPECT_TRUE(std::all_of(Sector, Sector + 512, [](uint8_t B) { return B == 0; })) << Extended;
      else EXPECT_TRUE(std::equal(Sector, Sector + 512, Store->Sector(16 + I).begin())) << Extended << " " << I;
    }
    FreeDisk(Disk);
  }
}

TEST_F(BiosMethod, AFailedRealModeCallIsItsOwnError) {
  UseRecording(2880);
  // The fault begins with the next DPMI 0300h call, the one that simulates a real-mode interrupt,
  // and the three BIOS calls below all meet it.
  host::AddDpmiFault({0x0300, host::DpmiCallCount(0x0300) + 1, true, 0});
  uint8_t Sector[512];
  EXPECT_EQ(BiosExtTransfer(xoRead, 0x80, 0, 1, Sector, 512), deDpmiFailed);
  EXPECT_EQ(BiosChsTransfer(xoRead, 0x80, TBiosChsParams{2, 16, 63}, 0, 1, Sector, 512), deDpmiFailed);
  TBiosChsParams Chs;
  EXPECT_FALSE(BiosGetDriveParams(0x80, Chs));
  EXPECT_EQ(BiosStatus, deDpmiFailed);
}

}  // namespace
