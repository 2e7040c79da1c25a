// The base of every opened file system. The main window, the editor's views and the
// recovery talk to a volume only through these operations; the base answers each one
// harmlessly, so a caller never needs to know which kind of volume it holds.
#pragma once

#include <cstdint>

#include "fs/file_entry.h"
#include "fs/folder_tree.h"
#include "platform/base_object.h"

struct TObjectRef;  // the editor's reference to what is shown
struct TMenu;
class TExtentMap;
struct TVolumeIterator;   // a folder walk; each kind of volume defines its own
struct TIteratorOptions;  // the recovery options a restarted walk takes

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
  int32_t LastError = 0;            // fse code of the last failed operation, 0 after success
  TObjectRef* ObjectRef = nullptr;  // the main window's pending reference; "opening" fills it
  // The volume's window of files (a files window, made by the panels on first use and owned
  // here); held by its base type since the panels sit above this layer.
  TBaseObject* FilesWindow = nullptr;
  TFolderTreeIndex Tree{};

  bool Init(TObjectRef* Ref);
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
  virtual void SelectBootSector();
  virtual int32_t GetChainRun(int32_t& Cluster, int32_t& MapPosition, int32_t Limit, int32_t Mode);
  virtual void GetReservedClusters(int32_t& First, int32_t& Count);
  virtual bool HasAllocationInfo();
  virtual int32_t GetClusterRunState(int32_t Cluster, int32_t Limit, int32_t& Length);
  virtual bool SpareQuery(int32_t Argument);
  virtual void GotoCluster(int32_t Cluster);
  virtual bool OpenClusterOwner(TObjectRef* Ref, int32_t Cluster);
  virtual void OpenEntryInFolder(int32_t Parent, int32_t Entry, int32_t Row);
  virtual void HandleCommand(uint16_t Command, void* Info);
  virtual TBaseObject* GetFilesWindow(int32_t Argument1, void* Argument2);
  virtual bool HasExtentMap();
  virtual void BuildExtentMap();
  virtual TExtentMap* GetExtentMap();
  virtual void GetMapEntryInfo(int32_t Entry, int32_t& Fragment, int32_t& Start, int32_t& Length, int32_t& ChainOffset,
                               int32_t& OwnerFirst, int32_t& ChainHead);
  virtual void EnableObjectCommands(TMenu* Menu, uint16_t Enable);
  virtual void EnableCommands(TMenu* Menu, uint16_t Enable);
  virtual bool GetObjectEntry(TObjectRef* Ref, TFileEntry& Entry);
  virtual bool GetItemEntry(TVolumeIterator* Iterator, TFileEntry& Entry);
  virtual bool GetEntryByCluster(int32_t Parent, int32_t Cluster, TFileEntry& Entry);
  virtual int32_t GetObjectNumber(TObjectRef* Ref);
  virtual TVolumeIterator* OpenIterator(uint32_t Flags, const char* Mask, TFileEntry& Entry);
  virtual bool NextItem(TVolumeIterator* Iterator, TFileEntry& Entry);
  virtual bool SelectItem(TVolumeIterator* Iterator);
  virtual int32_t GetItemNumber(TVolumeIterator* Iterator);
  virtual bool CloseIterator(TVolumeIterator* Iterator);
  virtual bool RestartIterator(TVolumeIterator* Iterator, const TIteratorOptions* Options, TFileEntry& Entry);
  virtual TVolumeIterator* OpenPanelIterator(void* RootReport, const TIteratorOptions* Options, TFileEntry& Entry);
  virtual TVolumeIterator* OpenSubIterator(TVolumeIterator* Outer, int32_t Argument1, int32_t Argument2,
                                           TFileEntry& Entry);

  void DisposeFilesWindow();
  void ClearTree();

  // The folder tree (folder_tree.h).
  int32_t FindTreeNode(uint32_t Record, int16_t Tag) const;
  int32_t AddTreeNode(uint32_t Record, TTreeLink Link, uint32_t Flags, TAddTreeResult& Result);
  void AddTreeChild(int32_t Node, int32_t Child);
  void AddTreeLink(int32_t Node, TTreeLink Link);
};
