// The data streams of every file of the fixture images, whole and in slices, against icat:
// plain, compressed (units with holes, stored chunks) and named streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_reference_testing.h"

namespace {

class NtfsDataReference : public ntfsref::TNtfsReferenceTest {
 protected:
  struct TStream {
    int32_t Record;
    int32_t Index;     // of the first extent in the file's table
    std::string Spec;  // icat's address of it
    int64_t Size;
    uint16_t Flags;
    std::vector<uint8_t> Name;  // UTF-16 as stored
  };

  // Every $DATA stream of the in-use base records. A named stream is addressed by its
  // instance, which the Sleuth Kit takes from the base record.
  std::vector<TStream> Streams() {
    std::vector<TStream> Found;
    for (int32_t n : BaseRecords()) {
      TNtfsFile File{};
      EXPECT_EQ(OpenNtfsFile(File, *Fs, n), 0) << n;
      for (int32_t i = 0; i < File.DescCount; i++) {
        const TAttrDesc& d = File.Descs[i];
        if (d.Type != atData || d.Continuation != 0) continue;
        TStream s{n, i, std::to_string(n), d.DataSize, d.Flags, {}};
        if (d.NameLength != 0) {
          const auto* p = reinterpret_cast<const uint8_t*>(d.Name);
          s.Name.assign(p, p + 2 * d.NameLength);
          s.Spec += "-128-" + std::to_string(d.Instance);
        }
        Found.push_back(s);
      }
      FreeNtfsFile(File);
    }
    return Found;
  }

  // Count bytes of the stream from Offset through ReadAttrByName: the result and the bytes,
  // with Count + 64 bytes of buffer behind them to show what the read touched.
  int32_t Read(TNtfsFile& File, const TStream& s, int64_t Offset, uint32_t Count, std::vector<uint8_t>& Got,
               uint32_t& Delivered) {
    Got.assign(size_t(Count) + 64, 0xEE);
    TTransferBuffer Buffer{0, Got.data(), Count};
    const int32_t Error = ReadAttrByName(File, atData, s.Name.empty() ? nullptr : s.Name.data(),
                                         uint32_t(s.Name.size() / 2), Offset, Buffer);
    Delivered = Buffer.Count;
    return Error;
  }

  // Offsets that matter to a stream of Size bytes on clusters of B bytes: sector, chunk and
  // cluster ends, compression unit ends, the last bytes; and a few drawn at random.
  static std::vector<int64_t> Offsets(int64_t Size, int64_t B, std::mt19937& Random) {
    const int64_t Unit = 16 * B;
    std::vector<int64_t> At = {0,     1,        511,  512,      4095,         4096,  4097,  B - 1,     B,
                               B + 1, Unit - 1, Unit, Unit + 1, 2 * Unit - 3, 65536, 70000, Size - 10, Size - 1};
    for (int k = 0; k < 3 && Size > 0; k++) At.push_back(int64_t(Random() % uint64_t(Size)));
    At.erase(std::remove_if(At.begin(), At.end(), [Size](int64_t o) { return o < 0 || o >= Size; }), At.end());
    return At;
  }
};

TEST_F(NtfsDataReference, EveryStreamReadsAsIcatGivesIt) {
  std::mt19937 Random(13);
  bool SawCompressed = false, SawNamed = false, SawSparse = false;
  for (const ntfsref::TVolumeImage& v : Volumes) {
    SCOPED_TRACE(v.Name);
    if (!OpenVolume(v)) continue;
    const std::vector<TStream> All = Streams();
    // Streams flagged sparse are not read (checked below); icat is asked for the others only.
    std::vector<std::string> Asked;
    for (const TStream& s : All)
      if ((s.Flags & 0xFFFE) == 0) Asked.push_back(s.Spec);
    const std::vector<std::string> Icat = PerItem(Asked, "icat " + TskImage + " $R");
    size_t Next = 0;
    for (const TStream& s : All) {
      SCOPED_TRACE("record " + s.Spec);
      TNtfsFile File{};
      ASSERT_EQ(OpenNtfsFile(File, *Fs, s.Record), 0);
      std::vector<uint8_t> Got;
      uint32_t Delivered = 0;
      const auto Size = uint32_t(s.Size);
      if ((s.Flags & 0xFFFE) != 0) {
        // A form the engine does not read: refused, with the buffer zeroed.
        SawSparse = SawSparse || (s.Flags & 0x8000) != 0;
        EXPECT_EQ(Read(File, s, 0, 4096, Got, Delivered), fseNotSupported);
        EXPECT_EQ(Delivered, 0u);
        EXPECT_EQ(std::vector<uint8_t>(Got.begin(), Got.begin() + 4096), std::vector<uint8_t>(4096, 0));
        FreeNtfsFile(File);
        continue;
      }
      SawCompressed = SawCompressed || (s.Flags & 1) != 0;
      SawNamed = SawNamed || !s.Name.empty();
      std::vector<uint8_t> Want(Icat[Next].begin(), Icat[Next].end());
      Next++;
      if (Want.empty() && s.Size > 0) {
        // icat gives nothing for $BadClus:$Bad, one hole as long as the volume; ntfscat reads it.
        const std::string Name = ntfsref::Utf8(s.Name.data(), uint32_t(s.Name.size() / 2));
        const std::string Cat =
            Output("ntfscat -i " + std::to_string(s.Record) + " -a 0x80" +
                   (Name.empty() ? "" : " -n " + ntfsref::Quote(Name)) + " " + ntfsref::Quote(ToolImage));
        Want.assign(Cat.begin(), Cat.end());
      }
      ASSERT_EQ(int64_t(Want.size()), s.Size);
      EXPECT_EQ(Read(File, s, 0, Size, Got, Delivered), 0);
      EXPECT_EQ(Delivered, Size);
      EXPECT_TRUE(std::equal(Want.begin(), Want.end(), Got.begin()));
      EXPECT_EQ(std::vector<uint8_t>(Got.begin() + Size, Got.end()), std::vector<uint8_t>(64, 0xEE));
      // Slices of one byte, of a chunk and a bit, and of more than one compression unit; the
      // part past the end is zeros and not counted.
      const uint32_t B = Fs->BytesPerCluster;
      for (int64_t Offset : Offsets(s.Size, B, Random))
        for (uint32_t Count : {1u, 4099u, 16 * B + 5}) {
          if (Count > 4099 && Offset + Count > s.Size + 4099) continue;  // nothing the shorter slice misses
          const uint32_t n = uint32_t(std::min<int64_t>(Count, s.Size - Offset));
          ASSERT_EQ(Read(File, s, Offset, Count, Got, Delivered), 0) << Offset << "+" << Count;
          EXPECT_EQ(Delivered, n) << Offset << "+" << Count;
          EXPECT_TRUE(std::equal(Got.begin(), Got.begin() + n, Want.begin() + Offset)) << Offset << "+" << Count;
          EXPECT_TRUE(std::all_of(Got.begin() + n, Got.begin() + Count, [](uint8_t b) { return b == 0; }))
              << Offset << "+" << Count;
          EXPECT_TRUE(std::all_of(Got.begin() + Count, Got.end(), [](uint8_t b) { return b == 0xEE; }));
        }
      FreeNtfsFile(File);
    }
  }
  EXPECT_TRUE(SawCompressed) << "no fixture holds a compressed file";
  EXPECT_TRUE(SawNamed) << "no fixture holds a named stream";
  EXPECT_TRUE(SawSparse) << "no fixture holds a sparse file";
}

}  // namespace
