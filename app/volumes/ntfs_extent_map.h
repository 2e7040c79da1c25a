// The NTFS volume's map from clusters to the MFT records that own them, read from every record
// in use: what the clusters map shows and the owner of a cluster is looked up in.
#pragma once

#include <cstdint>

#include "fs/ntfs/ntfs_fs.h"

// Rebuilds Fs's cluster map (its MftClusterMap) from the runs of the non-resident attributes
// of every MFT record in use; record 0 is entered as emNumberMask. Progress and Esc (confirmed
// with qnBreakProcess) go through the disk's reports; a stop or a record that cannot be read
// leaves the map with what was entered. Nothing without a $MFT $DATA. Always true.
bool ScanMftRecords(TNtfsFs* Fs);
