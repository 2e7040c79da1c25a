// The scan for lost FAT volumes: folder sectors are looked for over a range of device sectors,
// coarse to fine, and the first sector of each folder, whose "." and ".." entries name the
// folder's own cluster and its parent's, places a volume by its sectors per cluster and the
// device sector of cluster 2. Each such pair is a candidate; later folders that fit it vote
// for it. A new candidate is evaluated at once: the sectors below its data start are searched
// for the root folder area, the FAT copies and the boot sector.
//
// The scan advances in steps (FatScanStep), one block of sectors each, so that a window can
// run it from the idle loop; the state lives with the device's partition information.
#pragma once

#include <cstdint>

#include "partitions/partition_info.h"
#include "partitions/scan/scan_sieve.h"

constexpr int32_t kMaxFatCandidates = 32;
constexpr int32_t kFolderTableGrowth = 1024;
constexpr int32_t kFolderTableLimit = 99328;  // folder sectors recorded at most
constexpr uint32_t kScanBlockBytes = 65536;

// FS types of a candidate.
constexpr uint8_t fstUnknown = 0;
constexpr uint8_t fstFat16 = 1;  // FAT16 table sectors were found
constexpr uint8_t fstFat32 = 2;

struct TFatCandidate {
  int32_t SectorsPerCluster;
  int64_t DataStart;      // device sector of cluster 2
  int64_t RootAreaStart;  // FAT16: first sector of the fixed root folder; -1 unknown
  int64_t RootCluster;    // FAT32: the root folder's cluster; -1 unknown
  int64_t FatStart;       // first sector of the first FAT; -1 unknown
  uint8_t Fat1Found;
  uint8_t Fat2Found;
  int64_t BootSector;  // device sector of the boot sector (possibly its backup); -1 unknown
  uint8_t FsType;
  int32_t Votes;  // folder starts that fit; 1 at creation
  uint8_t Evaluated;
};

// What the scan tells the window that shows it (the window belongs to the application).
class TFatScanWindow {
 public:
  virtual ~TFatScanWindow() = default;
  // A candidate was added; Count candidates are known now.
  virtual void CandidateAdded(int32_t Count) = 0;
  // The state is freed: the window goes with it.
  virtual void Dispose() = 0;
};

struct TFatScanState {
  TDisk* Disk;
  int32_t FolderCount;  // entries of Folders
  int32_t FolderCapacity;
  int32_t* Folders;   // every folder sector analysed, in the order met
  int32_t BlockSize;  // sectors read per step
  int64_t Step;       // distance between the positions of the current pass, a power of two
  int64_t Position;   // next sector to examine
  int64_t PassStart;
  int64_t Half;  // offset of the current pass's positions
  uint8_t RangeChanged;
  int64_t First;
  int64_t Last;            // 0: no range yet
  uint8_t* Buffer;         // the block buffer, owned by the scan window while a scan runs
  int32_t BufferCapacity;  // in sectors
  int32_t BufferBytes;
  TFatScanWindow* Window;  // nullptr until made; disposed with the state
  int32_t CandidateCount;
  TFatCandidate Candidates[kMaxFatCandidates];
  int32_t Selected;  // -1 none
  int32_t FolderSectorCount;
  TScanSieve* Sieve;  // the sectors of this range read and passed over while the buffer lives
};

// Makes the scan state of the disk of Info (kept in Info.FatScan); false when memory runs out.
bool EnsureFatScanState(TPartitionInfo& Info);
// A new range restarts the passes (not the candidates); an unchanged one does nothing.
void SetFatScanRange(TFatScanState& State, int64_t First, int64_t Last);
// One block of the scan. The scan is over when the step has fallen below the block size;
// the block buffer is then released.
void FatScanStep(TFatScanState& State);
void ReleaseFatScanBuffer(TFatScanState& State);
// A block buffer of 64 KiB rounded up to whole sectors; false when memory runs out.
bool AllocFatScanBuffer(TFatScanState& State);
// Disposes the window and frees the folder table and the buffer; the record stays.
void FreeFatScanState(TFatScanState& State);
// The record as well; nullptr is ignored.
void DisposeFatScanState(TFatScanState* State);

// The steps of the scan, open to the tests.
void AnalyseFolderSector(TFatScanState& State, const uint8_t* Sector, int64_t At, bool StartsFolder);
void AddFatCandidate(TFatScanState& State, int64_t DataStart, int32_t SectorsPerCluster);
void EvaluateFatCandidate(TFatScanState& State, int32_t Index);

// The candidate list's row: "%4lu: %5lu %10lu" of Row, the cluster bytes and the data start,
// the FS type, the flags at columns 29 (boot), 34 (FAT1), 39 (FAT2), 44 (root) and the votes
// from column 47.
constexpr int32_t kFatCandidateRowSize = 64;
void FormatFatCandidateRow(const TFatCandidate& Candidate, int32_t Row, uint32_t BytesPerSector,
                           char (&Text)[kFatCandidateRowSize]);

// The volume a candidate describes, as its boot sector (or the backup found) gives it: first
// device sector and length; false without a usable boot sector.
bool GetFatCandidateExtent(TDisk& Disk, const TFatCandidate& Candidate, int64_t& Start, int64_t& Sectors);
