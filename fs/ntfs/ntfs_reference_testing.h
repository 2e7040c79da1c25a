// Test support for comparing the NTFS engine with the reference tools on the fixture images
// (tests/fixtures/ntfs_images.sh, listed with their offsets in ntfs-volumes.list). The
// comparisons run where SALVAGE_FIXTURES_DIR names the built images: the CTest entry
// ntfs_reference sets it and waits for the images (fs/CMakeLists.txt).
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "disk/disk_testing.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_boot.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "fs/ntfs/ntfs_testing.h"
#include "fs/ntfs/ntfs_volume.h"
#include "platform/memblock.h"
#include "platform/text/utf16_text.h"

namespace ntfsref {

using ntfstest::Shell;

struct TVolumeImage {
  std::string Name;
  uint32_t Offset;  // in 512-byte sectors
};

// UTF-8 of Count UTF-16 units as stored (surrogate pairs joined).
inline std::string Utf8(const uint8_t* Units, uint32_t Count) { return Utf16BytesToUtf8(Units, Count); }

// UTF-16 units of a UTF-8 text (no checks: the texts come from the reference tools).
inline std::u16string Utf16(const std::string& Text) {
  std::u16string s;
  for (size_t i = 0; i < Text.size();) {
    const uint8_t c = uint8_t(Text[i]);
    const int Extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    uint32_t u = Extra == 0 ? c : c & (0x3F >> Extra);
    for (int k = 1; k <= Extra && i + size_t(k) < Text.size(); k++) u = u << 6 | (uint8_t(Text[i + size_t(k)]) & 0x3F);
    i += size_t(Extra) + 1;
    if (u >= 0x10000) {
      s += char16_t(0xD800 + ((u - 0x10000) >> 10));
      s += char16_t(0xDC00 + ((u - 0x10000) & 0x3FF));
    } else {
      s += char16_t(u);
    }
  }
  return s;
}

inline const uint16_t* Units(const std::u16string& s) { return reinterpret_cast<const uint16_t*>(s.data()); }

// A shell-quoted argument.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// An engine session over the fixture images: each volume is loaded into a device in memory
// and opened as the program opens it; the reference tools read the image itself (or a copy of
// the volume when it lies inside a partitioned disk).
class TNtfsReferenceTest : public disktest::TDiskTest {
 protected:
  std::string Dir;
  std::vector<TVolumeImage> Volumes;
  // The volume open at the moment.
  std::unique_ptr<disktest::TFakeDevice> Device;
  TDisk* Disk = nullptr;
  TNtfsBootParams Params{};
  TNtfsFs* Fs = nullptr;
  std::string ToolImage;  // what the ntfs-3g tools read
  std::string TskImage;   // the Sleuth Kit's image argument, with the offset

  void SetUp() override {
    const char* Fixtures = std::getenv("SALVAGE_FIXTURES_DIR");
    if (Fixtures == nullptr) GTEST_SKIP() << "run by the ntfs_reference test, after the images are built";
    if (!Shell("command -v istat && command -v icat && command -v fsstat && command -v ntfsinfo && command -v ntfsls"))
      GTEST_SKIP() << "no reference tools";
    Dir = Fixtures;
    std::ifstream List(Dir + "/ntfs-volumes.list");
    for (std::string Line; std::getline(List, Line);) {
      std::istringstream Fields(Line);
      TVolumeImage v;
      if (Fields >> v.Name >> v.Offset) Volumes.push_back(v);
    }
    ASSERT_FALSE(Volumes.empty()) << "no NTFS images in " << Dir;
  }

  void TearDown() override {
    CloseVolume();
    TDiskTest::TearDown();
  }

  // Opens the volume; false (with a failure recorded) when it does not open with its MFT.
  // Damage may change the image's bytes first (as offsets in the image).
  bool OpenVolume(const TVolumeImage& v, const std::function<void(std::vector<uint8_t>&)>& Damage = nullptr) {
    CloseVolume();
    const std::string Path = Dir + "/" + v.Name;
    Device = std::make_unique<disktest::TFakeDevice>(1);
    Device->Sectors = ReadFile(Path);
    if (Damage) Damage(Device->Sectors);
    const auto Sectors = uint32_t(Device->Sectors.size() / 512);
    if (Sectors <= v.Offset) {
      ADD_FAILURE() << v.Name << " is no image";
      return false;
    }
    Disk = OpenOn(*Device, disktest::FakeSpec(Sectors));
    if (Disk == nullptr) {
      ADD_FAILURE() << v.Name << ": no disk";
      return false;
    }
    ParseNtfsBoot(v.Offset, Device->At(v.Offset), true, Params);
    ToolImage = Path;
    TskImage = Quote(Path);
    if (v.Offset != 0) {
      ToolImage = HostPath("volume.img").string();
      TskImage = "-o " + std::to_string(v.Offset) + " " + Quote(Path);
      std::ofstream Out(ToolImage, std::ios::binary);
      Out.write(reinterpret_cast<const char*>(Device->At(v.Offset)),
                std::streamsize(Device->Sectors.size() - size_t(v.Offset) * 512));
    }
    Fs = OpenNtfsFs(*Disk, Params, false);
    if (Damage) return Fs != nullptr && Fs->Mft != nullptr;
    if (Fs == nullptr || Fs->Mft == nullptr || Fs->MftMirr == nullptr || Fs->Bitmap == nullptr) {
      ADD_FAILURE() << v.Name << " opens without its system files";
      return false;
    }
    return true;
  }

  void CloseVolume() {
    CloseNtfsFs(Fs);
    Fs = nullptr;
    if (Disk != nullptr) FreeDisk(Disk);
    Disk = nullptr;
    Device.reset();
  }

  // The standard output of a shell command, which must succeed without a word on stderr.
  std::string Output(const std::string& Command) {
    const std::string Errors = HostPath("stderr").string();
    FILE* Pipe = popen(("(" + Command + ") 2>" + Errors).c_str(), "r");
    if (Pipe == nullptr) {
      ADD_FAILURE() << "cannot run " << Command;
      return {};
    }
    std::string Text;
    char Chunk[65536];
    for (size_t n; (n = fread(Chunk, 1, sizeof Chunk, Pipe)) > 0;) Text.append(Chunk, n);
    const int Status = pclose(Pipe);
    EXPECT_EQ(Status, 0) << Command;
    EXPECT_EQ(ReadText(Errors), "") << Command;
    return Text;
  }

  // The output of Command for each item (in $R; four at a time), which must succeed. Its
  // stderr lines are let pass only where Quiet allows them.
  std::vector<std::string> PerItem(const std::vector<std::string>& Items, const std::string& Command,
                                   bool (*Quiet)(const std::string& Line) = nullptr) {
    const std::string Out = HostPath("items").string();
    std::string List;
    for (const std::string& Item : Items) List += Item + "\n";
    std::ofstream(HostPath("items.sh")) << "R=$1\n" << Command << " >" << Out << "/$R 2>" << Out << "/$R.err\n";
    std::ofstream(HostPath("items.list")) << List;
    Output("rm -rf " + Out + " && mkdir " + Out + " && xargs -P 4 -n 1 sh " + HostPath("items.sh").string() + " <" +
           HostPath("items.list").string());
    std::vector<std::string> Parts;
    for (const std::string& Item : Items) {
      Parts.push_back(ReadText(Out + "/" + Item));
      std::istringstream Errors(ReadText(Out + "/" + Item + ".err"));
      for (std::string Line; std::getline(Errors, Line);)
        EXPECT_TRUE(Quiet != nullptr && Quiet(Line)) << Command << " for " << Item << ": " << Line;
    }
    return Parts;
  }
  std::vector<std::string> PerRecord(const std::vector<int32_t>& Records, const std::string& Command,
                                     bool (*Quiet)(const std::string& Line) = nullptr) {
    std::vector<std::string> Items;
    for (int32_t r : Records) Items.push_back(std::to_string(r));
    return PerItem(Items, Command, Quiet);
  }

  static std::string ReadText(const std::string& Path) {
    const std::vector<uint8_t> Bytes = ReadFile(Path);
    return std::string(Bytes.begin(), Bytes.end());
  }
  static std::vector<uint8_t> ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary | std::ios::ate);
    if (!In) return {};
    std::vector<uint8_t> Bytes(size_t(In.tellg()));
    In.seekg(0);
    In.read(reinterpret_cast<char*>(Bytes.data()), std::streamsize(Bytes.size()));
    return Bytes;
  }

  // MFT record Number as ReadMftRecord gives it; empty when it cannot be read.
  std::vector<uint8_t> Record(int32_t Number) {
    std::vector<uint8_t> r(Fs->BytesPerMftRecord);
    auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(r.size())));
    const bool Ok = ReadMftRecord(*Fs, Number, Buffer) == 0;
    if (Ok) std::memcpy(r.data(), Buffer, r.size());
    ReleaseBlock(Buffer);
    return Ok ? r : std::vector<uint8_t>{};
  }
  // Where MFT record Number lies in the image.
  size_t RecordPlace(const TVolumeImage& v, int32_t Number) {
    const int64_t Byte = int64_t{Number} * Fs->BytesPerMftRecord;
    int32_t Index = -1;
    const TAttrDesc* Data = FindAttrDesc(*Fs->Mft, atData, nullptr, 0, Index);
    const int32_t Lcn = Data != nullptr ? VcnToLcn(Data, int32_t(Byte / Fs->BytesPerCluster)) : -1;
    EXPECT_GE(Lcn, 0) << Number;
    return size_t(v.Offset) * 512 + size_t(Lcn) * Fs->BytesPerCluster + size_t(Byte % Fs->BytesPerCluster);
  }
  static bool InUse(const std::vector<uint8_t>& r) { return !r.empty() && (r[0x16] & 1) != 0; }
  static bool IsBase(const std::vector<uint8_t>& r) { return !r.empty() && NtLoad64(&r[0x20]) == 0; }

  // The in-use base records of the volume.
  std::vector<int32_t> BaseRecords() {
    std::vector<int32_t> Found;
    for (int32_t n = 0; n < int32_t(Fs->MftRecordCount); n++) {
      const std::vector<uint8_t> r = Record(n);
      if (InUse(r) && IsBase(r)) Found.push_back(n);
    }
    return Found;
  }

  // "record name" of every entry ntfsls lists in Folder, with the long and with the DOS names.
  std::vector<std::pair<int32_t, std::string>> Listing(const std::string& Folder) {
    std::vector<std::pair<int32_t, std::string>> Entries;
    for (const char* Dos : {"", " -x"}) {
      std::istringstream Lines(
          Output("ntfsls -a -s -i" + std::string(Dos) + " -p " + Quote(Folder) + " " + Quote(ToolImage)));
      for (std::string Line; std::getline(Lines, Line);) {
        std::istringstream Fields(Line);
        int32_t Number = -1;
        std::string Name;
        Fields >> Number;
        std::getline(Fields, Name);
        Name.erase(0, Name.find_first_not_of(' '));
        if (Name == "." || Name == "..") continue;
        const std::pair<int32_t, std::string> e{Number, Name};
        if (std::find(Entries.begin(), Entries.end(), e) == Entries.end()) Entries.push_back(e);
      }
    }
    return Entries;
  }
};

}  // namespace ntfsref
