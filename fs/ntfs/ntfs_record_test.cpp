/*
 * Builds records in memory and damages single fields to pin down what the fixup checks, the
 * attribute walk and the name comparisons accept. FixedRecord serves the fixup tests and fills in
 * an update sequence but no attributes; RecordWith serves the walk tests and does the reverse, and
 * WalkTypes reduces a walk to the types it returned. The two kinds of record are not
 * interchangeable.
 */
#include "fs/ntfs/ntfs_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_testing.h"

using namespace ntfstest;

namespace {

// A FILE record of Size bytes with its update sequence at Offset: Count words, check value
// 1234h on every Stride-byte sector end, the saved words 1000h + i.
std::vector<uint8_t> FixedRecord(uint32_t Size, uint32_t Offset, uint32_t Count, uint32_t Stride) {
  std::vector<uint8_t> r(Size, 0x11);
  Store32(r.data(), NtfsFileSignature);
  Store16(&r[4], Offset);
  Store16(&r[6], Count);
  Store16(&r[Offset], 0x1234);
  // Both bounds let a case ask for a sequence that does not fit: saved words stop at the record's
  // end, and sector ends beyond Size are not written. With Size 1024 and Count 4, the third sector
  // end at 1534 is left out.
  for (uint32_t i = 0; i + 1 < Count && Offset + 4 + 2 * i <= Size; i++) {
    Store16(&r[Offset + 2 + 2 * i], 0x1000 + i);
    if ((i + 1) * Stride <= Size) Store16(&r[(i + 1) * Stride - 2], 0x1234);
  }
  return r;
}

// RecordStride is the sector size the record is built with, Stride the argument given to the
// checks. They differ where the stride is to be derived (0) or is wrong on purpose.
struct TFixupCase {
  const char* What;
  uint32_t Size, Offset, Count, RecordStride, Stride;
  bool Ok;
};

TEST(NtfsFixups, ChecksTheUpdateSequenceBeforeTrustingIt) {
  const TFixupCase Cases[] = {
      {"1024 bytes, 512-byte sectors", 1024, 0x30, 3, 512, 512, true},
      {"stride derived from the count", 4096, 0x30, 9, 512, 0, true},
      {"stride 4096 would need count 2", 4096, 0x30, 9, 512, 4096, false},
      {"count 1, stride derived", 1024, 0x30, 1, 512, 0, false},
      {"count 0", 1024, 0x30, 0, 512, 0, false},
      {"saved words past the record", 1024, 1020, 3, 512, 512, false},
      {"odd offset", 1024, 0x31, 3, 512, 512, false},
      {"offset inside the header", 1024, 0x20, 3, 512, 512, false},
      {"sectors do not make the record", 1024, 0x30, 4, 512, 512, false},
  };
  for (const TFixupCase& c : Cases) {
    std::vector<uint8_t> r = FixedRecord(c.Size, c.Offset, c.Count, c.RecordStride);
    if (c.Offset == 1020) Store16(&r[1020], 0x1234);
    std::vector<uint8_t> Copy = r;
    uint32_t Size = c.Size;
    EXPECT_EQ(CheckFixups(c.Stride, Copy.data(), NtfsFileSignature, Size), c.Ok) << c.What;
    // CheckFixups must leave the buffer alone, on success and on failure.
    EXPECT_EQ(Copy, r) << c.What;
    EXPECT_EQ(CheckAndApplyFixups(c.Stride, r.data(), NtfsFileSignature, c.Size), c.Ok) << c.What;
    if (c.Ok) {
      // The record is built with 512-byte sectors in the cases that pass, so 512 holds here even
      // where Stride is 0.
      for (uint32_t i = 0; i + 1 < c.Count; i++) EXPECT_EQ(NtLoad16(&r[(i + 1) * 512 - 2]), 0x1000 + i) << c.What;
      EXPECT_EQ(Size, c.Size);
    }
  }
}

// Three sectors with the middle one torn: the word at 510 is restored, the one at 1022 stops the
// work, and the one at 1534 still holds the check value.
TEST(NtfsFixups, ATornSectorLeavesOnlyTheSectorsBeforeItRestored) {
  std::vector<uint8_t> r = FixedRecord(1536, 0x30, 4, 512);
  Store16(&r[1022], 0x4321);
  EXPECT_FALSE(CheckAndApplyFixups(512, r.data(), NtfsFileSignature, 1536));
  EXPECT_EQ(NtLoad16(&r[510]), 0x1000u);
  EXPECT_EQ(NtLoad16(&r[1022]), 0x4321u);
  EXPECT_EQ(NtLoad16(&r[1534]), 0x1234u);
  // 0x28 is the lowest offset the check accepts. The first call fails on the signature alone,
  // before anything is changed, so the same buffer can pass afterwards.
  std::vector<uint8_t> Indx = FixedRecord(1024, 0x28, 3, 512);
  EXPECT_FALSE(CheckAndApplyFixups(512, Indx.data(), NtfsIndxSignature, 1024));
  Store32(Indx.data(), NtfsIndxSignature);
  EXPECT_TRUE(CheckAndApplyFixups(512, Indx.data(), NtfsIndxSignature, 1024));
}

// Count 3 covers two sectors of 512 bytes, so 4096 is cut to 1024. CheckAndApplyFixups would
// refuse this record, as it wants the whole Size covered.
TEST(NtfsFixups, CheckingCutsTheSizeToTheCoveredSectors) {
  const std::vector<uint8_t> r = FixedRecord(4096, 0x30, 3, 512);
  uint32_t Size = 4096;
  EXPECT_TRUE(CheckFixups(512, r.data(), NtfsFileSignature, Size));
  EXPECT_EQ(Size, 1024u);
}

// A 1024-byte FILE record whose attribute records are Attrs (type, length, value length of
// a resident record), then the end marker.
struct TAttrSpec {
  uint32_t Type, Length, ValueLength;
};

std::vector<uint8_t> RecordWith(const std::vector<TAttrSpec>& Attrs, uint32_t FirstOffset = 0x38) {
  std::vector<uint8_t> r(1024, 0);
  Store32(r.data(), NtfsFileSignature);
  Store16(&r[0x14], FirstOffset);
  uint32_t At = FirstOffset;
  for (const TAttrSpec& a : Attrs) {
    // With no room for another header the record is returned without an end marker, so the walk
    // has to stop by its bounds.
    if (At + 0x18 > r.size()) return r;
    Store32(&r[At], a.Type);
    Store32(&r[At + 4], a.Length);
    Store32(&r[At + 0x10], a.ValueLength);
    Store16(&r[At + 0x14], 0x18);
    // At least 8, so that what follows a too short record does not overwrite its type and length.
    At += a.Length < 8 ? 8 : a.Length;
  }
  if (At + 4 <= r.size()) Store32(&r[At], 0xFFFFFFFF);
  return r;
}

std::vector<uint32_t> WalkTypes(const std::vector<uint8_t>& r) {
  std::vector<uint32_t> Types;
  const uint8_t* Cursor = r.data();
  uint32_t Bytes = uint32_t(r.size());
  for (const uint8_t* a = FirstAttrRecord(Cursor, Bytes); Cursor != nullptr; a = NextAttrRecord(Cursor, Bytes))
    if (a != nullptr) Types.push_back(NtLoad32(a));
  return Types;
}

// The walk needs more than four bytes after the first offset, so 1021 and 1024 in a 1024-byte
// record both end it at once. A zero length ends it too, since there is no way to step on. The
// value of 2000 bytes exceeds the 0x50 that its record has after 0x18, but the length 0x68 is
// usable, so the walk goes on to 0x80.
TEST(NtfsAttrWalk, StepsOverDamagedRecordsAndNeverLeavesTheRecord) {
  using V = std::vector<uint32_t>;
  EXPECT_EQ(WalkTypes(RecordWith({{0x10, 0x60, 0x48}, {0x30, 0x68, 0x4A}, {0x80, 0x18, 0}})), (V{0x10, 0x30, 0x80}));
  EXPECT_EQ(WalkTypes(RecordWith({{0x10, 0x60, 0x48}}, 1024)), V{});
  EXPECT_EQ(WalkTypes(RecordWith({{0x10, 0x60, 0x48}}, 1021)), V{});
  EXPECT_EQ(WalkTypes(RecordWith({{0x10, 0x60, 0x48}, {0x30, 0x68, 0x4A}, {0x80, 0, 0}})), (V{0x10, 0x30}));
  // A resident value longer than its record is skipped; what follows is still found.
  EXPECT_EQ(WalkTypes(RecordWith({{0x10, 0x60, 0x48}, {0x30, 0x68, 2000}, {0x80, 0x18, 0}})), (V{0x10, 0x80}));
  // A length reaching past the record ends the walk.
  EXPECT_EQ(WalkTypes(RecordWith({{0x10, 0x60, 0x48}, {0x30, 0x400, 0}})), (V{0x10}));
}

TEST(NtfsAttrWalk, ValidityTestsOfNamesValuesAndRunlists) {
  uint8_t* Runs = NonResidentRecord(0, 9, {0x11, 10, 20});
  // A size other than zero makes the validity test look at the runlist offset, which the next
  // checks depend on.
  Store64(Runs + 0x30, 5120);
  EXPECT_TRUE(IsValidAttrRecord(Runs, 0x48));
  EXPECT_FALSE(IsValidAttrRecord(Runs, 0x47));  // the record does not fit the bytes
  Store16(Runs + 0x20, 0x48);
  EXPECT_FALSE(IsValidAttrRecord(Runs, 0x48));  // runlist past the record
  Store16(Runs + 0x20, 0x40);
  // Four units take 8 bytes: from 0x40 they end exactly at the record's 0x48, from 0x42 they would
  // need two more.
  Runs[9] = 4;
  Store16(Runs + 0x0A, 0x40);
  EXPECT_TRUE(IsValidAttrRecord(Runs, 0x48));
  Store16(Runs + 0x0A, 0x42);
  EXPECT_FALSE(IsValidAttrRecord(Runs, 0x48));  // name past the record
  ReleaseBlock(Runs);
}

TEST(NtfsNames, CompareUnitByUnitAndFindTypedAttributes) {
  const uint8_t Abc[] = {'A', 0, 'b', 0, 'c', 0}, Abd[] = {'A', 0, 'b', 0, 'd', 0}, Low[] = {'a', 0};
  EXPECT_EQ(CompareUtf16Names(Abc, Abd, 3, 3), -1);
  EXPECT_EQ(CompareUtf16Names(Abc, Abc, 2, 3), -1);
  EXPECT_EQ(CompareUtf16Names(Abc, Abc, 3, 3), 0);
  // Units are compared by value and case counts: 'a' is 0x61 and 'A' 0x41, so the shorter name is
  // the greater here.
  EXPECT_EQ(CompareUtf16Names(Low, Abc, 1, 3), 1);
  EXPECT_EQ(CompareUtf16WithAscii(Abc, 3, "Abc"), 0);
  EXPECT_EQ(CompareUtf16WithAscii(Abc, 3, "Ab"), 1);
  EXPECT_EQ(CompareUtf16WithAscii(Abc, 3, "Abd"), -1);
  EXPECT_EQ(CompareUtf16WithAscii(Abc, 0, ""), 0);
  EXPECT_EQ(CompareUtf16WithAscii(Abc, 0, "A"), -1);

  std::vector<uint8_t> r(0x60, 0);
  Store32(r.data(), 0x90);
  Store32(&r[4], 0x60);
  r[9] = 4;
  Store16(&r[0x0A], 0x18);
  // The zero bytes before the digits are written as \000 because an octal escape takes up to three
  // digits; \03 would be a single character.
  std::memcpy(&r[0x18], "$\0I\0003\0000\0", 8);
  Store32(&r[0x10], 0x30);
  Store16(&r[0x14], 0x20);
  EXPECT_TRUE(IsIndexRootI30(r.data()));
  // One byte below the least value length. The index allocation test ignores that length, so the
  // same record passes below once its type is 0xA0.
  Store32(&r[0x10], 0x2F);
  EXPECT_FALSE(IsIndexRootI30(r.data()));
  Store32(r.data(), 0xA0);
  EXPECT_TRUE(IsIndexAllocI30(r.data()));
  EXPECT_FALSE(IsDataAttr(r.data()));
}

}  // namespace
