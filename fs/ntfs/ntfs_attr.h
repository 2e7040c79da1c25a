// The attribute descriptors of a TNtfsFile: the ordered table, loading a descriptor from the
// records that hold its extents, and reading attribute values.
#pragma once

#include <cstdint>

#include "disk/extents.h"
#include "fs/ntfs/ntfs_fs.h"

extern const char NtfsCompressedErrorText[];  // "Reading compressed file error"
extern const char NtfsNoMemoryText[];         // "Not enough memory to decompress"

// Adds a descriptor in table order; with Find an equal one (type, name, start VCN) is
// reported through Existed instead. 0 or fseNoMemory.
int32_t AddAttrDesc(TNtfsFile& File, uint32_t Type, const void* Name, uint32_t NameLength, int32_t StartVcn,
                    int32_t& Index, bool& Existed, bool Find);
// The first extent of an attribute, not loaded on the way; nil when absent.
TAttrDesc* FindAttrDesc(TNtfsFile& File, uint32_t Type, const void* Name, uint32_t NameLength, int32_t& Index);
// Fills the fields a descriptor takes from its attribute record (at Offset of its holding record).
void InitAttrDescFromRecord(TAttrDesc& Desc, const uint8_t* Attr, uint32_t Offset, uint32_t Length);
// Loads descriptor Index with all its extents: 0, or an fse code kept as its last error.
int32_t LoadAttrDesc(TNtfsFile& File, int32_t Index);
void UnloadAttrDesc(TAttrDesc& Desc);
// The loaded first extent, nil when absent or not loadable.
TAttrDesc* GetAttrDesc(TNtfsFile& File, uint32_t Type, const void* Name, uint32_t NameLength, int32_t& Index);

// The first extent of the attribute descriptor Index belongs to; Index moves to it. nil when
// the attribute has fewer extents than lie between.
TAttrDesc* FindAttrBaseDesc(TNtfsFile& File, int32_t& Index);
// Whether bit Bit of the bitmap attribute Desc of File is set (one byte read).
bool TestBitmapBit(TNtfsFile& File, const TAttrDesc& Desc, int64_t Bit);
// The MFT record holding Desc (nil: the file's own record) into Buffer: 0 or the read's error.
int32_t ReadAttrOwnerRecord(TNtfsFile& File, const TAttrDesc* Desc, uint8_t* Buffer);

// Buffer.Count bytes of the value from Offset on. Past the data size nothing is delivered, nor
// past the allocated size of a non-resident value (fseBadStructure: the record is damaged);
// past the initialised size zeros; a form other than plain or compressed gives
// fseNotSupported and zeros. -1 for damaged compressed data. Buffer.Count becomes the bytes
// delivered.
int32_t ReadAttrValue(TNtfsFile& File, const TAttrDesc& Desc, int64_t Offset, TTransferBuffer& Buffer);
// What UseAttrByName runs on the attribute's first extent, Index.
using TAttrTransfer = int32_t (*)(TNtfsFile& File, int32_t Index, int64_t Offset, TTransferBuffer& Buffer);
// Finds the attribute, loads its descriptor when it was not loaded, runs Transfer on it and
// unloads a descriptor loaded here that the transfer left unchanged (a changed one stays for
// the flush to write). fseNotFound, Buffer.Count 0, when there is none.
int32_t UseAttrByName(TNtfsFile& File, uint32_t Type, const void* Name, uint32_t NameLength, int64_t Offset,
                      TTransferBuffer& Buffer, TAttrTransfer Transfer);
// Finds the attribute, loads it for the read when it was not loaded, and reads; fseNotFound
// when there is none.
int32_t ReadAttrByName(TNtfsFile& File, uint32_t Type, const void* Name, uint32_t NameLength, int64_t Offset,
                       TTransferBuffer& Buffer);
int32_t ReadNonResident(TNtfsFs* Fs, const TAttrDesc& Desc, int64_t Vcn, uint32_t Offset, TTransferBuffer& Buffer);
