/*
 * Pins down the order and overflow rules of the vote table and the index record table. The vote
 * tests fill small tables through AddVotes and compare the value order, the "other" slot and the
 * strong count; the index test inserts at the positions FindIndxRecord returns, as the scan does.
 */
#include "partitions/scan/ntfs_votes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Values in table order, so that one comparison checks both content and ranking.
std::vector<int32_t> ValuesOf(const TVoteTable& T) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < T.Count; i++) v.push_back(T.Entries[i].Value);
  return v;
}

TEST(NtfsVotes, FullTableTakesOnlyValuesWithEnoughVotes) {
  TVoteTable T;
  InitVoteTable(T, 3);
  AddVotes(T, 100, 5, 0);
  AddVotes(T, 200, 4, 0);
  AddVotes(T, 300, 3, 0);
  AddVotes(T, 400, 2, 0);  // fewer than the last entry: only "other" grows
  EXPECT_EQ(ValuesOf(T), (std::vector<int32_t>{100, 200, 300}));
  EXPECT_EQ(T.Entries[3].Votes, 2);
  AddVotes(T, 500, 4, 0);  // replaces the highest-placed entry it reaches: 200, and goes first of the 4s
  EXPECT_EQ(ValuesOf(T), (std::vector<int32_t>{100, 500, 300}));
  // The 2 votes turned away before plus the 4 of the displaced 200.
  EXPECT_EQ(T.Entries[3].Votes, 6);
  EXPECT_EQ(GetVotes(&T, 200), 0);
}

TEST(NtfsVotes, EqualVotesPutTheLatestChangeFirstAndKeepFlags) {
  TVoteTable T;
  InitVoteTable(T, 8);
  AddVotes(T, 1, 2, 1);
  AddVotes(T, 2, 1, 0);
  AddVotes(T, 2, 1, 7);  // a present value keeps its flag
  // Both values have 2 votes; 2 was changed last and so comes first.
  EXPECT_EQ(ValuesOf(T), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(GetVoteFlag(&T, 2), 0);
  EXPECT_EQ(GetVoteFlag(&T, 1), 1);
  SetVoteFlag(&T, 99, 1);  // absent: nothing
  EXPECT_EQ(T.Count, 2);
}

TEST(NtfsVotes, ZeroCapacityTableStaysEmpty) {
  TVoteTable T;
  InitVoteTable(T, 0);
  AddVotes(T, 1, 5, 0);
  EXPECT_EQ(T.Count, 0);
  // With no capacity, slot 0 is the "other" slot, and even that takes no votes.
  EXPECT_EQ(T.Entries[0].Votes, 0);
}

TEST(NtfsVotes, StrongVotes) {
  struct TCase {
    std::vector<int32_t> Votes;
    int32_t Strong;
  };
  // The limit is more than 32 directly before a 2: 33, 2 stops after one, while in 33, 3, 2 the 3
  // stands between them.
  const TCase Cases[] = {{{40, 2, 2}, 1}, {{10, 2}, 2}, {{1}, 0}, {{33, 3, 2}, 3}, {{33, 2}, 1}, {{}, 0}};
  for (const TCase& C : Cases) {
    TVoteTable T;
    InitVoteTable(T, 8);
    // Votes are added in descending order, so the table keeps the order of the case.
    for (size_t i = 0; i < C.Votes.size(); i++) AddVotes(T, int32_t(i), C.Votes[i], 0);
    EXPECT_EQ(CountStrongVotes(&T), C.Strong) << C.Votes.size();
  }
  EXPECT_EQ(CountStrongVotes(nullptr), 0);
  TVoteTable T;
  InitVoteTable(T, 8);
  AddVotes(T, 7, 2, 0);
  AddVotes(T, 8, 1, 0);
  EXPECT_EQ(GetStrongVote(&T, 0), 7);
  EXPECT_EQ(GetStrongVote(&T, 1), -1);
  EXPECT_EQ(GetStrongVote(&T, 2), -1);
}

TEST(NtfsIndxTable, SortedAsUnsignedAndFullTableDropsItsLast) {
  std::vector<TIndxEntry> Table(NtfsIndxTableSize);
  int32_t Count = 0, At = 0;
  const TIndxEntry Entries[] = {{5, 1, 300}, {5, 1, 100}, {-1, 0, 0}, {5, 0, 900}, {2, 9, 1}};
  for (const TIndxEntry& E : Entries) {
    ASSERT_EQ(FindIndxRecord(Table.data(), Count, E.Folder, E.Sequence, E.Sector, At), -1);
    InsertIndxRecord(Table.data(), Count, At, E);
  }
  const int32_t Order[][3] = {{2, 9, 1}, {5, 0, 900}, {5, 1, 100}, {5, 1, 300}, {-1, 0, 0}};
  for (int32_t i = 0; i < 5; i++) {
    EXPECT_EQ(Table[size_t(i)].Folder, Order[i][0]);
    EXPECT_EQ(Table[size_t(i)].Sector, Order[i][2]);
  }
  EXPECT_EQ(FindIndxRecord(Table.data(), Count, 5, 1, 300, At), 3);
  Count = NtfsIndxTableSize;
  // Folder 77 marks the last slot, to show that the insertion at the front pushes it out.
  Table[NtfsIndxTableSize - 1] = {77, 0, 0};
  InsertIndxRecord(Table.data(), Count, 0, {1, 1, 1});
  EXPECT_EQ(Count, NtfsIndxTableSize);
  EXPECT_EQ(Table[0].Folder, 1);
  EXPECT_NE(Table[NtfsIndxTableSize - 1].Folder, 77);
}

}  // namespace
