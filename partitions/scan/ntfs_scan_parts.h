// The steps of the NTFS volume scan that its parts call on one another.
#pragma once

#include <cstdint>

#include "partitions/scan/ntfs_scan.h"

// Reads the FILE record at Sector into State.Record with its update sequence applied; its
// size in Size. False when there is no sound FILE record.
bool ReadScanFileRecord(TNtfsScanState& State, uint32_t Sector, uint32_t& Size);
void ExploreFileRecord(TNtfsScanState& State, uint32_t Sector);
void ExploreMftArea(TNtfsScanState& State, int32_t FirstMft, uint32_t RecordSectors, uint32_t Sector, uint32_t Span);
void FollowMftRuns(TNtfsScanState& State);
void ReadVotedBootSectors(TNtfsScanState& State, bool RangeOnly);
void EvaluateStartSector(TNtfsScanState& State, uint32_t Start, int32_t Minimum);
int32_t CountFolderConfirmations(TNtfsScanState& State, TMftFragment& F, uint32_t Start);
void VoteFromIndxTable(TNtfsScanState& State, uint32_t ClusterSectors, int32_t Folder, uint16_t Sequence, int32_t Lcn,
                       TVoteTable& Votes);
void AnalyseIndxRecord(TNtfsScanState& State, uint32_t Sector, uint32_t RecordSectors);
// The MFT (or its mirror) a boot sector puts at Sector, explored as a fragment; RecordSectors
// from the boot sector (BootRecordSectors).
void ExploreMftFromBoot(TNtfsScanState& State, uint64_t Sector, uint32_t RecordSectors, bool IsMft);
uint32_t BootRecordSectors(const uint8_t* Boot, uint32_t Bps, uint32_t ClusterSectors);
