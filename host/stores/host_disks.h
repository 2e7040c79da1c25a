#pragma once

#include <string>
#include <vector>

#include "host/machine_description.h"

namespace host {

// The whole-disk block devices of the Linux host that this user may open for reading, in
// the order of /sys/block: the hard disks of a machine built from the host (no --disk=).
// RAM disks, unattached loop devices, CD drives and devices without a medium are left out.
// Root names the sysfs and /dev folders (tests give their own).
std::vector<std::string> HostBlockDevices(const std::string& sysBlock = "/sys/block", const std::string& dev = "/dev");

// Gives Storage the host's block devices as its disks. With Writable, a device that cannot be
// had for writing (mounted, or held by another exclusive user) is taken read-only, so that it
// can still be looked at and the start does not fail on it.
void AddHostDisks(TStorageDescription& storage);

}  // namespace host
