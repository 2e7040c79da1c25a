// A small NTFS volume built in memory for the NTFS fuzz targets, and the walk every target runs
// over the files it makes. The volume: 512-byte sectors, 4 KiB clusters, 1 KiB records and
// 4 KiB index records; $MFT of 64 records at cluster 4, its mirror at cluster 2, the system
// records 0-15, and free clusters from DataCluster on. A target writes its own records from
// FirstRecord on and its own bytes into the free clusters, then opens the volume.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/ntfs/ntfs_fs.h"

namespace ntfsfuzz {

constexpr uint32_t kClusterSize = 4096;
constexpr uint32_t kClusterCount = 128;
constexpr uint32_t kRecordSize = 1024;
constexpr uint32_t kIndexRecordSize = 4096;
constexpr uint32_t kMftCluster = 4;
constexpr uint32_t kMftRecords = 64;
constexpr uint32_t kMirrCluster = 2;
constexpr int32_t kFirstRecord = 16;
constexpr uint32_t kDataCluster = 24;  // free clusters from here to the end
constexpr uint32_t kDataClusters = kClusterCount - kDataCluster;

// A runlist from (LCN, length) pairs, LCN -1 for a sparse run; the end marker follows.
std::vector<uint8_t> EncodeRuns(const std::vector<std::pair<int32_t, int32_t>>& Runs);

// The attribute records of one FILE record, in the order they are added (keep them in type order).
class TRecordBuilder {
 public:
  explicit TRecordBuilder(uint16_t Flags = 1, int64_t BaseRecord = 0);
  TRecordBuilder& Resident(uint32_t Type, const std::u16string& Name, const std::vector<uint8_t>& Value);
  TRecordBuilder& NonResident(uint32_t Type, const std::u16string& Name, const std::vector<uint8_t>& Runs,
                              int64_t StartVcn, int64_t LastVcn, int64_t DataSize, uint16_t Flags = 0,
                              uint16_t CompressionUnit = 0);
  // The record in its fixed-up form (no update sequence applied yet).
  std::vector<uint8_t> Build() const;

 private:
  void Add(std::vector<uint8_t> Attr);
  uint16_t Flags;
  int64_t Base;
  uint16_t NextInstance = 0;
  std::vector<uint8_t> Attrs;
};

// A $FILE_NAME value of Name in folder Parent, namespace Space (0 POSIX, 1 Win32, 2 DOS, 3 both).
std::vector<uint8_t> FileNameValue(const std::u16string& Name, int64_t Parent, uint8_t Space);
// An $INDEX_ROOT "$I30" value holding only its end entry, pointing at block VCN SubnodeVcn (-1: none).
std::vector<uint8_t> IndexRootValue(int32_t SubnodeVcn);

// Applies the update sequence to a record given in its fixed-up form: the words at the sector
// ends go into the sequence and the check word takes their place. A record whose sequence does
// not fit (as the engine judges it) is left as it is, to be refused.
void SealRecord(uint8_t* Record, uint32_t Size);

// The volume's bytes: the system records in place and the free clusters zeroed.
class TNtfsImage {
 public:
  TNtfsImage();
  std::vector<uint8_t> Bytes;
  uint8_t* Cluster(uint32_t Lcn) { return Bytes.data() + size_t(Lcn) * kClusterSize; }
  // Seals Record (kRecordSize bytes, fixed-up form) into MFT record Number.
  void PutRecord(int32_t Number, const std::vector<uint8_t>& Record);
  // Up to the free clusters' room of Data from cluster kDataCluster on.
  void PutData(const uint8_t* Data, size_t Size);
};

// The disk over Image and the volume on it, opened as the program opens one; the disk is freed
// with the volume.
struct TOpenVolume {
  TDisk* Disk = nullptr;
  TNtfsFs* Fs = nullptr;
  explicit TOpenVolume(const std::vector<uint8_t>& Image, bool NoMft = false);
  ~TOpenVolume();
  TOpenVolume(const TOpenVolume&) = delete;
  TOpenVolume& operator=(const TOpenVolume&) = delete;
};

// What the program does with an open file: the attribute walk with its typed tests, each
// attribute loaded and read at a few places, the shown name, the folder index walked and
// searched, and a deep copy.
void ExerciseFile(TNtfsFile& File);
// The file Number of the volume, opened and exercised; the volume must be sound.
void ExerciseVolumeFile(TOpenVolume& Volume, int32_t Number);
// The folder's index walked in order (at most Steps entries) and searched for a few of the
// names it gave and one it did not.
void WalkFolderIndex(TNtfsFile& File, int32_t Steps);

}  // namespace ntfsfuzz
