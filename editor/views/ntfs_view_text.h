// Texts of NTFS structures shared by the MFT record, index and attribute-list views: attribute
// type names, file times, attribute-list entries and index entries. Every reader takes the
// bytes available and never looks past them.
#pragma once

#include <cstdint>

// Room for one line of these texts.
constexpr int32_t NtfsLineTextSize = 256;

// "$STANDARD_INFORMATION" ... "$SYMBOLIC_LINK" for types 10h-C0h, else "".
const char* NtfsAttrTypeName(uint32_t Type);
// A file time as "dd.mm.yyyy hh:mm:ss.mmm" (Separator between date and time).
void FormatNtfsTime(uint64_t FileTime, char* Text, int32_t Room, const char* Separator = " ");
// Count UTF-16 units at Name (any alignment) in code page 866, at most Max characters.
void NtfsNameText(const uint8_t* Name, uint32_t Count, char* Text, int32_t Max);

// Attribute lists, given as the list's bytes.
constexpr int32_t AttrListEntryMin = 0x1A;
// The number of entries up to the first one that cannot be read (the end of the list or a
// bad length); at least 1 for a list that begins with a readable entry, else 0.
int32_t CountAttrListEntries(const uint8_t* List, uint32_t Size);
// Entry N of the list, nil when the walk does not reach it.
const uint8_t* FindAttrListEntry(const uint8_t* List, uint32_t Size, int32_t N);
// "[id] 0xtype", the type name right-aligned in 23, the entry's name, ": number (sequence) ",
// "start vcn: n". Bytes is what is available from Entry on.
void FormatAttrListEntry(const uint8_t* Entry, uint32_t Bytes, char* Text, int32_t Room);

// Index entries of $I30 nodes.
constexpr int32_t IndexEntryFlagSubnode = 1;
constexpr int32_t IndexEntryFlagLast = 2;
// An entry long enough to hold a file name key with its first name unit.
constexpr uint32_t IndexEntryMin = 0x53;
// The directory line of an entry: the end mark, or number, name, size or "[Folder]", the 16
// attribute bits with '.' for 0, the modification date, and "/sub: n" with a child node.
void FormatIndexEntryLine(const uint8_t* Entry, uint32_t Bytes, char* Text, int32_t Room);
