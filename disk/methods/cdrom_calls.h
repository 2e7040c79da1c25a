// The CD-ROM extension driver (int 2Fh 15xxh) for the CD driver access method, below the
// primitives of disk/access_methods.h.
#pragma once

#include <cstdint>

#include "disk/disk.h"
#include "disk/disk_errors.h"
#include "disk/engine_reports.h"

// A Red Book address (frame in bits 0-7, second in 8-15, minute from 16) as a logical block.
int32_t MsfToLba(uint32_t RedBook);
bool CdromCheckDrive(uint8_t Drive);
// Length bytes of the control block Block through an IOCTL input request; false when the
// call failed or the driver reported an error in the request's status word. A call that
// failed or came back with carry shows the returned flags on Reports' status line.
bool CdromIoctlInput(uint8_t Drive, uint8_t* Block, uint16_t Length, TEngineReports& Reports);
bool CdromVolumeSize(uint8_t Drive, TDriveIdentity& Identity, TEngineReports& Reports);
TDiskError CdromReadVtoc(uint8_t Drive, uint16_t Index, void* Buffer, uint16_t& Returned);
