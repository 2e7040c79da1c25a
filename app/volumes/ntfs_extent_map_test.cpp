// The cluster -> MFT record map of the NTFS volumes of the fixtures against istat's runs, and
// how its reading shows progress and stops.
#include "app/volumes/ntfs_extent_map.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fs/extent_map.h"
#include "fs/ntfs/ntfs_reference_testing.h"

namespace {

class NtfsMftClusterMap : public ntfsref::TNtfsReferenceTest {
 protected:
  // The owner the map gives Cluster; -1 when no run holds it.
  int32_t OwnerOf(int32_t Cluster) const {
    const TExtentMap& Map = *Fs->MftClusterMap;
    const int32_t Entry = Map.EntryAtPos(Map.FindFloorLast(Cluster));
    if (Entry < 0) return -1;
    const int32_t Start = Map.GetField(Entry, emStart);
    if (Cluster < Start || Cluster >= Start + Map.GetField(Entry, emLength)) return -1;
    return Map.GetField(Entry, emValue);
  }
  // Whether the map's owner of a run of record N's file is right: N itself (0 as its mark) or
  // an extension record of it, which holds the attribute.
  bool OwnedBy(int32_t Owner, int32_t N) {
    if (Owner == (N == 0 ? emNumberMask : N)) return true;
    if (Owner <= 0 || Owner >= emNumberMask) return false;
    const std::vector<uint8_t> r = Record(Owner);
    return !r.empty() && (NtLoad64(&r[0x20]) & 0xFFFFFFFFFFFFull) == uint64_t(N);
  }
};

// Every run istat gives for a file in use is in the map as its record's.
TEST_F(NtfsMftClusterMap, EveryRunOfEveryRecordInUseIsIstats) {
  static const std::regex RunLine(R"(^\s*Starting address: (\d+), length: (\d+)\s*$)");
  for (const ntfsref::TVolumeImage& v : Volumes) {
    SCOPED_TRACE(v.Name);
    if (!OpenVolume(v)) continue;
    ASSERT_TRUE(ScanMftRecords(Fs));
    ASSERT_NE(Fs->MftClusterMap, nullptr);
    std::vector<int32_t> InUse;
    std::istringstream Ils(Output("ils -a " + TskImage));
    for (std::string l; std::getline(Ils, l);)
      // ils also lists a folder of orphans numbered past the MFT.
      if (!l.empty() && std::isdigit(uint8_t(l[0])) && std::stoul(l) < Fs->MftRecordCount)
        InUse.push_back(std::stoi(l));
    ASSERT_FALSE(InUse.empty());
    const std::vector<std::string> Shown = PerRecord(InUse, "istat -r " + TskImage + " $R");
    int32_t Runs = 0;
    for (size_t i = 0; i < InUse.size(); i++) {
      const int32_t n = InUse[i];
      std::istringstream Lines(Shown[i]);
      for (std::string l; std::getline(Lines, l);) {
        std::smatch m;
        if (!std::regex_match(l, m, RunLine)) continue;
        const int32_t First = std::stoi(m[1].str()), Length = std::stoi(m[2].str());
        Runs++;
        for (int32_t c = First; c < First + Length; c++) {
          const int32_t Owner = OwnerOf(c);
          if (!OwnedBy(Owner, n)) {
            ADD_FAILURE() << "record " << n << ", cluster " << c << ": owner " << Owner;
            break;
          }
        }
      }
    }
    EXPECT_GT(Runs, 10);
    // Built again, the map is the same, not twice as long.
    const int32_t Entries = Fs->MftClusterMap->Count;
    ScanMftRecords(Fs);
    EXPECT_EQ(Fs->MftClusterMap->Count, Entries);
  }
}

// Progress after each batch of records; Esc asks, and Yes ends the reading with what was
// entered so far, No goes on.
TEST_F(NtfsMftClusterMap, ProgressAfterEachBatchAndAConfirmedBreakKeepsWhatWasRead) {
  ASSERT_FALSE(Volumes.empty());
  ASSERT_TRUE(OpenVolume(Volumes.front()));
  Disk->Settings.Buffer = int32_t(4 * Fs->BytesPerMftRecord);
  const size_t Batches = (Fs->MftRecordCount + 3) / 4;
  Reports.BreakAnswer = 1;
  Reports.Answers[qnBreakProcess] = anYes;
  ScanMftRecords(Fs);
  const std::string Percent = std::to_string(4 * 100 / Fs->MftRecordCount) + "%";
  ASSERT_EQ(Reports.ProgressTexts.size(), 2u);
  EXPECT_EQ(Reports.ProgressTexts[0], " MFT record:           4 " + Percent + "  Press <ESC> to cancel");
  EXPECT_EQ(Reports.ProgressTexts[1], "(end)");
  EXPECT_EQ(Reports.Questions, std::vector<TQuestion>{qnBreakProcess});
  // Only the first four records' runs: $MFT's own among them, as record 0's mark.
  const TExtentMap& Map = *Fs->MftClusterMap;
  ASSERT_GT(Map.Count, 0);
  const int32_t Partial = Map.Count;
  for (int32_t e = 0; e < Map.Count; e++) {
    const int32_t Owner = Map.GetField(e, emValue);
    EXPECT_TRUE(Owner == emNumberMask || (Owner >= 1 && Owner < 4)) << Owner;
  }
  EXPECT_EQ(OwnerOf(int32_t(Fs->MftCluster)), emNumberMask);

  // No: every batch is read, each asked about.
  Reports.Answers[qnBreakProcess] = anNo;
  Reports.ProgressTexts.clear();
  Reports.Questions.clear();
  ScanMftRecords(Fs);
  EXPECT_EQ(Reports.ProgressTexts.size(), Batches + 1);
  EXPECT_EQ(Reports.Questions.size(), Batches);
  EXPECT_GT(Fs->MftClusterMap->Count, Partial);
}

}  // namespace
