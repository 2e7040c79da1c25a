#include "host/stores/host_disks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "host/stores/stores_testing.h"

namespace host {
namespace {

class HostDisks : public TStoreFolder {};

// A fake /sys/block and /dev: only whole disks with a size, that can be opened, of the kinds
// a PC has as hard disks.
TEST_F(HostDisks, OnlyReadableDisksWithAMedium) {
  mkdir(PathOf("sys").c_str(), 0755);
  mkdir(PathOf("dev").c_str(), 0755);
  const struct {
    const char* Name;
    const char* Size;
    bool Node;
    bool Listed;
  } kCases[] = {{"sda", "2048", true, true},   {"vdb", "100", true, true},     {"loop0", "0", true, false},
                {"loop1", "64", true, true},   {"ram0", "8192", true, false},  {"sr0", "2048", true, false},
                {"sdc", "2048", false, false}, {"nvme0n1", "4096", true, true}};
  for (const auto& c : kCases) {
    mkdir(PathOf(std::string("sys/") + c.Name).c_str(), 0755);
    std::ofstream(PathOf(std::string("sys/") + c.Name + "/size")) << c.Size << "\n";
    if (c.Node) MakeImage(std::string("dev/") + c.Name, {0});
  }
  const std::vector<std::string> want = {PathOf("dev/loop1"), PathOf("dev/nvme0n1"), PathOf("dev/sda"),
                                         PathOf("dev/vdb")};
  EXPECT_EQ(HostBlockDevices(PathOf("sys"), PathOf("dev")), want);
  EXPECT_TRUE(HostBlockDevices(PathOf("none"), PathOf("dev")).empty());
}

}  // namespace
}  // namespace host
