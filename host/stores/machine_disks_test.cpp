/*
 * Tests the way from a disk's path or description to an open store. The first test calls
 * OpenDiskStore alone, the next two fill a local set through OpenDisks, and the last goes through
 * BuildMachine to the set shared by the process. That set outlives a test, so the fixture empties
 * it in TearDown.
 */
#include "host/stores/machine_disks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/machine.h"
#include "host/options.h"
#include "host/stores/stores_testing.h"

namespace host {
namespace {

class HostMachineDisks : public TStoreFolder {
 protected:
  void SetUp() override {
    TStoreFolder::SetUp();
    Bytes = PatternBytes(64 * 512);
    Image = MakeImage("disk.img", Bytes);
  }
  void TearDown() override {
    // Closes the stores before the base class's TearDown, so none stays open on this test's image
    // or shows up in the next test.
    MachineDisks().Clear();
    TStoreFolder::TearDown();
  }

  std::vector<uint8_t> Bytes;
  std::string Image;
};

TEST_F(HostMachineDisks, WhatCannotBeADiskIsRefusedInOneLine) {
  const std::string empty = MakeImage("empty.img", {});
  const std::string fifo = PathOf("fifo");
  // OpenDiskStore judges by stat, without opening the path; a plain read-only open of a FIFO would
  // wait for a writer.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct {
    std::string Path;
    std::string Error;
  } kCases[] = {
      {PathOf("none.img"), "cannot open disk \"" + PathOf("none.img") + "\": No such file or directory"},
      {Root, "disk \"" + Root + "\" is a folder, not an image file or a block device"},
      {empty, "disk image \"" + empty + "\" is empty"},
      {"/dev/null", "disk \"/dev/null\" is not an image file or a block device"},
      {fifo, "disk \"" + fifo + "\" is not an image file or a block device"},
  };
  for (const auto& c : kCases) {
    std::string error;
    EXPECT_EQ(OpenDiskStore(c.Path, true, false, error), nullptr) << c.Path;
    EXPECT_EQ(error, c.Error);
  }
}

TEST_F(HostMachineDisks, EachDiskGetsItsOptions) {
  TMachine m;
  std::string error;
  // Both disks are the same image, so whatever differs between the two stores comes from their
  // options.
  ASSERT_TRUE(ParseMachineText("disk=" + Image + "\ndisk=" + Image +
                                   "\nreadonly=1\ndiskfault=1:read:3-4:unreadable\ndiskevent=1:mediachange:2\n",
                               "m.txt", "", m, error))
      << error;
  TDiskSet disks;
  ASSERT_TRUE(OpenDisks(m.Storage, disks, error)) << error;
  ASSERT_EQ(disks.Count(), 2u);
  EXPECT_EQ(disks.Path(1), Image);
  EXPECT_EQ(disks.Disk(2), nullptr);
  TStore& plain = *disks.Disk(0);
  TStore& faulty = *disks.Disk(1);
  EXPECT_FALSE(plain.ReadOnly());
  EXPECT_TRUE(faulty.ReadOnly());
  std::vector<uint8_t> buffer(8 * 512);
  EXPECT_TRUE(plain.Read(0, 8, buffer.data()).Ok());
  // The order of these commands matters: the first read meets the faulty sectors, the second meets
  // the change of medium, and only then is the generation 1.
  EXPECT_EQ(FailureText(faulty.Read(0, 8, buffer.data())), "3:unreadable 4:unreadable");
  EXPECT_EQ(FailureText(faulty.Read(0, 1, buffer.data())), "0:media changed");
  EXPECT_EQ(faulty.MediaGeneration(), 1u);
  // The change of medium was reported once, so this command gets the ordinary refusal of a
  // read-only disk.
  EXPECT_EQ(FailureText(faulty.Write(9, 1, buffer.data())), "9:write protected");
  EXPECT_EQ(FileBytes(Image), Bytes);
}

TEST_F(HostMachineDisks, OneDiskThatCannotBeOpenedLeavesNone) {
  TStorageDescription storage;
  // The good image comes first, so that one store is already in the set when the second fails and
  // has to be dropped.
  storage.Disks = {Image, PathOf("missing.img")};
  TDiskSet disks;
  std::string error;
  EXPECT_FALSE(OpenDisks(storage, disks, error));
  EXPECT_EQ(disks.Count(), 0u);
  EXPECT_NE(error.find("missing.img"), std::string::npos) << error;
}

TEST_F(HostMachineDisks, BuildMachineOpensTheDisksOfTheMachine) {
  TMachine m;
  m.Storage.Disks = {Image};
  BuildMachine(m);
  ASSERT_EQ(MachineDisks().Count(), 1u);
  // The image is 64 x 512 bytes, so a count of 64 shows that this file was opened.
  EXPECT_EQ(MachineDisks().Disk(0)->SectorCount(), 64u);
  // A machine without disks must also drop the stores of the one before it.
  BuildMachine(TMachine{});
  EXPECT_EQ(MachineDisks().Count(), 0u);
}

}  // namespace
}  // namespace host
