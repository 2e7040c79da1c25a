// The volume layout, the attributes of every MFT record and every runlist of the fixture
// images, against fsstat, istat and ntfsinfo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_raw.h"
#include "fs/ntfs/ntfs_reference_testing.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "platform/memblock.h"

namespace {

using ntfsref::Utf8;

// ntfsinfo -v dumps no value it cannot read in one piece, and says so; the runlists come
// before that.
bool NtfsinfoValueLimit(const std::string& Line) {
  static const std::regex Said(
      R"(^(Corrupt attribute 0x[0-9a-f]+ in inode \d+|Failed to read \S+ attribute: Value too large for defined data type)$)");
  return std::regex_match(Line, Said);
}

class NtfsReference : public ntfsref::TNtfsReferenceTest {
 protected:
  // fsstat's number after Label (the first of a range), from the line that starts with it.
  static int64_t Field(const std::string& Text, const std::string& Label, bool RangeTop = false) {
    std::istringstream Lines(Text);
    for (std::string Line; std::getline(Lines, Line);) {
      if (Line.rfind(Label, 0) != 0) continue;
      std::string Value = Line.substr(Label.size());
      if (RangeTop) Value = Value.substr(Value.find('-') + 1);
      return std::stoll(Value);
    }
    ADD_FAILURE() << "fsstat gives no " << Label;
    return -1;
  }

  // istat's line of an attribute: "TYPE-INSTANCE NAME RESIDENCY size SIZE [init INIT]", the
  // instance left out where Instance is false.
  static std::string AttrLine(uint32_t Type, const std::string& Instance, const std::string& Name,
                              std::string Residency, int64_t Size, int64_t Init) {
    std::string s =
        std::to_string(Type) + "-" + Instance + " " + Name + " " + Residency + " size " + std::to_string(Size);
    return Init >= 0 ? s + " init " + std::to_string(Init) : s;
  }

  // The attributes of istat's output for one record, in its order.
  static std::vector<std::string> IstatAttributes(const std::string& Text, bool WithInstances) {
    static const std::regex Line(
        R"(^Type: \S+ \((\d+)-(\d+)\)   Name: (.*?)   (\S.*?)   size: (\d+)(?:  init_size: (\d+))?\s*$)");
    std::vector<std::string> Attrs;
    std::istringstream Lines(Text.substr(std::min(Text.size(), Text.find("\nAttributes:"))));
    for (std::string l; std::getline(Lines, l);) {
      std::smatch m;
      if (!std::regex_match(l, m, Line)) continue;
      // "Non-Resident, Sparse": the flags in a fixed order.
      std::vector<std::string> Words;
      std::istringstream Parts(m[4].str());
      for (std::string w; std::getline(Parts, w, ',');) Words.push_back(w.substr(w.find_first_not_of(' ')));
      std::sort(Words.begin() + 1, Words.end());
      std::string Residency = Words[0];
      for (size_t i = 1; i < Words.size(); i++) Residency += "," + Words[i];
      Attrs.push_back(AttrLine(uint32_t(std::stoul(m[1].str())), WithInstances ? m[2].str() : "", m[3].str(), Residency,
                               std::stoll(m[5].str()), m[6].matched ? std::stoll(m[6].str()) : -1));
    }
    return Attrs;
  }

  // The same lines from the descriptors of File (first extents).
  static std::vector<std::string> EngineAttributes(const TNtfsFile& File, bool WithInstances) {
    std::vector<std::string> Attrs;
    for (int32_t i = 0; i < File.DescCount; i++) {
      const TAttrDesc& d = File.Descs[i];
      if (d.Continuation != 0) continue;
      std::string Residency = d.NonResident != 0 ? "Non-Resident" : "Resident";
      // The Sleuth Kit shows the flags of non-resident attributes only (a compressed folder's
      // index root has one).
      const uint16_t Flags = d.NonResident != 0 ? d.Flags : 0;
      if ((Flags & 0x0001) != 0) Residency += ",Compressed";
      if ((Flags & 0x4000) != 0) Residency += ",Encrypted";
      if ((Flags & 0x8000) != 0) Residency += ",Sparse";
      const std::string Name = d.NameLength == 0 ? "N/A" : Utf8(reinterpret_cast<const uint8_t*>(d.Name), d.NameLength);
      Attrs.push_back(AttrLine(d.Type, WithInstances ? std::to_string(d.Instance) : "", Name, Residency, d.DataSize,
                               d.NonResident != 0 ? d.InitializedSize : -1));
    }
    return Attrs;
  }

  struct TDumped {
    uint32_t Type = 0;
    int32_t Record = -1;
    int32_t Instance = -1;
    std::vector<std::string> Runs;  // "VCN LCN LENGTH", hex as ntfsinfo prints them, <HOLE> for none
  };

  // The attribute records ntfsinfo -v dumps for one file, in its order.
  static std::vector<TDumped> NtfsinfoAttributes(const std::string& Text) {
    static const std::regex Head(R"(^Dumping attribute \S+ \((0x[0-9a-f]+)\) from mft record (\d+) .*$)");
    static const std::regex Instance(R"(^\tAttribute instance:\t (\d+) .*$)");
    static const std::regex Run(R"(^\t\t\t(0x[0-9a-f]+)\t\t(0x[0-9a-f]+|<HOLE>)\t\t(0x[0-9a-f]+)$)");
    std::vector<TDumped> Attrs;
    std::istringstream Lines(Text);
    for (std::string l; std::getline(Lines, l);) {
      std::smatch m;
      if (std::regex_match(l, m, Head)) {
        Attrs.push_back({uint32_t(std::stoul(m[1].str(), nullptr, 16)), std::stoi(m[2].str()), -1, {}});
      } else if (!Attrs.empty() && Attrs.back().Instance < 0 && std::regex_match(l, m, Instance)) {
        Attrs.back().Instance = std::stoi(m[1].str());
      } else if (!Attrs.empty() && std::regex_match(l, m, Run)) {
        Attrs.back().Runs.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str());
      }
    }
    return Attrs;
  }

  static std::string Hex(int64_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << v;
    return s.str();
  }

  // The runs of the extent at descriptor Index (loaded with its attribute), as ntfsinfo prints them.
  static std::vector<std::string> ExtentRuns(TNtfsFile& File, int32_t Index) {
    int32_t FirstIndex = Index;
    const TAttrDesc* First = FindAttrBaseDesc(File, FirstIndex);
    std::vector<std::string> Runs;
    if (First == nullptr || LoadAttrDesc(File, FirstIndex) != 0) return {"no attribute"};
    int32_t Run = 0;
    for (int32_t e = 0; e < Index - FirstIndex; e++) Run += First[e].RunCount;
    int64_t Vcn = AttrRecordStartVcn(First[Index - FirstIndex].Record);
    for (int32_t k = 0; k < First[Index - FirstIndex].RunCount; k++) {
      int32_t Lcn = -1, Length = 0;
      if (!RunlistGetRun(First, Run + k, Lcn, Length)) return {"no run " + std::to_string(Run + k)};
      Runs.push_back(Hex(Vcn) + " " + (Lcn < 0 ? std::string("<HOLE>") : Hex(Lcn)) + " " + Hex(Length));
      Vcn += Length;
    }
    return Runs;
  }
};

TEST_F(NtfsReference, TheLayoutIsFsstats) {
  for (const ntfsref::TVolumeImage& v : Volumes) {
    SCOPED_TRACE(v.Name);
    if (!OpenVolume(v)) continue;
    EXPECT_TRUE(Reports.StatusTexts.empty());
    const std::string Text = Output("fsstat " + TskImage);
    EXPECT_EQ(Fs->BytesPerMftRecord, Field(Text, "Size of MFT Entries: "));
    EXPECT_EQ(Fs->BytesPerIndexRecord, Field(Text, "Size of Index Records: "));
    EXPECT_EQ(Fs->MftCluster, Field(Text, "First Cluster of MFT: "));
    EXPECT_EQ(Params.MftMirrCluster, Field(Text, "First Cluster of MFT Mirror: "));
    EXPECT_EQ(Fs->BytesPerSector, Field(Text, "Sector Size: "));
    EXPECT_EQ(Fs->BytesPerCluster, Field(Text, "Cluster Size: "));
    EXPECT_EQ(Field(Text, "Total Cluster Range: "), 0);
    EXPECT_EQ(NtfsClusterCount(*Fs) - 1, Field(Text, "Total Cluster Range: ", true));
    // The top of the record range is the orphan folder the Sleuth Kit adds after the last record.
    EXPECT_EQ(Fs->MftRecordCount, Field(Text, "Range: ", true));
    std::string Label = Output("ntfslabel " + ntfsref::Quote(ToolImage));
    Label.erase(Label.find_last_not_of('\n') + 1);
    char Text33[33];
    ASSERT_TRUE(ReadNtfsVolumeLabel(*Disk, Params, Text33));
    EXPECT_EQ(std::string(Text33), Label);
  }
}

// Every record in use, base or extension record, parsed on its own.
TEST_F(NtfsReference, TheAttributesOfEveryRecordAreIstats) {
  for (const ntfsref::TVolumeImage& v : Volumes) {
    SCOPED_TRACE(v.Name);
    if (!OpenVolume(v)) continue;
    std::vector<int32_t> All(Fs->MftRecordCount);
    for (int32_t n = 0; n < int32_t(All.size()); n++) All[size_t(n)] = n;
    // istat fails on records that were never used: it is asked about those that ils lists
    // (base records only) and those the engine finds in use.
    std::vector<bool> Listed(All.size());
    std::istringstream Ils(Output("ils -a " + TskImage));
    for (std::string l; std::getline(Ils, l);)
      if (!l.empty() && std::isdigit(uint8_t(l[0])) && std::stoul(l) < All.size()) Listed[std::stoul(l)] = true;
    std::vector<int32_t> Asked;
    for (int32_t n : All)
      if (Listed[size_t(n)] || InUse(Record(n))) Asked.push_back(n);
    const std::vector<std::string> Shown = PerRecord(Asked, "istat " + TskImage + " $R");
    std::vector<std::string> Istat(All.size());
    std::vector<bool> Allocated(All.size());
    static const std::regex AllocatedLine(R"(\nAllocated (File|Directory)\n)");
    for (size_t i = 0; i < Asked.size(); i++) {
      Istat[size_t(Asked[i])] = Shown[i];
      Allocated[size_t(Asked[i])] = std::regex_search(Shown[i], AllocatedLine);
    }
    int32_t Compared = 0;
    for (int32_t n : All) {
      SCOPED_TRACE("record " + std::to_string(n));
      const std::vector<uint8_t> r = Record(n);
      EXPECT_EQ(InUse(r), Allocated[size_t(n)]);
      if (!InUse(r) || !Allocated[size_t(n)]) continue;
      TNtfsFile File{};
      ASSERT_EQ(OpenNtfsFile(File, *Fs, n), 0);
      // The Sleuth Kit shows its own ids for attributes it takes from extension records;
      // their instances are compared where those records are listed themselves.
      int32_t Index = -1;
      const bool WithInstances = FindAttrDesc(File, atAttributeList, nullptr, 0, Index) == nullptr;
      std::vector<std::string> Got = EngineAttributes(File, WithInstances);
      std::vector<std::string> Want = IstatAttributes(Istat[size_t(n)], WithInstances);
      std::sort(Got.begin(), Got.end());
      std::sort(Want.begin(), Want.end());
      EXPECT_EQ(Got, Want);
      EXPECT_FALSE(Want.empty());
      FreeNtfsFile(File);
      Compared++;
    }
    EXPECT_GE(Compared, 16);
  }
}

// Every attribute record of every file, with its runs, in ntfsinfo's order: for a file with an
// attribute list the order of the list, which also gives the order of its records.
TEST_F(NtfsReference, AttributeRecordsAndRunlistsAreNtfsinfos) {
  bool SawList = false;
  for (const ntfsref::TVolumeImage& v : Volumes) {
    SCOPED_TRACE(v.Name);
    if (!OpenVolume(v)) continue;
    const std::vector<int32_t> Files = BaseRecords();
    const std::vector<std::string> Info =
        PerRecord(Files, "ntfsinfo -i $R -v " + ntfsref::Quote(ToolImage), NtfsinfoValueLimit);
    for (size_t f = 0; f < Files.size(); f++) {
      SCOPED_TRACE("record " + std::to_string(Files[f]));
      const std::vector<TDumped> Want = NtfsinfoAttributes(Info[f]);
      TNtfsFile File{};
      ASSERT_EQ(OpenNtfsFile(File, *Fs, Files[f]), 0);
      ASSERT_EQ(File.DescCount, int32_t(Want.size()));
      std::vector<int32_t> Records;
      for (int32_t i = 0; i < File.DescCount; i++) {
        const TAttrDesc& d = File.Descs[i];
        EXPECT_EQ(d.Type, Want[size_t(i)].Type) << i;
        EXPECT_EQ(d.HoldingRecord, Want[size_t(i)].Record) << i;
        EXPECT_EQ(d.Instance, Want[size_t(i)].Instance) << i;
        if (std::find(Records.begin(), Records.end(), Want[size_t(i)].Record) == Records.end())
          Records.push_back(Want[size_t(i)].Record);
        if (d.NonResident != 0) EXPECT_EQ(ExtentRuns(File, i), Want[size_t(i)].Runs) << i;
        else EXPECT_TRUE(Want[size_t(i)].Runs.empty()) << i;
      }
      EXPECT_EQ(std::vector<int32_t>(File.Records, File.Records + File.RecordCount), Records);
      int32_t Index = -1;
      if (FindAttrDesc(File, atAttributeList, nullptr, 0, Index) != nullptr && File.Descs[Index].NonResident != 0) {
        SawList = true;
        EXPECT_GT(File.RecordCount, 1);
        EXPECT_GT(File.Descs[Index].DataSize, 1024);  // read over more than one window
      }
      FreeNtfsFile(File);
    }
  }
  EXPECT_TRUE(SawList) << "no fixture has a file with a non-resident attribute list";
}

// Raw records at the MFT's first cluster: the size is learnt from the first record, whatever
// the sector size of the volume.
TEST_F(NtfsReference, RawRecordsLearnTheRecordSize) {
  for (const ntfsref::TVolumeImage& v : Volumes) {
    SCOPED_TRACE(v.Name);
    if (!OpenVolume(v)) continue;
    const uint64_t Sector = v.Offset + uint64_t{Fs->MftCluster} * Fs->BytesPerCluster / 512;
    auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(4 * Fs->BytesPerMftRecord)));
    uint32_t Size = 0;
    EXPECT_EQ(ReadRawFileRecords(uint32_t(Sector), *Disk, Buffer, Size, 4), 4u);
    EXPECT_EQ(Size, Fs->BytesPerMftRecord);
    // The records are fixed up as ReadMftRecord gives them.
    for (int32_t n = 0; n < 4; n++) {
      const std::vector<uint8_t> r = Record(n);
      EXPECT_TRUE(std::equal(r.begin(), r.end(), Buffer + size_t(n) * Size)) << n;
    }
    ReleaseBlock(Buffer);
  }
}

// A file the mount deleted: the Sleuth Kit finds its name, and its record reads as not in use.
TEST_F(NtfsReference, ADeletedFilesRecordIsNotInUse) {
  int32_t Deleted = 0;
  for (const ntfsref::TVolumeImage& v : Volumes) {
    SCOPED_TRACE(v.Name);
    if (!OpenVolume(v)) continue;
    static const std::regex Line(R"(^\S+ \* (\d+)(-\d+-\d+)?:\t(.*)$)");
    std::istringstream Lines(Output("fls -r -d -p " + TskImage));
    for (std::string l; std::getline(Lines, l);) {
      std::smatch m;
      if (!std::regex_match(l, m, Line) || m[3].str().rfind("$OrphanFiles/", 0) == 0) continue;
      const std::vector<uint8_t> r = Record(std::stoi(m[1].str()));
      ASSERT_FALSE(r.empty()) << l;
      EXPECT_FALSE(InUse(r)) << l;
      Deleted++;
    }
  }
  EXPECT_GT(Deleted, 0) << "no fixture holds a deleted file";
}

// Torn records on a fixture: record 1 of the MFT, or an extension record of the file whose
// attribute list is non-resident. The volume opens without its $MFTMirr object, record 1 is not
// found and the rest still opens; the file still lists the attributes of the torn record, and
// only those fail to load.
TEST_F(NtfsReference, TornRecordsLeaveTheRestReadable) {
  bool SawList = false;
  for (const ntfsref::TVolumeImage& v : Volumes) {
    SCOPED_TRACE(v.Name);
    if (!OpenVolume(v)) continue;
    int32_t Listed = -1, Torn = -1;
    for (int32_t n : BaseRecords()) {
      TNtfsFile File{};
      ASSERT_EQ(OpenNtfsFile(File, *Fs, n), 0);
      int32_t Index = -1;
      if (FindAttrDesc(File, atAttributeList, nullptr, 0, Index) != nullptr && File.RecordCount > 1)
        Listed = n, Torn = File.Records[1];
      FreeNtfsFile(File);
      if (Listed >= 0) break;
    }
    const size_t Mirror = RecordPlace(v, 1), Extension = Torn >= 0 ? RecordPlace(v, Torn) : 0;
    // A sector end of the record's first sector that no longer holds the check word.
    auto Tear = [](std::vector<uint8_t>& Image, size_t At) { Image[At + 510] ^= 0xFF; };

    Reports.StatusTexts.clear();
    ASSERT_TRUE(OpenVolume(v, [&](std::vector<uint8_t>& Image) { Tear(Image, Mirror); }));
    EXPECT_EQ(Reports.StatusTexts, std::vector<std::string>{"Error loading MFTMirr"});
    EXPECT_EQ(Fs->MftMirr, nullptr);
    EXPECT_NE(Fs->Bitmap, nullptr);
    TNtfsFile File{};
    EXPECT_EQ(OpenNtfsFile(File, *Fs, 1), fseNotFound);
    ASSERT_EQ(OpenNtfsFile(File, *Fs, 5), 0);
    FreeNtfsFile(File);
    if (Listed < 0) continue;

    SawList = true;
    ASSERT_TRUE(OpenVolume(v, [&](std::vector<uint8_t>& Image) { Tear(Image, Extension); }));
    ASSERT_EQ(OpenNtfsFile(File, *Fs, Listed), 0);
    int32_t Held = 0;
    for (int32_t i = 0; i < File.DescCount; i++) {
      if (File.Descs[i].Continuation != 0) continue;  // loaded with its first extent
      const bool InTorn = File.Descs[i].HoldingRecord == Torn;
      Held += InTorn;
      EXPECT_EQ(LoadAttrDesc(File, i), InTorn ? fseNotFound : 0) << i;
    }
    EXPECT_GT(Held, 0);
    FreeNtfsFile(File);
  }
  EXPECT_TRUE(SawList);
}

}  // namespace
