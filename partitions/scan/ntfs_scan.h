// The scan of a device for lost NTFS volumes. It samples a sector range coarse to fine, one
// block per step, grows every FILE record it meets into an MFT fragment, keeps the index
// records that tell their folder, and lets fragments, folders and boot sectors vote for volume
// start sectors; the candidates are the volumes the votes agree on.
#pragma once

#include <cstdint>

#include "disk/disk.h"
#include "partitions/scan/ntfs_fragments.h"
#include "partitions/scan/ntfs_votes.h"
#include "partitions/scan/scan_sieve.h"

constexpr uint32_t NtfsScanBlockBytes = 0x8000;

class TNtfsScanWindow;

struct TNtfsScanState {
  TDisk* Disk;
  TFragmentTable* Fragments;
  uint32_t RangeFirst, RangeLast;
  uint32_t Block;  // sectors per sample
  uint32_t Step;
  uint32_t PassFirst;
  uint32_t Shift;
  uint32_t NextSector;
  uint8_t RangeChanged;
  TIndxEntry* Indx;
  int32_t IndxCount;
  int32_t IndxMet;
  TVoteTable StartVotes;  // Flag: evaluated; SecondFlag: its boot sector was read
  uint32_t MaxMft;
  uint32_t LastSector;
  uint32_t Total, Scanned;
  int32_t CandidateCount;
  TNtfsCandidate Candidates[NtfsMaxCandidates];
  int32_t Selected;
  uint8_t* Buffer;  // a block, at most NtfsScanRecordMax bytes
  uint8_t* Record;  // one record
  uint8_t* Batch;   // records read together while a fragment grows
  uint32_t BufferSectors;
  TNtfsScanWindow* Window;  // the window showing the scan, nil until made; not in the log
  TScanSieve* Sieve;        // the sectors of this range read and passed over, or nullptr
};

// Sets up a zeroed state for Disk; false (nothing kept) when memory runs out.
bool PrepareNtfsScan(TNtfsScanState& State, TDisk& Disk);
void FreeNtfsScanState(TNtfsScanState& State);
void SetNtfsScanRange(TNtfsScanState& State, uint32_t First, uint32_t Last);
// Whether every sample of the range has been taken.
bool IsNtfsScanComplete(const TNtfsScanState& State);
// The sector the next block is read from, moving on to the next pass when one ends; -1 once
// every sample of the range has been taken.
int64_t NextNtfsSample(TNtfsScanState& State);
// One block; false once the scan is complete.
bool NtfsScanStep(TNtfsScanState& State);
// The candidates from the fragments as they stand.
void BuildNtfsCandidates(TNtfsScanState& State);
// The rebuild the scan runs after each find: with no candidate chosen, the first becomes the
// chosen one and the fragments that do not fit it are unselected.
void RefreshNtfsCandidates(TNtfsScanState& State);
