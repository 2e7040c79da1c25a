// The base of every opened file system: the questions the editor's views, the clusters map
// and the recovery ask of a volume, and its folder walks. The base answers each one
// harmlessly, so a caller never needs to know which kind of volume it holds. What a volume
// kind opens in the editor, its menu commands and its files window are its adapter's
// (app/volumes/), so this layer knows nothing of references, menus or windows.
#pragma once

#include <cstdint>

#include "fs/folder_tree.h"
#include "platform/base_object.h"

class TExtentMap;
struct TFileEntry;        // fs/file_entry.h
struct TVolumeIterator;   // a folder walk; each kind of volume defines its own
struct TRecoveryOptions;  // fs/walk_options.h: what a restarted walk takes

constexpr int32_t volBase = 0;
constexpr int32_t volFat = 1;
constexpr int32_t volNtfs = 3;

// A position on the device: a sector and a byte offset in it.
struct TDevicePos {
  uint32_t Sector;
  uint32_t Offset;
};

// States of a run of clusters.
enum TClusterState : int32_t {
  csFree = 0,
  csUsed = 1,
  csBad = 2,
};

// Modes of GetChainRun.
constexpr int32_t crAny = 0;
constexpr int32_t crChain = 1;
constexpr int32_t crFree = 2;

// Room a position text needs (80 characters and the NUL).
constexpr int32_t PositionTextMax = 80;

class TVolume : public TBaseObject {
 public:
  int32_t Kind = volBase;
  int32_t LastError = 0;  // fse code of the last failed operation, 0 after success
  TFolderTreeIndex Tree{};

  bool Init();
  ~TVolume() override;

  // Texts are written at Text (room for PositionTextMax characters and a NUL); each returns
  // the address of the NUL it wrote.
  virtual char* DescribeSector(char* Text, TDevicePos Pos);
  // The sector between hyphens when it lies outside the extent, else DescribeSector.
  char* PositionText(char* Text, TDevicePos Pos);
  virtual void GetExtent(uint32_t& FirstSector, uint32_t& SectorCount);
  virtual int32_t LastCluster();
  virtual int32_t BootCopySector();
  virtual int32_t PosToCluster(TDevicePos Pos);
  virtual int32_t GetChainRun(int32_t& Cluster, int32_t& MapPosition, int32_t Limit, int32_t Mode);
  virtual void GetReservedClusters(int32_t& First, int32_t& Count);
  virtual bool HasAllocationInfo();
  virtual int32_t GetClusterRunState(int32_t Cluster, int32_t Limit, int32_t& Length);
  virtual bool HasExtentMap();
  virtual void BuildExtentMap();
  virtual TExtentMap* GetExtentMap();
  virtual void GetMapEntryInfo(int32_t Entry, int32_t& Fragment, int32_t& Start, int32_t& Length, int32_t& ChainOffset,
                               int32_t& OwnerFirst, int32_t& ChainHead);
  virtual bool GetItemEntry(TVolumeIterator* Iterator, TFileEntry& Entry);
  virtual bool GetEntryByCluster(int32_t Parent, int32_t Cluster, TFileEntry& Entry);
  virtual TVolumeIterator* OpenIterator(uint32_t Flags, const char* Mask, TFileEntry& Entry);
  virtual bool NextItem(TVolumeIterator* Iterator, TFileEntry& Entry);
  virtual bool SelectItem(TVolumeIterator* Iterator);
  virtual int32_t GetItemNumber(TVolumeIterator* Iterator);
  virtual bool CloseIterator(TVolumeIterator* Iterator);
  virtual bool RestartIterator(TVolumeIterator* Iterator, const TRecoveryOptions* Options, TFileEntry& Entry);
  // An iterator over Outer's current item, a folder, as OpenIterator opens one (Flags, Mask).
  virtual TVolumeIterator* OpenSubIterator(TVolumeIterator* Outer, uint32_t Flags, const char* Mask, TFileEntry& Entry);

  void ClearTree();

  // The folder tree (folder_tree.h).
  int32_t FindTreeNode(uint32_t Record, int16_t Tag) const;
  int32_t AddTreeNode(uint32_t Record, TTreeLink Link, uint32_t Flags, TAddTreeResult& Result);
  void AddTreeChild(int32_t Node, int32_t Child);
  void AddTreeLink(int32_t Node, TTreeLink Link);
};
