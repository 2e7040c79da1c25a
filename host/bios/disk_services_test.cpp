/*
 * Drives the BIOS disk interrupt, int 13h, the way a real-mode program would: registers and a
 * packet in conventional memory go in, and carry, AH and the buffer come out. A test first builds
 * a fresh machine with the stores it needs as hard disks, or a diskette image, then issues calls
 * and compares the buffer with what the store holds. CHS and extended calls share one buffer
 * segment and one packet segment, so a test that checks what a transfer left alone must fill that
 * memory itself beforehand.
 */
#include "host/bios/disk_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "host/cpu/memory.h"
#include "host/cpu/services.h"
#include "host/machine.h"
#include "host/stores/fault_store.h"
#include "host/stores/machine_disks.h"
#include "host/stores/stores_testing.h"
#include "host/stores/zero_store.h"

namespace host {
namespace {

constexpr uint16_t kBufferSegment = 0x2000;  // inside the DOS arena, free in a fresh machine
constexpr uint16_t kPacketSegment = 0x3000;

// A fresh machine whose BIOS hard disks are Stores, 80h first.
TRecordingStore* Machine(std::vector<std::unique_ptr<TStore>> stores, bool writable = true) {
  TMachine machine;
  machine.Storage.Writable = writable;
  BuildMachine(machine);
  // The raw pointer must be taken before the loop below moves the stores away. It is null when
  // there are no stores or the first one is of another type, so only tests that put a
  // TRecordingStore first may use the result.
  TRecordingStore* first = dynamic_cast<TRecordingStore*>(stores.empty() ? nullptr : stores[0].get());
  for (auto& store : stores) MachineDisks().Add("disk", std::move(store));
  return first;
}

// The machine itself stays writable here, so readOnly alone decides whether writes can succeed.
TRecordingStore* OneDisk(uint64_t sectors, bool readOnly = false) {
  std::vector<std::unique_ptr<TStore>> stores;
  stores.push_back(std::make_unique<TRecordingStore>(sectors, readOnly));
  return Machine(std::move(stores));
}

// Points ES:BX at the buffer and DS:SI at the packet, both at offset 0, so one setup serves both
// kinds of transfer. AH is the function and AL the sector count: eax 0x0202 reads two sectors.
TRmRegs Call(uint32_t eax, uint8_t dl, uint32_t ecx = 0, uint8_t dh = 0) {
  TRmRegs r = {};
  r.EAX = eax;
  r.ECX = ecx;
  r.EDX = uint32_t(dh) << 8 | dl;
  r.ES = kBufferSegment;
  r.DS = kPacketSegment;
  r.EBX = r.ESI = 0;
  // Ok tells only that the interrupt was dispatched. A disk error still gives Ok and shows in
  // carry and AH, which the caller checks.
  EXPECT_TRUE(DispatchRealModeInt(0x13, r).Ok);
  return r;
}

// Fills the 16-byte disk address packet: count at 2, buffer offset and segment at 4 and 6, 64-bit
// sector number at 8. It is written anew for each call because the service stores the number of
// sectors moved over the count.
TRmRegs ExtTransfer(uint8_t ah, uint8_t dl, uint64_t lba, uint16_t count) {
  const uint32_t packet = Physical(kPacketSegment, 0);
  WriteByte(packet, 0x10);
  WriteByte(packet + 1, 0);
  WriteWord(packet + 2, count);
  WriteWord(packet + 4, 0);
  WriteWord(packet + 6, kBufferSegment);
  WriteDword(packet + 8, uint32_t(lba));
  WriteDword(packet + 12, uint32_t(lba >> 32));
  return Call(uint32_t(ah) << 8, dl);
}

// Returns a copy, so a later transfer into the same buffer doesn't change bytes already taken.
std::vector<uint8_t> BufferBytes(uint32_t bytes) {
  const uint8_t* p = ConventionalMemory() + Physical(kBufferSegment, 0);
  return std::vector<uint8_t>(p, p + bytes);
}

// Cylinders are rounded down: 131072 / (16 * 63) is 130.03, giving 130. One sector above 504 MiB
// the heads go to 255, and 1032193 / (255 * 63) gives 64.
TEST(BiosDiskGeometry, FollowsTheSizeAndNeverPassesIt) {
  struct {
    uint64_t Sectors;
    uint32_t C, H, S;
  } kCases[] = {
      {2880, 2, 16, 63},               // 1.44 MB
      {131072, 130, 16, 63},           // 64 MiB
      {1032192, 1024, 16, 63},         // 504 MiB, the last size with 16 heads
      {1032193, 64, 255, 63},          // one sector more
      {10485760, 652, 255, 63},        // 5 GiB
      {5859375000ull, 1024, 255, 63},  // 3 TB: CHS reaches only its start
      {100, 1, 1, 63},                 // less than a cylinder
      {40, 1, 1, 40},                  // less than a track
      {0, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    const TBiosGeometry g = ChooseBiosGeometry(c.Sectors);
    EXPECT_EQ(g.Cylinders, c.C) << c.Sectors;
    EXPECT_EQ(g.Heads, c.H) << c.Sectors;
    EXPECT_EQ(g.SectorsPerTrack, c.S) << c.Sectors;
    EXPECT_LE(uint64_t(g.Cylinders) * g.Heads * g.SectorsPerTrack, c.Sectors);
  }
}

TEST(BiosDiskServices, ParametersAndExtensionsOfPresentAndAbsentDrives) {
  std::vector<std::unique_ptr<TStore>> stores;
  stores.push_back(std::make_unique<TZeroStore>(10485760));
  stores.push_back(std::make_unique<TZeroStore>(5859375000ull));
  Machine(std::move(stores));

  TRmRegs r = Call(0x0800, 0x80);
  EXPECT_FALSE(r.Carry());
  // CH holds the low eight bits of the cylinder and the top two bits of CL the rest: 651 is 28Bh,
  // so CH is 8Bh and CL is 80h | 63 = BFh.
  EXPECT_EQ(r.CX(), 0x8BBF) << "highest cylinder 651, 63 sectors";
  EXPECT_EQ(r.DH(), 254);
  EXPECT_EQ(r.DL(), 2) << "two hard disks";
  for (const uint8_t absent : {0x00, 0x01, 0x7F, 0x82, 0xFF}) EXPECT_TRUE(Call(0x0800, absent).Carry()) << absent;

  r = Call(0x4100, 0x80);
  EXPECT_TRUE(r.Carry()) << "without the 55AAh signature";
  // Filled by hand because Call clears EBX, where the signature has to be.
  TRmRegs check = {};
  check.EAX = 0x4100;
  check.EBX = 0x55AA;
  check.EDX = 0x81;
  ASSERT_TRUE(DispatchRealModeInt(0x13, check).Ok);
  EXPECT_FALSE(check.Carry());
  EXPECT_EQ(check.BX(), 0xAA55);
  EXPECT_EQ(check.CX() & 1, 1);

  const uint32_t area = Physical(kPacketSegment, 0);
  // Clears what earlier calls may have left, so that a zero at offset 26 really shows that the
  // service stopped at the size given in the first word.
  for (uint32_t i = 0; i < 66; ++i) WriteByte(area + i, 0);
  WriteWord(area, 26);
  r = Call(0x4800, 0x81);
  ASSERT_FALSE(r.Carry());
  EXPECT_EQ(ReadDword(area + 4), 1024u);
  EXPECT_EQ(ReadDword(area + 8), 255u);
  EXPECT_EQ(ReadDword(area + 12), 63u);
  EXPECT_EQ(ReadDword(area + 16) | uint64_t(ReadDword(area + 20)) << 32, 5859375000ull) << "the whole 64-bit total";
  EXPECT_EQ(ReadWord(area + 24), 512);
  EXPECT_EQ(ReadByte(area + 26), 0) << "nothing past the record the caller sized";
}

TEST(BiosDiskServices, ChsReadsTranslateThroughTheReportedGeometry) {
  TRecordingStore* disk = OneDisk(131072);  // 130/16/63
  struct {
    uint16_t Cx;
    uint8_t Dh;
    uint64_t Lba;
  } kCases[] = {
      {0x0001, 0, 0}, {0x003F, 0, 62}, {0x0001, 1, 63}, {0x0101, 0, 1008}, {0x8105, 15, 129 * 1008 + 15 * 63 + 4}};
  // The expected sector is (cylinder * 16 + head) * 63 + sector - 1. CX 8105h with head 15 is
  // cylinder 129, sector 5, hence 130981. Two sectors are read, so the 003Fh case also crosses
  // from the first track into the next.
  for (const auto& c : kCases) {
    const TRmRegs r = Call(0x0202, 0x80, c.Cx, c.Dh);
    ASSERT_FALSE(r.Carry()) << c.Lba;
    EXPECT_EQ(r.AL(), 2);
    EXPECT_EQ(BufferBytes(512), disk->Sector(c.Lba)) << c.Lba;
  }
  // Addresses outside the geometry: sector 0, head 16, cylinder 130.
  for (const auto& [cx, dh] : {std::pair{0x0000, 0}, {0x0001, 16}, {0x8201, 0}}) {
    // Cylinder 130 would start at sector 131040, which the disk of 131072 sectors does have. It
    // must be refused because of the geometry, not the disk's size.
    const TRmRegs r = Call(0x0201, 0x80, uint16_t(cx), uint8_t(dh));
    EXPECT_TRUE(r.Carry());
    EXPECT_EQ(r.AH(), 0x04) << std::hex << cx << " " << dh;
  }
}

TEST(BiosDiskServices, ExtendedTransfersReachPastTheCylinderLimit) {
  std::vector<std::unique_ptr<TStore>> stores;
  stores.push_back(std::make_unique<TZeroStore>(5859375000ull));
  Machine(std::move(stores));
  // A sector past 2 TiB is written and read back where it lies, not at its low 32 bits.
  std::memset(ConventionalMemory() + Physical(kBufferSegment, 0), 0x5A, 512);
  // Its low 32 bits are 7, so a sector number cut to 32 bits would land on sector 7, which is read
  // first to show it is still zero.
  const uint64_t far = 0x100000000ull + 7;
  ASSERT_FALSE(ExtTransfer(0x43, 0x80, far, 1).Carry());
  std::memset(ConventionalMemory() + Physical(kBufferSegment, 0), 0, 512);
  ASSERT_FALSE(ExtTransfer(0x42, 0x80, 7, 1).Carry());
  EXPECT_EQ(BufferBytes(1)[0], 0);
  ASSERT_FALSE(ExtTransfer(0x42, 0x80, far, 1).Carry());
  EXPECT_EQ(BufferBytes(512), std::vector<uint8_t>(512, 0x5A));
  // Past the end: not found, and the packet says nothing was moved.
  const TRmRegs r = ExtTransfer(0x42, 0x80, 5859375000ull - 1, 2);
  EXPECT_TRUE(r.Carry());
  EXPECT_EQ(r.AH(), 0x04);
}

TEST(BiosDiskServices, WritesNeedAWritableStoreAndMachine) {
  // Each pair leaves just one obstacle, a read-only store or a read-only machine, so either must
  // be enough to refuse the write.
  for (const auto& [readOnly, writable] : {std::pair{true, true}, {false, false}}) {
    std::vector<std::unique_ptr<TStore>> stores;
    stores.push_back(std::make_unique<TRecordingStore>(2880, readOnly));
    TRecordingStore* disk = Machine(std::move(stores), writable);
    const std::vector<uint8_t> before = disk->Bytes;
    for (const bool extended : {false, true}) {
      const TRmRegs r = extended ? ExtTransfer(0x43, 0x80, 5, 1) : Call(0x0301, 0x80, 0x0001);
      EXPECT_TRUE(r.Carry());
      EXPECT_EQ(r.AH(), 0x03);
    }
    EXPECT_EQ(disk->Bytes, before);
  }
  // Both allow it: the sector is written.
  TRecordingStore* disk = OneDisk(2880);
  std::memset(ConventionalMemory() + Physical(kBufferSegment, 0), 0x33, 512);
  ASSERT_FALSE(Call(0x0301, 0x80, 0x0002).Carry());
  EXPECT_EQ(disk->Sector(1), std::vector<uint8_t>(512, 0x33));
}

TEST(BiosDiskServices, FaultsReachTheCallerAsBiosStatuses) {
  struct {
    TSectorOutcome Kind;
    uint8_t Status;
  } kCases[] = {
      {TSectorOutcome::Unreadable, 0x10},  {TSectorOutcome::NotFound, 0x04}, {TSectorOutcome::WriteProtected, 0x03},
      {TSectorOutcome::NotReady, 0xAA},    {TSectorOutcome::TimeOut, 0x80},  {TSectorOutcome::MediaChanged, 0x06},
      {TSectorOutcome::DeviceFault, 0x20}, {TSectorOutcome::Aborted, 0x01},  {TSectorOutcome::Corrected, 0x11}};
  for (const auto& c : kCases) {
    TFaultPlan plan;
    TFaultRule rule;
    rule.Op = TFaultOp::Read;
    rule.First = rule.Last = 10;
    rule.Kind = c.Kind;
    rule.Data = TFaultData::Partial;
    // Far more than the request, yet only the sectors in front of the bad one may count: a read of
    // 8 to 11 with the fault at 10 moves 8 and 9.
    rule.PartialSectors = 1000;
    plan.Rules.push_back(rule);
    std::vector<std::unique_ptr<TStore>> stores;
    stores.push_back(std::make_unique<TFaultStore>(std::make_unique<TRecordingStore>(2880), plan));
    Machine(std::move(stores));
    // The sectors before the bad one arrive; the rest of the buffer keeps the caller's bytes.
    std::memset(ConventionalMemory() + Physical(kBufferSegment, 0), 0xEE, 4 * 512);
    const TRmRegs r = ExtTransfer(0x42, 0x80, 8, 4);
    // Carry is expected for Corrected too, so a caller sees status 11h as an error like the
    // others.
    EXPECT_TRUE(r.Carry());
    EXPECT_EQ(r.AH(), c.Status) << SectorOutcomeName(c.Kind);
    EXPECT_EQ(ReadWord(Physical(kPacketSegment, 2)), 2) << SectorOutcomeName(c.Kind);
    // Two sectors moved make 1024 bytes. Beyond them the EEh filler must be intact, and before
    // them at least one byte must differ from it.
    const std::vector<uint8_t> bytes = BufferBytes(4 * 512);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 1024, bytes.end()), std::vector<uint8_t>(1024, 0xEE));
    EXPECT_NE(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1024), std::vector<uint8_t>(1024, 0xEE));
  }
}

TEST(BiosDiskServices, TheTraceShowsEachCall) {
  OneDisk(2880);
  TraceBiosDisks(true);
  Call(0x0000, 0x80);
  // Sector 3000 lies past the end of 2880, so this also shows that a failed call is traced, with
  // its status.
  ExtTransfer(0x42, 0x80, 3000, 1);
  ASSERT_EQ(BiosDiskTrace().size(), 2u);
  EXPECT_EQ(BiosDiskTrace()[0].Function, 0x00);
  EXPECT_EQ(BiosDiskTrace()[1].Function, 0x42);
  EXPECT_EQ(BiosDiskTrace()[1].Drive, 0x80);
  EXPECT_EQ(BiosDiskTrace()[1].Lba, 3000u);
  EXPECT_EQ(BiosDiskTrace()[1].Status, 0x04);
}

}  // namespace
}  // namespace host

namespace host {
namespace {

class BiosDiskettes : public TStoreFolder {};

// A diskette image of a standard format keeps its format's geometry, and CHS addresses map
// through it.
TEST_F(BiosDiskettes, FollowTheirFormat) {
  const std::vector<uint8_t> bytes = PatternBytes(2880 * 512, 3);
  TMachine machine;
  machine.Storage.Diskettes.push_back(MakeImage("fd.img", bytes));
  BuildMachine(machine);
  // With all registers zero DL is 0, the first diskette drive.
  TRmRegs r = {};
  r.EAX = 0x0800;
  ASSERT_TRUE(DispatchRealModeInt(0x13, r).Ok);
  ASSERT_FALSE(r.Carry());
  EXPECT_EQ(r.CX(), 0x4F12) << "79 the highest cylinder, 18 sectors";
  EXPECT_EQ(r.DH(), 1);
  EXPECT_EQ(r.DL(), 1) << "one diskette drive";
  EXPECT_EQ(r.BL(), 4) << "a 1.44 MB drive";
  r = {};
  r.EAX = 0x0800;
  r.EDX = 0x01;
  ASSERT_TRUE(DispatchRealModeInt(0x13, r).Ok);
  EXPECT_TRUE(r.Carry()) << "no second drive";
  // Cylinder 79, head 1, sector 18: the last sector.
  r = {};
  r.EAX = 0x0201;
  // Head 1 is in DH and the drive, 0, in DL. The sector is (79 * 2 + 1) * 18 + 17 = 2879, the last
  // of 2880, so the buffer must equal the image's final 512 bytes.
  r.ECX = 0x4F12;
  r.EDX = 0x0100;
  r.ES = 0x2000;
  ASSERT_TRUE(DispatchRealModeInt(0x13, r).Ok);
  ASSERT_FALSE(r.Carry());
  const uint8_t* got = ConventionalMemory() + Physical(0x2000, 0);
  EXPECT_TRUE(std::equal(got, got + 512, bytes.end() - 512));
  // The argument is a count of sectors: 1440 is 80 cylinders * 2 heads * 9. A count that fits no
  // standard format gives null.
  EXPECT_EQ(DisketteGeometry(1440)->SectorsPerTrack, 9u);
  EXPECT_EQ(DisketteGeometry(2881), nullptr);
}

}  // namespace
}  // namespace host
