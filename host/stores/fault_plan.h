#pragma once

#include <cstdint>
#include <string>

#include "host/machine_description.h"

namespace host {

// The machine-file keys that describe disks besides their paths. Each names a disk by its
// number: 0 for the first disk= line, in the order of the lines, so a line can only name a
// disk declared above it.
//
//   readonly=DISK                            the disk is never written
//   diskfault=DISK:OP:LBA[-LBA]:KIND[:WHEN[:DATA]]
//     OP    read | write | any
//     LBA   a sector number, decimal or hexadecimal with an h: 100, 64h, 5000000000
//     KIND  unreadable | notfound | writeprotect | notready | timeout | mediachange |
//           devicefault | aborted | corrected
//     WHEN  always (the default) | timesN: the first N commands it meets, then the sectors
//           work again | afterN: every command it meets once the disk has served N
//     DATA  zeros (the default) | random | randomSEED | keep: the caller's bytes stay |
//           partial: the command stops at its first failed sector | partialN: and after at
//           most N sectors
//   diskevent=DISK:mediachange:N             the medium changes at the disk's Nth command
//
// e.g. diskfault=0:read:100-103:unreadable:always:zeros, diskfault=0:any:7:timeout:times2.
// False with Error set to what is wrong with Value; Storage is unchanged then.
bool ApplyDiskSetting(const std::string& key, const std::string& value, TStorageDescription& storage,
                      std::string& error);

}  // namespace host
