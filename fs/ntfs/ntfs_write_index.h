// Changing folder indexes ($I30): names are kept in the volume's own collation (its $UpCase
// table, letter case ignored, then the exact units). A name goes in or out through the B-tree
// in place (ntfs_write_index_tree.h): only the nodes on its path change, and a change that
// fails leaves the index as it was. WriteFolderIndex lays a whole index out anew, for a rebuild.
#pragma once

#include <cstdint>

#include "fs/ntfs/ntfs_fs.h"

// The list of a folder's entries, each a sized block in leaf form (no subnode).
struct TIndexEntryList {
  uint8_t** Entries = nullptr;  // sized block
  int32_t Count = 0;
};
void FreeIndexEntryList(TIndexEntryList& List);
// Adds Entry (which the list then owns) at the end; false when memory runs out.
bool AppendEntry(TIndexEntryList& List, uint8_t* Entry);
// Adds Entry in index order (the list then owns it): 0, fseExists when its name is listed, or
// fseNoMemory. A new name must differ from every listed one in more than letter case; with
// CaseVariants names that differ only in case (POSIX names) are kept side by side.
int32_t InsertSortedEntry(TIndexEntryList& List, uint8_t* Entry, const uint16_t* Upcase, bool CaseVariants = false);

// The volume's upper-case table (VolumeUpcaseUnits units, a sized block), or nil.
uint16_t* LoadNtfsUpcase(TNtfsFs& Fs);
// Names in index order: letter case ignored through Upcase, then unit by unit.
int32_t CompareNtfsNames(const uint16_t* A, uint32_t LengthA, const uint16_t* B, uint32_t LengthB,
                         const uint16_t* Upcase);

// An index entry for File's $FILE_NAME descriptor Name; Times (52 bytes: four times, allocated
// and data sizes, flags) replaces those fields of the key when given. Nil when memory runs out.
uint8_t* MakeIndexEntry(TNtfsFile& File, int32_t Name, const uint8_t* Times);
// The empty 48-byte $INDEX_ROOT value of a file-name index.
void InitIndexRootValue(const TNtfsFs& Fs, uint8_t* Buffer);
// An empty INDX block of Size bytes for Vcn.
void InitIndxBlock(uint8_t* Buffer, uint32_t Size, const TNtfsFs& Fs, int32_t Vcn);
// Adds the empty $INDEX_ROOT "$I30" to a new folder.
int32_t AddEmptyIndexRoot(TNtfsFile& Folder);

// Every entry of the folder's index, in index order.
int32_t ReadFolderEntries(TNtfsFile& Folder, const uint16_t* Upcase, TIndexEntryList& List);
// Writes List (in index order) as the folder's whole index and flushes the folder's records.
int32_t WriteFolderIndex(TNtfsFile& Folder, const TIndexEntryList& List);

// Enters File's name in Folder: fseExists when the folder lists the name in any letter case.
int32_t AddIndexEntry(TNtfsFile& Folder, TNtfsFile& File, int32_t Name, const uint8_t* Times);
// Removes the entry of Name (Length units) that refers to Reference (record number and
// sequence number, as an entry holds it; -1: any), never another file's entry of a name
// equal but for letter case. 0 or fseNoEntry.
int32_t RemoveIndexName(TNtfsFile& Folder, const uint16_t* Name, uint32_t Length, int64_t Reference);
int32_t RemoveIndexEntry(TNtfsFile& Folder, TNtfsFile& File, int32_t Name);
// Replaces the key of the folder's entry for the same name and file by Entry's.
int32_t UpdateIndexEntry(TNtfsFile& Folder, const uint8_t* Entry);

// The entry of Name (UTF-16, Length units) in Folder: its own letter case first, else any.
// The file reference (record in the low 48 bits, sequence above), or -1 (Error 0 when the name
// is absent).
int64_t FindNtfsName(TNtfsFile& Folder, const uint16_t* Name, uint32_t Length, int32_t& Error);
// The same for a name in code page 866; the record number, or -1.
int32_t LookupNtfsName(TNtfsFile& Folder, const char* Name, int32_t& Error);
