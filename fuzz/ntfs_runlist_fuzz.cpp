// Fuzz target: runlists. The input is a flag byte (bits 0-1: extents - 1; bit 2: the start
// VCNs are the input's, not the chain's), then per extent its start and last VCN (4 bytes
// each), a length byte and that many runlist bytes. The extents are chained as one attribute;
// every run is fetched, VCNs and LCNs are mapped both ways, and clusters are read and written
// through the runs on a small volume: a write never changes the caller's bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fs/ntfs/ntfs_fs.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "fs/ntfs/ntfs_testing.h"
#include "fuzz/ntfs_fuzz_volume.h"
#include "platform/memblock.h"

namespace {

using namespace ntfsfuzz;

constexpr int32_t kMostRuns = 2048;

struct TInput {
  const uint8_t* p;
  size_t Left;
  uint32_t Take(uint32_t n) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < n && Left > 0; i++, Left--) v |= uint32_t(*p++) << (8 * i);
    return v;
  }
};

void Transfer(TNtfsFs& Fs, const TAttrDesc* First, int32_t Vcn, uint32_t Offset) {
  std::vector<uint8_t> Data(2 * kClusterSize + 300, 0xA5);
  TTransferBuffer Read{0, Data.data(), uint32_t(Data.size())};
  TransferAttrClusters(Fs, First, Vcn, Offset, Read);
  if (Read.Count > Data.size()) __builtin_trap();
  std::memset(Data.data(), 0x5A, Data.size());
  const std::vector<uint8_t> Before = Data;
  TTransferBuffer Write{1, Data.data(), uint32_t(Data.size())};
  TransferAttrClusters(Fs, First, Vcn, Offset, Write);
  if (Data != Before) __builtin_trap();  // a write never changes the caller's bytes
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
  if (Size < 1 || Size > 4096) return 0;
  TInput In{Bytes, Size};
  const uint32_t Flags = In.Take(1);
  const int32_t Extents = int32_t(Flags & 3) + 1;
  TAttrDesc Descs[4];
  std::memset(Descs, 0, sizeof Descs);
  for (TAttrDesc& d : Descs) d.Type = atData, d.NonResident = 1;
  Descs[0].ExtentCount = Extents;
  for (int32_t e = 0; e < Extents; e++) {
    const int32_t Start = int32_t(In.Take(4)), Last = int32_t(In.Take(4));
    uint32_t RunBytes = In.Take(1);
    if (RunBytes > In.Left) RunBytes = uint32_t(In.Left);
    uint8_t* Record = ntfstest::NonResidentRecord((Flags & 4) != 0 ? Start : AttrEndVcn(Descs), Last,
                                                  std::vector<uint8_t>(In.p, In.p + RunBytes));
    In.p += RunBytes;
    In.Left -= RunBytes;
    if (Record != nullptr && !AddAttrExtent(Descs, Record, QuietReports())) ReleaseBlock(Record);
  }
  const int32_t Runs = RunlistRunCount(Descs);
  const int64_t End = AttrEndVcn(Descs);  // the VCNs tried near it may lie outside 32 bits
  int32_t Lcn = -1, Length = 0, Left = 0;
  for (int32_t n = 0; n < Runs && n < kMostRuns; n++) {
    RunlistGetRun(Descs, n, Lcn, Length);
    if (Lcn >= 0) {
      LcnToVcn(Descs, Lcn);
      LcnToVcn(Descs, int32_t(uint32_t(Lcn) + uint32_t(Length) - 1));
    }
  }
  for (const int64_t Vcn : {int64_t{-1}, int64_t{0}, int64_t{1}, End / 2, End - 1, End}) {
    if (FindRunOfVcn(Descs, int32_t(Vcn), Lcn, Left) >= 0 && Left <= 0) __builtin_trap();  // a run holds the VCN
    VcnToLcn(Descs, int32_t(Vcn));
  }
  TOpenVolume Volume(TNtfsImage().Bytes, true);
  if (Volume.Fs != nullptr)
    for (const int64_t Vcn : {int64_t{0}, End / 2, End - 2})
      Transfer(*Volume.Fs, Descs, int32_t(Vcn), uint32_t(Vcn & 0xFFF));
  UnloadAttrExtents(Descs);
  return 0;
}
