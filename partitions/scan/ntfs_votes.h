// Bounded tables of the NTFS volume scan: votes for values (volume start sectors) and the
// sorted table of index records met on the device. Both stay the same size whatever a disk
// holds, so the scan's memory is fixed.
#pragma once

#include <cstdint>

constexpr int32_t NtfsVoteCapacity = 128;
constexpr int32_t NtfsIndxTableSize = 2048;

struct TVoteEntry {
  int32_t Value;
  int32_t Votes;
  uint8_t Flag;
  uint8_t SecondFlag;
};

// Entries 0..Count-1 in descending order of votes; Entries[Capacity] is "other", the votes of
// values that had to be dropped.
struct TVoteTable {
  int32_t Capacity;
  int32_t Count;
  TVoteEntry Entries[NtfsVoteCapacity + 1];
};

// A zeroed table of Capacity (0..NtfsVoteCapacity) entries.
void InitVoteTable(TVoteTable& Table, int32_t Capacity);
void AddVotes(TVoteTable& Table, int32_t Value, int32_t N, uint8_t Flag);
int32_t GetVotes(const TVoteTable* Table, int32_t Value);
int32_t FindVote(const TVoteTable* Table, int32_t Value);
uint8_t GetVoteFlag(const TVoteTable* Table, int32_t Value);
void SetVoteFlag(TVoteTable* Table, int32_t Value, uint8_t Flag);
// The leading entries with at least 2 votes; a 2 behind an entry of more than 32 is noise.
int32_t CountStrongVotes(const TVoteTable* Table);
// Entry I's value when it is strong, else -1.
int32_t GetStrongVote(const TVoteTable* Table, int32_t I);

struct TIndxEntry {
  int32_t Folder;
  uint16_t Sequence;
  int32_t Sector;
};

// Position of the entry in Table (sorted by folder, sequence, sector as unsigned values), or -1
// with Insert set to where it belongs.
int32_t FindIndxRecord(const TIndxEntry* Table, int32_t Count, int32_t Folder, uint16_t Sequence, int32_t Sector,
                       int32_t& Insert);
// Inserts at Position; a full table drops its last entry.
void InsertIndxRecord(TIndxEntry* Table, int32_t& Count, int32_t Position, const TIndxEntry& Entry);
