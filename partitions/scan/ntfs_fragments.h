// Runs of consecutive MFT records found on a device ("MFT fragments"), the volumes proposed
// from them, and how fragments are matched against a volume's parameters.
#pragma once

#include <cstdint>

#include "partitions/scan/ntfs_votes.h"

constexpr int32_t NtfsMaxFragments = 2048;
constexpr int32_t NtfsMaxCandidates = 32;

struct TFolderRun {
  uint16_t Sequence;
  int32_t FirstLcn;
};

struct TMftFragment {
  uint32_t StartSector;
  int32_t FirstMft;  // -1 undetermined
  uint32_t Count;
  uint32_t RecordSectors;
  uint32_t ClusterSectors;  // 0 undetermined
  uint32_t IndexSectors;    // 0 undetermined
  int32_t ClusterOffset;    // -1 undetermined
  TVoteTable* StartVotes;   // owned, or nil
  uint32_t Passed;
  uint32_t HighestCluster;
  uint32_t MftRecords;
  uint32_t FolderCount;
  int32_t* FolderNumbers;  // owned
  uint32_t IndexRunCount;
  TFolderRun* IndexRuns;  // owned
  uint8_t Selected;
  uint8_t RunsFollowed;
  uint8_t LogOnly;
  uint8_t Spare;
};

struct TNtfsCandidate {
  uint32_t RecordSectors;
  uint32_t ClusterSectors;
  uint32_t IndexSectors;
  int32_t ClusterOffset;
  int32_t StartSector;
  uint32_t SectorCount;
};

struct TFragmentTable {
  int32_t Count;
  TMftFragment Items[NtfsMaxFragments];
  int32_t Order[NtfsMaxFragments];  // by start sector
};

// The fragments chosen for a volume, by first MFT number.
struct TMatchedFragments {
  int32_t Count;
  int32_t Covered;
  int32_t HighestEnd;
  int32_t Items[NtfsMaxFragments];
};

inline uint64_t FragmentEnd(const TMftFragment& F) {
  return uint64_t(F.StartSector) + uint64_t(F.RecordSectors) * F.Count;
}

// The fragment holding Sector, -1 none.
int32_t FindFragmentAt(const TFragmentTable& Table, uint32_t Sector);
// Stores a fragment (the table takes its arrays over); an identical one gives that one's index,
// a full table -1 (the arrays are freed then).
int32_t AddFragment(TFragmentTable& Table, TMftFragment& Fragment);
void FreeFragment(TMftFragment& Fragment);
void FreeFragments(TFragmentTable& Table);

bool FragmentMatchesVolume(const TMftFragment& F, const TNtfsCandidate& P, bool Strict);
void MarkMatchingFragments(const TNtfsCandidate& P, TFragmentTable& Table);
void BuildVolumeFromFragments(TMatchedFragments& List, TFragmentTable& Table, int32_t& RecordTotal);
