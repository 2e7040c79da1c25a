/*
 * Checks OpenBlockDeviceStore against loop devices laid over a 1 MiB image of known bytes. What
 * the store reads is compared with those bytes, and what it writes is looked up in the image file
 * behind the device. Refusals are compared by their exact text. A test that uses a loop device
 * starts with NEED_LOOP_DEVICES, before it attaches or looks for one.
 */
#include "host/stores/block_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "host/stores/stores_testing.h"

namespace host {
namespace {

// Block devices here are loop devices over image files of the test folder, which needs root;
// without them the tests that need one are skipped.
class HostBlockDevice : public TStoreFolder {
 protected:
  void SetUp() override {
    TStoreFolder::SetUp();
    Bytes = PatternBytes(1 << 20);
    Image = MakeImage("disk.img", Bytes);
  }
  std::string Attach(const std::string& options = "") {
    const std::string device = AttachLoop(Image, options);
    // A fatal assertion cannot stand in a function that returns a value, so this records the
    // failure and the callers leave on the empty name.
    if (device.empty()) ADD_FAILURE() << "losetup gave no device";
    return device;
  }
  bool CanAttach() const { return geteuid() == 0 && !CommandOutput("command -v losetup").empty(); }

  std::vector<uint8_t> Bytes;
  std::string Image;
};

// A macro, because GTEST_SKIP returns from the function it stands in; inside a helper function it
// would end the helper and the test would run on.
#define NEED_LOOP_DEVICES() \
  if (!CanAttach()) GTEST_SKIP() << "loop devices need root and losetup"

TEST_F(HostBlockDevice, OpensReadOnlyWithTheKernelsSizesAndRefusesWrites) {
  NEED_LOOP_DEVICES();
  struct {
    const char* Options;
    bool Writable;
    uint32_t SectorSize;
  } kCases[] = {
      {"", false, 512},            // read-only unless the machine is writable
      {"--read-only", true, 512},  // writable, but the kernel says read-only
      {"--sector-size 4096", false, 4096},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Options);
    const std::string device = Attach(c.Options);
    if (device.empty()) continue;
    std::string error;
    std::unique_ptr<TStore> store = OpenBlockDeviceStore(device, c.Writable, error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_EQ(store->SectorSize(), c.SectorSize);
    // The same 1 MiB is 2048 sectors of 512 bytes or 256 of 4096.
    EXPECT_EQ(store->SectorCount(), Bytes.size() / c.SectorSize);
    EXPECT_TRUE(store->ReadOnly());
    std::vector<uint8_t> buffer(size_t(8) * c.SectorSize);
    // Starting at sector 3 shows that the sector size enters the offset: byte 1536 with 512-byte
    // sectors, 12288 with 4096.
    EXPECT_TRUE(store->Read(3, 8, buffer.data()).Ok());
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), Bytes.begin() + 3 * std::ptrdiff_t(c.SectorSize)));
    const TStoreResult write = store->Write(1, 2, buffer.data());
    // The refused write covers two sectors, and the result must name both by number.
    EXPECT_EQ(FailureText(write), "1:write protected 2:write protected");
    EXPECT_TRUE(store->Flush());
    EXPECT_EQ(FileBytes(Image), Bytes);
    // The store is destroyed before the device under it is detached.
    store.reset();
    DetachLoop(device);
  }
}

TEST_F(HostBlockDevice, AWritableDeviceIsWrittenThrough) {
  NEED_LOOP_DEVICES();
  const std::string device = Attach();
  if (device.empty()) return;
  std::string error;
  std::unique_ptr<TStore> store = OpenBlockDeviceStore(device, true, error);
  ASSERT_NE(store, nullptr) << error;
  EXPECT_FALSE(store->ReadOnly());
  const std::vector<uint8_t> data = PatternBytes(2 * 512, 3);
  // Sectors 2046 and 2047 are the last two of 2048, so a store that counts one sector too few
  // fails here.
  EXPECT_TRUE(store->Write(2046, 2, data.data()).Ok());
  EXPECT_TRUE(store->Flush());
  store.reset();
  // Starting from the whole original image also proves that the write changed no other sector.
  std::vector<uint8_t> expected = Bytes;
  std::copy(data.begin(), data.end(), expected.begin() + 2046 * 512);
  EXPECT_EQ(FileBytes(Image), expected);
}

// O_EXCL fails on a device that is mounted or held open exclusively: the same refusal.
TEST_F(HostBlockDevice, AWritableOpenOfADeviceInUseIsRefused) {
  NEED_LOOP_DEVICES();
  const std::string device = Attach();
  if (device.empty()) return;
  // On a block device O_EXCL without O_CREAT takes the exclusive claim that a mount would take.
  // The descriptor has to stay open until both opens below have been tried.
  const int holder = open(device.c_str(), O_RDONLY | O_EXCL);
  ASSERT_GE(holder, 0);
  std::string error;
  EXPECT_EQ(OpenBlockDeviceStore(device, true, error), nullptr);
  EXPECT_EQ(error, "disk \"" + device + "\" is in use (mounted?) and cannot be opened for writing");
  // Reading needs no exclusive hold.
  EXPECT_NE(OpenBlockDeviceStore(device, false, error), nullptr) << error;
  close(holder);
}

// These need no loop device.
TEST_F(HostBlockDevice, WhatIsNoBlockDeviceIsRefused) {
  // The first two paths open without trouble and are refused by the type check after it; the last
  // fails in open itself, hence the other wording.
  struct {
    std::string Path;
    std::string Error;
  } kCases[] = {
      {"/dev/null", "disk \"/dev/null\" is not a block device"},
      {Image, "disk \"" + Image + "\" is not a block device"},
      {PathOf("none"), "cannot open disk \"" + PathOf("none") + "\": No such file or directory"},
  };
  for (const auto& c : kCases) {
    std::string error;
    EXPECT_EQ(OpenBlockDeviceStore(c.Path, false, error), nullptr) << c.Path;
    EXPECT_EQ(error, c.Error);
  }
}

// A loop device with nothing attached stands for a drive without a medium: its size is 0.
TEST_F(HostBlockDevice, ADeviceWithoutMediumIsRefused) {
  NEED_LOOP_DEVICES();
  // Without a file name, losetup --find prints the first unused device and attaches nothing.
  const std::string device = CommandOutput("losetup --find 2>/dev/null");
  if (device.empty()) GTEST_SKIP() << "no free loop device";
  std::string error;
  std::unique_ptr<TStore> store = OpenBlockDeviceStore(device, false, error);
  // Another process can take the device between the search and the open. The test is skipped only
  // if a store came back and losetup now lists the device; otherwise the checks below decide.
  if (store && !CommandOutput("losetup --noheadings --list " + device).empty())
    GTEST_SKIP() << "another process attached " << device << " meanwhile";
  EXPECT_EQ(store, nullptr);
  EXPECT_EQ(error, "disk \"" + device + "\" has no medium (its size is 0)");
}

}  // namespace
}  // namespace host
