// The CD driver method over the virtual PC's CD-ROM extension driver, and over drivers of the
// test's own that answer what the virtual one never does.
#include "disk/methods/cdrom_calls.h"

#include <cstring>

#include "disk/access_methods.h"
#include "disk/disk_testing.h"
#include "disk/dos_buffer.h"
#include "host/cpu/memory.h"
#include "host/devices/cd_driver.h"
#include "host/dos/mux.h"
#include "host/stores/machine_disks.h"
#include "host/stores/stores_testing.h"
#include "host/stores/zero_store.h"

namespace {

using disktest::TDiskMachine;

constexpr uint8_t kDriveD = 3;
constexpr uint8_t kDriveE = 4;  // the first CD letter: D: is a DOS drive of the test machine

class CdDriverMethod : public TDiskMachine {
 protected:
  // A disc of Sectors sectors of 2048 bytes in the CD drive at E:.
  host::TRecordingStore* UseDisc(uint32_t Sectors) {
    auto Store = std::make_unique<host::TRecordingStore>(uint64_t(Sectors) * 4, true);
    host::TRecordingStore* Raw = Store.get();
    host::MachineCdRoms().Add("disc", std::move(Store));
    host::InstallCdDriver();
    SetupDosBuffer(kDefaultBuffer);
    return Raw;
  }
  void TearDown() override {
    host::MachineCdRoms().Clear();
    TDiskMachine::TearDown();
  }
};

TEST(CdAddresses, RedBookToLogicalBlocks) {
  EXPECT_EQ(MsfToLba(0x000200), 0);
  EXPECT_EQ(MsfToLba(0x4A0000), 332850);  // 74:00:00
  EXPECT_EQ(MsfToLba(0x00023A), 58);      // 00:02:58
}

TEST_F(CdDriverMethod, SizeTrackTableAndSectors) {
  host::TRecordingStore* Disc = UseDisc(300);
  TDriveIdentity Id;
  EXPECT_FALSE(CdromGetDriveParams(2, Id)) << "C: is no CD drive";
  ASSERT_TRUE(CdromGetDriveParams(kDriveE, Id));
  EXPECT_EQ(Id.Geometry.TotalSectors, 300u);
  EXPECT_EQ(Id.Geometry.BytesPerSector, 2048);
  TCdToc Toc = {};
  ASSERT_TRUE(CdromReadToc(kDriveE, Toc));
  EXPECT_EQ(Toc.FirstTrack, 1);
  EXPECT_EQ(Toc.LastTrack, 1);
  EXPECT_EQ(Toc.Entries[0].Start, 0u);
  EXPECT_EQ(Toc.Entries[1].Start, 300u);
  std::vector<uint8_t> Data(3 * 2048);
  ASSERT_EQ(CdromTransfer(xoRead, kDriveE, 2048, 100, 3, Data.data()), deOk);
  EXPECT_TRUE(std::equal(Data.begin(), Data.end(), Disc->Bytes.begin() + 100 * 2048));
  EXPECT_EQ(CdromTransfer(xoWrite, kDriveE, 2048, 100, 1, Data.data()), deWriteProtected);
  // Descriptor sectors: each of a read of several is a descriptor of its own.
  ASSERT_EQ(CdromTransfer(xoRead, kDriveE, 2048, 0x40000000, 3, Data.data()), deOk);
  EXPECT_TRUE(std::equal(Data.begin(), Data.end(), Disc->Bytes.begin() + 16 * 2048));
  EXPECT_EQ(CdromTransfer(xoRead, kDriveE, 512, 0x40000000, 1, Data.data()), deInternal);
  EXPECT_EQ(CdromTransfer(xoRead, kDriveE, 2048, 300, 1, Data.data()), DosDiskError(27));
}

TEST_F(CdDriverMethod, NoDiscIsNoSizeNorTrackTable) {
  host::MachineCdRoms().Add("empty", std::make_unique<host::TZeroStore>(0));
  host::InstallCdDriver();
  SetupDosBuffer(kDefaultBuffer);
  TDriveIdentity Id;
  ASSERT_TRUE(CdromGetDriveParams(kDriveE, Id)) << "the drive is there";
  EXPECT_EQ(Id.Geometry.TotalSectors, 0x40010000u) << "the size the driver could not give";
  TCdToc Toc = {};
  EXPECT_FALSE(CdromReadToc(kDriveE, Toc));
}

// A driver answering the disc information with Lowest..Highest and every track at 00:02:00.
void AnswerTracks(uint8_t Lowest, uint8_t Highest) {
  host::SetMultiplexHandler(0x15, [Lowest, Highest](host::TRmRegs& Regs, uint8_t*) {
    if (Regs.AL() == 0x0B) {
      Regs.SetBX(0xADAD);
      Regs.SetAX(Regs.CX() == kDriveD ? 1 : 0);
      return;
    }
    const uint32_t Header = host::Physical(Regs.ES, Regs.BX());
    const uint32_t Block =
        host::Physical(uint16_t(host::ReadWord(Header + 0x10)), uint16_t(host::ReadWord(Header + 0x0E)));
    if (host::ReadByte(Block) == 0x0A) {
      host::WriteByte(Block + 1, Lowest);
      host::WriteByte(Block + 2, Highest);
      host::WriteDword(Block + 3, 0x000300);
    } else {
      host::WriteDword(Block + 2, 0x000200);
    }
    host::WriteWord(Header + 3, 0x0100);
    Regs.SetCarry(false);
  });
}

TEST_F(CdDriverMethod, TrackNumbersThatMakeNoTableAreRefused) {
  SetupDosBuffer(kDefaultBuffer);
  const struct {
    uint8_t Lowest, Highest;
    bool Ok;
  } kCases[] = {{1, 3, true}, {1, 99, true}, {1, 255, false}, {5, 2, false}, {0, 0, false}};
  for (const auto& c : kCases) {
    AnswerTracks(c.Lowest, c.Highest);
    TCdToc Toc = {};
    EXPECT_EQ(CdromReadToc(kDriveD, Toc), c.Ok) << int(c.Lowest) << "-" << int(c.Highest);
    if (c.Ok) {
      EXPECT_EQ(Toc.Entries[c.Highest - c.Lowest + 1].Start, uint32_t(75)) << "the lead-out at 00:03:00";
    }
  }
}

}  // namespace
