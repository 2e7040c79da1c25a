// The opens: references to NTFS attributes and records, and to FAT files, folders, clusters
// and tables. Each fills the reference given last and is true on success; like InitObjectRef
// they write over it without releasing it (give an empty or a released one), except the two
// that replace a reference by one of its entries, which release it first.
#pragma once

#include <cstdint>

#include "editor/object_ref.h"

// NTFS. The reference takes File's buffers over (a copy of the file object is kept).
bool InitNtfsAttrRef(TNtfsFile& File, int32_t ParentRecord, TAttrDesc* Attr, TAttrDesc* Partner, int32_t AttrIndex,
                     TObjectRef& Ref);
bool OpenNtfsAttrOfFile(TNtfsFile& File, int32_t ParentRecord, uint32_t Type, const uint16_t* Name, uint32_t NameLength,
                        TObjectRef& Ref);
bool OpenNtfsAttrByInstance(TNtfsFile& File, int32_t ParentRecord, int32_t HoldingRecord, uint16_t Instance,
                            bool PairIndex, TObjectRef& Ref);
bool OpenNtfsAttrOfRecord(TNtfsFs& Fs, int32_t ParentRecord, int32_t Record, uint32_t Type, const uint16_t* Name,
                          uint32_t NameLength, TObjectRef& Ref);
bool OpenMftRecord(TNtfsFs* Fs, TDisk* Disk, int32_t Record, int32_t Sector, TObjectRef& Ref);
bool OpenMftRecordAlone(TNtfsFs* Fs, TDisk* Disk, int32_t ParentRecord, int32_t Record, int32_t Sector,
                        TObjectRef& Ref);
bool OpenNtfsAttrAtSector(TNtfsFs* Fs, TDisk* Disk, int32_t Sector, uint32_t Type, const uint16_t* Name,
                          uint32_t NameLength, TObjectRef& Ref);
bool OpenNtfsFolderIndex(TNtfsFs& Fs, int32_t ParentRecord, int32_t Record, TObjectRef& Ref);
bool OpenNtfsData(TNtfsFs& Fs, int32_t ParentRecord, int32_t Record, TObjectRef& Ref);
bool OpenNtfsFolderAt(TNtfsFs& Fs, int32_t FolderRecord, int32_t ChildRecord, const uint16_t* ChildName,
                      uint32_t NameLength, TObjectRef& Ref);
bool OpenNtfsParentAt(TNtfsFs& Fs, int32_t ParentRecord, int32_t Record, TObjectRef& Ref);
bool OpenNtfsFolderOrRecord(TNtfsFs* Fs, TDisk* Disk, int32_t ParentRecord, int32_t Record, int32_t Sector,
                            TObjectRef& Ref);
bool OpenNtfsDataOrRecord(TNtfsFs* Fs, TDisk* Disk, int32_t ParentRecord, int32_t Record, int32_t Sector,
                          TObjectRef& Ref, bool Alone);
// Replaces Ref (an index view's reference) by the object of one of its index entries.
bool OpenNtfsIndexEntry(const uint8_t* IndexEntry, TObjectRef& Ref);

// FAT. Clusters are checked: 0 <= cluster <= highest cluster, and not 1.
bool InitFatObjectRef(TFatFs& Fs, int32_t Cluster, uint32_t Size, bool IsFolder, TObjectRef& Ref);
bool OpenFatRoot(TFatFs& Fs, TObjectRef& Ref);
bool OpenFatFolder(TFatFs& Fs, int32_t Cluster, TObjectRef& Ref);
bool OpenFatEntry(TFatFs& Fs, int32_t ParentCluster, int32_t Cluster, const uint8_t* Entry, const uint16_t* LongName,
                  int32_t LongNameLength, bool GuessDeleted, TObjectRef& Ref);
bool OpenFatFolderAt(TFatFs& Fs, int32_t FolderCluster, int32_t ChildCluster, TObjectRef& Ref);
// Replaces a folder reference by the object of one of its entries.
bool OpenFatDirEntry(TObjectRef& Ref, const uint8_t* Entry, int32_t EntryNumber, const uint16_t* LongName,
                     int32_t LongNameLength);
bool OpenFatClusterOwner(TFatFs& Fs, int32_t Cluster, TObjectRef& Ref);
bool OpenFatCluster(TFatFs& Fs, int32_t Cluster, TObjectRef& Ref);
bool OpenFatTable(TFatFs& Fs, int32_t Copy, int32_t Cluster, TObjectRef& Ref);
