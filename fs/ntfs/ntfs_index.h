// Reading a folder's $I30 index: the root, INDX blocks, and a cursor that walks the entries
// in name order or searches for a name. Damage gives fseBadStructure, never a hang: the
// descents of a walk are bounded by the number of index blocks.
#pragma once

#include <cstdint>

#include "fs/ntfs/ntfs_fs.h"

struct TIndexFrame {
  int32_t Vcn;  // -1 for the root
  uint32_t Offset;
  int32_t Entry;
};

struct TNtfsIndexCursor {
  const uint16_t* Key;  // nil: walk every entry
  uint32_t KeyLength;
  uint8_t ExactCase;  // names equal but for letter case compare unit by unit, as the index orders them
  TNtfsFile* File;
  int32_t NodeVcn;  // -1 for the root
  uint32_t Offset;  // of the current entry in Node
  int32_t EntryIndex;
  uint8_t* Node;  // sized block of max(record size, index record size)
  uint8_t* Entry;
  uint8_t NotLast;
  int32_t Compare;  // -1 key before the entry, 0 equal, 1 key after it
  int32_t ClustersPerIndexRecord;
  uint32_t RecordSize;
  uint32_t IndexRecordSize;
  int32_t AllocIndex;  // $INDEX_ALLOCATION descriptor, -1 when the folder has none
  int32_t BlockCount;
  int32_t NodesLeft;
  int32_t Entered;  // blocks descended into so far
  int32_t Depth;
  int32_t FrameCapacity;
  TIndexFrame* Frames;  // sized block
};

// Index entry fields.
constexpr uint32_t IndexEntryHasSubnode = 1;
constexpr uint32_t IndexEntryLast = 2;

// The folder's $INDEX_ROOT "$I30" value into Buffer (a record size): 0, the read's error or
// fseBadStructure.
int32_t ReadIndexRoot(TNtfsFile& File, uint8_t* Buffer);
// INDX block Vcn: 0, fseIoError or fseBadStructure (or the read's error).
int32_t ReadIndxBlock(TNtfsFile& File, int32_t Vcn, int32_t ClustersPerIndexRecord, uint32_t Size, uint8_t* Buffer);
// The entry chain of the node whose index header is at Header in Buffer (Size bytes): lengths,
// subnode flags, the end entry, and the key and name of every other entry inside its entry.
bool CheckIndexEntries(const uint8_t* Buffer, uint32_t Size, uint32_t Header);

bool NtfsIndexOpen(TNtfsIndexCursor& Cursor, TNtfsFile& File, const uint16_t* Key, uint32_t KeyLength, int32_t& Error);
bool NtfsIndexNext(TNtfsIndexCursor& Cursor, int32_t& Error);
void NtfsIndexClose(TNtfsIndexCursor& Cursor);

// Searches the folder for Name (Length units, letter case ignored): its node (0 the root, else
// the block number + 1) and the entries before it in that node. Of names that differ only in
// letter case (POSIX names) the one of Name's own case is found. The search shows its progress
// and ends on Esc.
bool LocateIndexEntry(TNtfsFile& File, const uint16_t* Name, uint32_t Length, int32_t& Node, int32_t& Entry);

// The $FILE_NAME shown for File: a Win32 name before a DOS name before a POSIX name, its value
// in Buffer (1024 bytes); nil when the file has none.
TAttrDesc* ChooseFileName(TNtfsFile& File, uint8_t* Buffer);
