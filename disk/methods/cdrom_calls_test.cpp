// The CD driver method over the virtual PC's CD-ROM extension driver, and over drivers of the
// test's own that answer what the virtual one never does.
#include "disk/methods/cdrom_calls.h"

#include <cstring>
#include <string>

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
  EXPECT_FALSE(CdromGetDriveParams(2, Id, QuietReports())) << "C: is no CD drive";
  ASSERT_TRUE(CdromGetDriveParams(kDriveE, Id, QuietReports()));
  EXPECT_EQ(Id.Geometry.TotalSectors, 300u);
  EXPECT_EQ(Id.Geometry.BytesPerSector, 2048);
  TCdToc Toc = {};
  ASSERT_TRUE(CdromReadToc(kDriveE, Toc, QuietReports()));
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
  ASSERT_TRUE(CdromGetDriveParams(kDriveE, Id, QuietReports())) << "the drive is there";
  EXPECT_EQ(Id.Geometry.TotalSectors, 0x40010000u) << "the size the driver could not give";
  TCdToc Toc = {};
  EXPECT_FALSE(CdromReadToc(kDriveE, Toc, QuietReports()));
}

// The drive check of a test driver whose one CD drive is D:; false for its other calls.
bool AnsweredDriveCheck(host::TRmRegs& Regs) {
  if (Regs.AL() != 0x0B) return false;
  Regs.SetBX(0xADAD);
  Regs.SetAX(Regs.CX() == kDriveD ? 1 : 0);
  return true;
}

// A driver answering the disc information with Lowest..Highest and every track at 00:02:00,
// but the request for track Refused, which comes back with carry.
void AnswerTracks(uint8_t Lowest, uint8_t Highest, uint8_t Refused = 0) {
  host::SetMultiplexHandler(0x15, [Lowest, Highest, Refused](host::TRmRegs& Regs, uint8_t*) {
    if (AnsweredDriveCheck(Regs)) return;
    const uint32_t Header = host::Physical(Regs.ES, Regs.BX());
    const uint32_t Block =
        host::Physical(uint16_t(host::ReadWord(Header + 0x10)), uint16_t(host::ReadWord(Header + 0x0E)));
    if (host::ReadByte(Block) == 0x0B && Refused != 0 && host::ReadByte(Block + 1) == Refused) {
      Regs.SetAX(15);
      Regs.SetCarry(true);
      return;
    }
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
    EXPECT_EQ(CdromReadToc(kDriveD, Toc, QuietReports()), c.Ok) << int(c.Lowest) << "-" << int(c.Highest);
    if (c.Ok) {
      EXPECT_EQ(Toc.Entries[c.Highest - c.Lowest + 1].Start, uint32_t(75)) << "the lead-out at 00:03:00";
    }
  }
}

// Reports that keep the last status text.
struct TStatusReports : TTextReports {
  std::string Text;
  int Count = 0;
  void StatusText(const char* Line) override { Text = Line, ++Count; }
};

// A driver whose IOCTL input request comes back with Carry, or with an error in the request's
// status word, for drive D:.
void AnswerIoctl(bool Carry, uint16_t Status) {
  host::SetMultiplexHandler(0x15, [Carry, Status](host::TRmRegs& Regs, uint8_t*) {
    if (AnsweredDriveCheck(Regs)) return;
    host::WriteWord(host::Physical(Regs.ES, Regs.BX()) + 3, Status);
    if (Carry) Regs.SetAX(15);
    Regs.SetCarry(Carry);
  });
}

// A refused request fails quietly but for the returned flags in hexadecimal on the status line;
// a device error in the status word is a failure too, with no flags to show.
TEST_F(CdDriverMethod, RefusedRequestShowsTheFlagsInHexadecimal) {
  SetupDosBuffer(kDefaultBuffer);
  const struct {
    bool Carry;
    uint16_t Status;
    bool Ok;
  } kCases[] = {{true, 0x0100, false}, {false, 0x8102, false}, {false, 0x0100, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "carry " << c.Carry << " status " << std::hex << c.Status);
    AnswerIoctl(c.Carry, c.Status);
    TStatusReports Seen;
    uint8_t Block[5] = {0x08};
    EXPECT_EQ(CdromIoctlInput(kDriveD, Block, sizeof Block, Seen), c.Ok);
    if (!c.Carry) {
      EXPECT_EQ(Seen.Count, 0) << Seen.Text;
      continue;
    }
    ASSERT_EQ(Seen.Count, 1);
    ASSERT_FALSE(Seen.Text.empty());
    EXPECT_EQ(Seen.Text.find_first_not_of("0123456789abcdef"), std::string::npos) << Seen.Text;
    EXPECT_EQ(std::stoul(Seen.Text, nullptr, 16) & 1, 1u) << "the carry flag is in the text";
  }
  // Through the whole table read: the disc information request is the one refused.
  AnswerIoctl(true, 0x0100);
  TStatusReports Seen;
  TCdToc Toc = {};
  EXPECT_FALSE(CdromReadToc(kDriveD, Toc, Seen));
  EXPECT_EQ(Seen.Count, 1);
  TDriveIdentity Id;
  ASSERT_TRUE(CdromGetDriveParams(kDriveD, Id, Seen)) << "a drive whose size is refused still opens";
  EXPECT_EQ(Id.Geometry.TotalSectors, 0x40010000u);
  EXPECT_EQ(Seen.Count, 2);
}

// A track whose request is refused keeps what its descriptor held; the others and the lead-out
// are filled, and the refusal leaves its flags on the status line.
TEST_F(CdDriverMethod, ARefusedTrackKeepsItsDescriptor) {
  SetupDosBuffer(kDefaultBuffer);
  AnswerTracks(1, 3, 2);
  TStatusReports Seen;
  TCdToc Toc = {};
  Toc.Entries[1].Start = 12345;
  Toc.Entries[1].Track = 77;
  ASSERT_TRUE(CdromReadToc(kDriveD, Toc, Seen));
  EXPECT_EQ(Toc.Entries[0].Track, 1);
  EXPECT_EQ(Toc.Entries[0].Start, 0u);
  EXPECT_EQ(Toc.Entries[1].Track, 77);
  EXPECT_EQ(Toc.Entries[1].Start, 12345u);
  EXPECT_EQ(Toc.Entries[2].Start, 0u);
  EXPECT_EQ(Toc.Entries[3].Start, 75u) << "the lead-out at 00:03:00";
  EXPECT_EQ(Seen.Count, 1);
}

}  // namespace
