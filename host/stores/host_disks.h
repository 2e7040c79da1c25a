#pragma once

#include <string>
#include <vector>

namespace host {

// The whole-disk block devices of the Linux host that this user may open for reading, in
// the order of /sys/block: the hard disks of a machine built from the host (no --disk=).
// RAM disks, unattached loop devices, CD drives and devices without a medium are left out.
// Root names the sysfs and /dev folders (tests give their own).
std::vector<std::string> HostBlockDevices(const std::string& sysBlock = "/sys/block", const std::string& dev = "/dev");

}  // namespace host
