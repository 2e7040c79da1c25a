// The ATAPI method over the virtual PC's CD-ROM drive: the packets it sends, the byte count it
// offers, the track table it accepts and the errors of the sense keys.
#include "disk/methods/atapi_calls.h"

#include "disk/access_methods.h"
#include "disk/disk_testing.h"
#include "host/devices/ata_controller.h"
#include "host/stores/fault_store.h"
#include "host/stores/machine_disks.h"
#include "host/stores/stores_testing.h"

namespace {

using disktest::TDiskMachine;

// Drives the ATAPI calls against an emulated CD-ROM drive and checks both ends: the port writes
// and packets the drive saw, and the data or error the caller got. The fixture puts a disc from a
// recording store into the drive, with planned faults if a test asks for them, and starts the port
// trace. The track table and sense key tests at the end call the decoders directly and need no
// machine.
constexpr uint32_t kDiscSectors = 300;  // of 2048 bytes

class AtapiMethod : public TDiskMachine {
 protected:
  void Adjust(host::TMachine& Machine) override { Machine.Clock.Virtual = true; }

  // A disc of kDiscSectors in the CD drive at position 0 (no hard disks).
  host::TRecordingStore* UseDisc(host::TFaultPlan Plan = {}) {
    // The store counts in 512-byte sectors, four to a disc sector, so 300 disc sectors are 1200
    // here.
    auto Store = std::make_unique<host::TRecordingStore>(kDiscSectors * 4, true);
    // Taken before the store is moved away, so that tests can compare with its bytes; it is valid
    // until TearDown clears the discs.
    host::TRecordingStore* Raw = Store.get();
    // The fault wrapper is put around the store only when the plan has a rule or a media change.
    if (Plan.Rules.empty() && Plan.MediaChanges.empty()) host::MachineCdRoms().Add("disc", std::move(Store));
    else host::MachineCdRoms().Add("disc", std::make_unique<host::TFaultStore>(std::move(Store), Plan));
    host::InstallAtaChannels(false);
    host::TraceAtaPorts(true);
    return Raw;
  }
  void TearDown() override {
    host::MachineCdRoms().Clear();
    TDiskMachine::TearDown();
  }
  // The first byte of a packet is its operation code, so this list shows the order of the commands
  // sent.
  static std::vector<int> Opcodes() {
    std::vector<int> Out;
    for (const auto& P : host::AtapiPacketTrace()) Out.push_back(P[0]);
    return Out;
  }
  // The values written to one port, in order; other ports are skipped.
  static std::vector<int> WritesTo(uint16_t Port) {
    std::vector<int> Out;
    for (const host::TAtaPortWrite& W : host::AtaPortTrace())
      if (W.Port == Port) Out.push_back(W.Value);
    return Out;
  }
};

TEST_F(AtapiMethod, APacketDeviceIsIdentifiedWithItsMedium) {
  UseDisc();
  TDriveIdentity Id;
  ASSERT_TRUE(AtaIdentifyDevice(0, Id));
  EXPECT_EQ(Id.Atapi, 1);
  EXPECT_EQ(Id.Geometry.BytesPerSector, 2048);
  EXPECT_EQ(Id.Geometry.TotalSectors, 0x40000000u);
  EXPECT_EQ(Id.Geometry.Heads, 64u);
  EXPECT_STREQ(Id.MediaName, "CD-ROM");
  EXPECT_STREQ(Id.Model, "VIRTUAL CD-ROM");
  // The command port sees IDENTIFY DEVICE, then IDENTIFY PACKET DEVICE, then one PACKET command,
  // which fetches the medium's name.
  EXPECT_EQ(WritesTo(0x1F7), (std::vector<int>{0xEC, 0xA1, 0xA0}));
}

TEST_F(AtapiMethod, ReadTenSendsItsPacketAndGetsTheSectors) {
  host::TRecordingStore* Disc = UseDisc();
  std::vector<uint8_t> Data(16 * 2048);
  ASSERT_EQ(AtapiRead(xoRead, 0, false, 100, 16, Data.data(), uint32_t(Data.size())), deOk);
  ASSERT_EQ(host::AtapiPacketTrace().size(), 1u);
  // Sector 100 sits in the last of the big-endian bytes 2 to 5, and the count of 16 in bytes 7 and
  // 8.
  EXPECT_EQ(host::AtapiPacketTrace()[0], (std::vector<uint8_t>{0x28, 0, 0, 0, 0, 100, 0, 0, 16, 0, 0, 0}));
  // The store's bytes are those of the disc in sequence, so sector 100 begins at 100 * 2048.
  EXPECT_TRUE(std::equal(Data.begin(), Data.end(), Disc->Bytes.begin() + 100 * 2048));
  // Raw with 2048-byte sectors: READ CD of user data only.
  host::TraceAtaPorts(true);
  ASSERT_EQ(AtapiRead(xoRead, 0, true, 7, 1, Data.data(), 2048), deOk);
  EXPECT_EQ(host::AtapiPacketTrace()[0][0], 0xBE);
  EXPECT_EQ(host::AtapiPacketTrace()[0][9], 0x10);
  EXPECT_TRUE(std::equal(Data.begin(), Data.begin() + 2048, Disc->Bytes.begin() + 7 * 2048));
  host::TraceAtaPorts(true);
  // The trace was restarted just before, so the check that follows sees the write attempt alone.
  EXPECT_EQ(AtapiRead(xoWrite, 0, false, 7, 1, Data.data(), 2048), deBadCommand);
  EXPECT_TRUE(host::AtaPortTrace().empty()) << "a write never reaches the drive";
}

// Raw with 2352-byte sectors: READ CD of whole sectors, each with its sync and its header (the
// address of sector 7 + i, 00:02:07 on, mode 1) before the user data.
TEST_F(AtapiMethod, RawSectorsOfTheirFullSizeComeWithSyncAndHeader) {
  host::TRecordingStore* Disc = UseDisc();
  std::vector<uint8_t> Data(2 * 2352);
  ASSERT_EQ(AtapiRead(xoRead, 0, true, 7, 2, Data.data(), uint32_t(Data.size())), deOk);
  ASSERT_EQ(host::AtapiPacketTrace().size(), 1u);
  // 2 * 2352 bytes for 2 sectors reach the 2352 limit, which selects 0xF8 in byte 9.
  EXPECT_EQ(host::AtapiPacketTrace()[0], (std::vector<uint8_t>{0xBE, 0, 0, 0, 0, 7, 0, 0, 2, 0xF8, 0, 0}));
  const std::vector<uint8_t> Sync = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  for (uint32_t I = 0; I < 2; ++I) {
    const uint8_t* Sector = Data.data() + I * 2352;
    EXPECT_TRUE(std::equal(Sync.begin(), Sync.end(), Sector)) << I;
    // Disc addresses start at two seconds, 150 frames of 75 a second: sector 7 is frame 157, or
    // 00:02:07. The fourth byte is the mode.
    EXPECT_EQ(std::vector<uint8_t>(Sector + 12, Sector + 16), (std::vector<uint8_t>{0x00, 0x02, uint8_t(0x07 + I), 1}));
    // User data follows the 12 sync and 4 header bytes, hence the offset of 16.
    EXPECT_TRUE(std::equal(Sector + 16, Sector + 16 + 2048, Disc->Bytes.begin() + (7 + I) * 2048)) << I;
  }
}

TEST_F(AtapiMethod, ASixtyFourKibReadOffersABlockLimitThatIsNotZero) {
  host::TRecordingStore* Disc = UseDisc();
  std::vector<uint8_t> Data(32 * 2048);
  ASSERT_EQ(AtapiRead(xoRead, 0, false, 0, 32, Data.data(), uint32_t(Data.size())), deOk);
  // 32 * 2048 is 65536, whose low 16 bits are zero. The limit must arrive as 0xFFFE instead, low
  // byte on this port and high byte on the next, written once for the one command.
  EXPECT_EQ(WritesTo(0x1F4), std::vector<int>{0xFE});
  EXPECT_EQ(WritesTo(0x1F5), std::vector<int>{0xFF});
  EXPECT_TRUE(std::equal(Data.begin(), Data.end(), Disc->Bytes.begin()));
}

TEST_F(AtapiMethod, AUnitAttentionIsSensedAndTheReadSentOnceMore) {
  host::TFaultPlan Plan;
  Plan.MediaChanges.push_back(1);
  host::TRecordingStore* Disc = UseDisc(Plan);
  std::vector<uint8_t> Data(2048);
  ASSERT_EQ(AtapiRead(xoRead, 0, false, 5, 1, Data.data(), 2048), deOk);
  // The read meets the media change, REQUEST SENSE clears it, and the same read is sent again; the
  // caller sees only deOk and the data.
  EXPECT_EQ(Opcodes(), (std::vector<int>{0x28, 0x03, 0x28}));
  EXPECT_TRUE(std::equal(Data.begin(), Data.end(), Disc->Bytes.begin() + 5 * 2048));
}

TEST_F(AtapiMethod, ReadErrorsComeFromTheSenseKey) {
  host::TFaultPlan Plan;
  // The rule counts in 512-byte sectors: 8 to 11 are the four that make up disc sector 2.
  Plan.Rules.push_back({host::TFaultOp::Read, 8, 11, host::TSectorOutcome::Unreadable});
  UseDisc(Plan);
  std::vector<uint8_t> Data(2048);
  EXPECT_EQ(AtapiRead(xoRead, 0, false, 2, 1, Data.data(), 2048), deBadCrc);
  // The disc's sectors run from 0 to 299, so kDiscSectors is the first one beyond it.
  EXPECT_EQ(AtapiRead(xoRead, 0, false, kDiscSectors, 1, Data.data(), 2048), deBadCommand) << "past the end";
  // The failed read before this left its sense in the drive. The order matters: the first request
  // returns that error and uses it up, and the second finds key 0.
  EXPECT_EQ(AtapiRequestSense(0), deBadCommand);
  EXPECT_EQ(AtapiRequestSense(0), deOk) << "the sense is read once";
}

TEST_F(AtapiMethod, TheTrackTableOfTheDisc) {
  UseDisc();
  TCdToc Toc;
  ASSERT_TRUE(AtapiReadToc(0, Toc));
  // Two bytes of track numbers and two 8-byte descriptors, one track and the lead-out, make 18;
  // the value is already in native order.
  EXPECT_EQ(Toc.DataLength, 18);
  EXPECT_EQ(Toc.FirstTrack, 1);
  EXPECT_EQ(Toc.LastTrack, 1);
  EXPECT_EQ(Toc.Entries[0].Start, 0u);
  EXPECT_EQ(Toc.Entries[1].Track, 0xAA);
  // The lead-out, track 0xAA, starts right after the last sector, so its start equals the disc's
  // size.
  EXPECT_EQ(Toc.Entries[1].Start, kDiscSectors);
}

// A READ TOC reply as a device sends it: big-endian length and starts.
// A READ TOC reply header as a device sends it: a big-endian length.
TCdToc TocReply(uint16_t Length, uint8_t First, uint8_t Last) {
  TCdToc Toc = {};
  // Swapped by hand, apart from the code under test: 34, or 0x0022, is stored as 0x2200.
  Toc.DataLength = uint16_t(Length >> 8 | Length << 8);
  Toc.FirstTrack = First;
  Toc.LastTrack = Last;
  return Toc;
}

// Each refused case breaks one rule. Length 34 means 4 descriptors and 36 bytes, so 20 received
// are too few; 1100 gives 137 descriptors and 810 gives 101, both above 100; tracks 3 to 1 are
// reversed, and track 0 is below the first valid number.
TEST(AtapiToc, ItsLengthAndTrackNumbersAreChecked) {
  const struct {
    uint16_t Length;
    uint8_t First, Last;
    uint32_t Received;
    bool Ok;
  } kCases[] = {
      {34, 1, 3, 804, true},                                                        // three tracks and the lead-out
      {34, 1, 3, 20, false},                                                        // more descriptors than arrived
      {1, 1, 1, 804, false},                                                        // below the header
      {1100, 1, 99, 804, false},                                                    // past the table
      {34, 3, 1, 804, false},    {34, 0, 3, 804, false}, {810, 1, 99, 804, false},  // 101 descriptors
  };
  for (const auto& c : kCases) {
    TCdToc Toc = TocReply(c.Length, c.First, c.Last);
    EXPECT_EQ(DecodeToc(Toc, c.Received), c.Ok) << c.Length << " " << int(c.First) << "-" << int(c.Last);
  }
  TCdToc Toc = {};
  Toc.DataLength = 34 << 8;
  Toc.FirstTrack = 1;
  Toc.LastTrack = 3;
  for (uint32_t I = 0; I < 4; ++I) Toc.Entries[I].Start = uint32_t(I + 1) << 24;  // big-endian I + 1
  ASSERT_TRUE(DecodeToc(Toc, 804));
  // Length 34 covers four entries, so the conversion must reach the lead-out after the three
  // tracks.
  for (uint32_t I = 0; I < 4; ++I) EXPECT_EQ(Toc.Entries[I].Start, I + 1) << "lead-out included";
  EXPECT_EQ(Toc.Entries[4].Start, 0u);
}

// Keys 9 and 0x0F have no error of their own and fall to deUndefined, and profile 0x002B is absent
// from the name table. Profile 0 does have an entry, so an empty drive is told apart from an
// unknown medium.
TEST(AtapiSense, KeysAndProfiles) {
  const std::pair<uint8_t, TDiskError> kKeys[] = {
      {0, deOk},         {1, deEccCorrected},    {2, deDriveNotReady},  {3, deBadCrc},      {4, deControllerFailure},
      {5, deBadCommand}, {6, deMediaChanged},    {7, deDataProtection}, {8, deBlankMedium}, {9, deUndefined},
      {0x0B, deAborted}, {0x0E, deDataMismatch}, {0x0F, deUndefined},
  };
  for (const auto& [Key, Error] : kKeys) EXPECT_EQ(AtapiSenseToError(Key), Error) << int(Key);
  EXPECT_STREQ(MediaNameOfProfile(0x0000), "NO MEDIA");
  EXPECT_STREQ(MediaNameOfProfile(0x0010), "DVD-ROM");
  EXPECT_STREQ(MediaNameOfProfile(0x002B), "Unknown Media");
}

}  // namespace
