// Runlists of non-resident NTFS attributes: decoding, the chain of runs over the extents of
// one attribute, VCN and LCN conversion, and moving attribute data through the runs.
#pragma once

#include <cstdint>

#include "disk/engine_reports.h"
#include "disk/extents.h"

struct TAttrDesc;
struct TNtfsFs;

extern const char NtfsRunlistErrorText[];  // "Extended record runlist error"
extern const char NtfsBeyondVolumeText[];  // "read/write beyond the end of volume"

// One pair of a runlist at Cursor with BytesLeft bytes to go: 0 with the run's length and
// Lcn advanced by the pair's delta (Sparse set and Lcn unchanged for a run without clusters);
// -1 at the end marker or on a pair that cannot be decoded. Cursor and BytesLeft move past
// a pair only when it fits.
int32_t DecodeRunPair(const uint8_t*& Cursor, int32_t& BytesLeft, int32_t& Length, int32_t& Lcn, bool& Sparse);

// Fields of a non-resident attribute record (low 32 bits of the VCNs).
int32_t AttrRecordStartVcn(const uint8_t* Record);
int32_t AttrRecordLastVcn(const uint8_t* Record);

// Adds Record (a sized block the extent takes over) as the next extent of the attribute
// whose first descriptor is First; its start VCN must continue the runs so far.
bool AddAttrExtent(TAttrDesc* First, uint8_t* Record, TEngineReports& Reports);
int32_t RunlistRunCount(const TAttrDesc* First);
// The last loaded extent's last VCN + 1; 0 with no extent loaded.
int32_t AttrEndVcn(const TAttrDesc* First);
// Run N over all extents: its LCN (-1 sparse or filler) and length.
bool RunlistGetRun(const TAttrDesc* First, int32_t N, int32_t& Lcn, int32_t& Length);
// The run holding VCN: its index, the LCN at the VCN (-1 sparse) and the clusters left in the
// run from it; -1 at or past the end.
int32_t FindRunOfVcn(const TAttrDesc* First, int32_t Vcn, int32_t& Lcn, int32_t& Left);
int32_t VcnToLcn(const TAttrDesc* First, int32_t Vcn);
int32_t LcnToVcn(const TAttrDesc* First, int32_t Lcn);
int32_t LcnToVcnInExtent(const uint8_t* Record, int32_t Lcn);
// Frees the record copies of the loaded extents.
void UnloadAttrExtents(TAttrDesc* First);

// Buffer.Count bytes at byte Offset of cluster Cluster. The pointer always advances by the
// count. Past the volume's end a read gives zeros; a write never changes the caller's bytes.
int32_t ClusterIo(TNtfsFs& Fs, int32_t Cluster, uint32_t Offset, TTransferBuffer& Buffer);
// Buffer.Count bytes of the attribute from byte Offset of VCN Vcn on. Sparse runs and the
// part past the runs read as zeros; a write that meets them writes nothing there and fails
// with fseBadStructure. Buffer.Count becomes the bytes moved.
int32_t TransferAttrClusters(TNtfsFs& Fs, const TAttrDesc* First, int32_t Vcn, uint32_t Offset,
                             TTransferBuffer& Buffer);
