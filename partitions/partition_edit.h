// Changes of a disk's partition tables: a volume that no table describes added as a primary
// partition or as a logical disk (the extended partition made or grown as needed), and an entry
// removed. The user is offered to save the tables first, and every change lists the sectors it
// will write and goes ahead only on Yes: any other answer leaves the disk as it was. Refusals
// and errors are notices of the disk's reports. A true result means sectors may have been
// written, so the caller scans the disk again.
#pragma once

#include <cstdint>

#include "partitions/partition_info.h"
#include "partitions/partition_tests.h"

constexpr uint32_t kTableSectorBytes = 512;  // what a change reads and writes of a table sector

// Makes the found item Item a partition: a primary one or a logical disk, as the user chooses.
bool AddFoundPartition(TPartitionInfo& Info, int32_t Item);
// Adds a partition of type Type over [Start, Start + Size).
bool AddPartition(TPartitionInfo& Info, uint8_t Type, uint32_t Start, uint32_t Size);
// Removes the table entry of Item (a primary, the extended partition or a logical disk).
bool RemovePartition(TPartitionInfo& Info, int32_t Item);

// Offers to save the tables to a file before they change (once per disk record); false when
// the user cancels.
bool AskSaveBeforeChange(TPartitionInfo& Info);
// Lists the sectors A, B and C (kNoSector: none) that will be written; true on Yes.
bool ConfirmOverwrite(TPartitionInfo& Info, uint32_t A, uint32_t B, uint32_t C);
// The same for Count sectors.
bool ConfirmOverwriteList(TPartitionInfo& Info, const uint32_t* Sectors, int32_t Count);
// Shows message Message in an OK box through the disk's reports.
void TellTableEdit(TPartitionInfo& Info, int32_t Message);

// The entry (Type, Relative, Count) in Slot of the table Sector (512 bytes), Slot -1 choosing a
// free one or the one that holds the same extent already; the used entries stay in start
// order. CHS fields follow Absolute under the disk's geometry; with Lba an extended type 05h
// becomes 0Fh where CHS cannot address it. False when no entry is free.
bool PutTableEntry(uint8_t* Sector, int32_t Slot, uint8_t Type, uint32_t Relative, uint32_t Count, uint32_t Absolute,
                   bool Lba, const TDisk& Disk);
// The slot of the first extended entry of a table sector with signature; -1 when none.
int32_t FindExtendedSlot(const uint8_t* Sector);
// The partition type for a volume item of class FAT, FAT32 or NTFS; 0 for others.
uint8_t TypeForVolume(const TPartitionItem& Item);
