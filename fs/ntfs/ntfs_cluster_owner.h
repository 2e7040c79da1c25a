// Which MFT record owns a cluster of the volume: from $MFT's own runs, from the volume's MFT
// cluster map, or by reading every record.
#pragma once

#include <cstdint>

struct TNtfsFs;

extern const char NtfsOwnerScanText[];  // the progress line of the record scan

// The base record owning cluster Lcn (Offset: the byte inside it). Record becomes the MFT
// record holding the attribute that maps the cluster and Instance that attribute's instance;
// for a cluster of $MFT's own data the owner is record 0 and Record the record stored at
// Offset. Without an answer from the cluster map (none, or one that cannot hold the
// cluster), Scan reads every record with progress shown; the first record in use that maps
// the cluster answers, else the first record not in use that does. Esc abandons the scan.
// -1 with Record -1 when no record owns the cluster.
int32_t MftClusterToRecord(TNtfsFs* Fs, int32_t Lcn, uint32_t Offset, int32_t& Record, int32_t& Instance, bool Scan);
