/*
 * Carries partition tables between a disk, a file and the items of a TPartitionInfo. Saving
 * collects a record for each qualifying table and writes them behind a header whose count and
 * check let a later load refuse a foreign or damaged file. Loading hands the checked block to
 * UseSavedTables, which makes it the source of the items and scans again. Applying works only in
 * that state: it writes the loaded entries into the sectors they name, then returns the source to
 * the disk.
 */
#include "partitions/saved_tables.h"

#include <cstdio>
#include <cstring>

#include "disk/sector_io.h"
#include "fs/fat/fat_bytes.h"
#include "partitions/partition_edit.h"
#include "partitions/partition_scan.h"
#include "platform/dos/dos_files.h"
#include "platform/memblock.h"
#include "platform/text/messages.h"

namespace {

constexpr int32_t MsgNotSaved = 150;
constexpr int32_t MsgReadError = 169;
constexpr int32_t MsgWriteError = 171;
// The records must fit one sized block.
constexpr uint32_t kMaxSavedTables = uint32_t(BlockMaxSize) / sizeof(TSavedTable);

void Store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

// Item 0 is exempt from the parent test; a later table item whose Parent is -1 gets no record.
// Both passes of CollectTables ask this function, so the count and the filled records agree.
bool IsSavedTableItem(const TPartitionInfo& Info, int32_t i) {
  const TPartitionItem& X = Info.Items[i];
  return (X.Kind == pkTableHolder || X.Kind == pkExtended) && !X.TableUnreadable && (i == 0 || X.Parent != -1);
}

// The records of the tables the walk read, in item order; nullptr when one cannot be read.
TSavedTable* CollectTables(TPartitionInfo& Info, uint32_t& Count) {
  Count = 0;
  for (int32_t i = 0; i < Info.ItemCount; i++) Count += IsSavedTableItem(Info, i);
  if (Count == 0) return nullptr;
  auto* Tables = static_cast<TSavedTable*>(AllocZeroBlock(int32_t(Count * sizeof(TSavedTable))));
  if (Tables == nullptr) return nullptr;
  uint32_t n = 0;
  for (int32_t i = 0; i < Info.ItemCount; i++) {
    if (!IsSavedTableItem(Info, i)) continue;
    const uint32_t Sector = Info.Items[i].Start;
    Store32(Tables[n].Sector, Sector);
    // The entries come from the disk itself, whatever the source of the items is. One failed read
    // gives up the whole set.
    if (ReadSectors(*Info.Disk, Sector, kTableOffset, Tables[n].Entries, sizeof Tables[n].Entries) != 0) {
      FreeBlock(Tables);
      return nullptr;
    }
    n++;
  }
  return Tables;
}

bool WriteTablesFile(const char* Path, const TSavedTable* Tables, uint32_t Count) {
  TSavedTablesHeader Header{};
  Store32(Header.Count, Count);
  // The negated sum makes sum plus check wrap to 0. One record for sector 63 with empty entries
  // sums to 1 + 63 = 64, so its check is 0xFFFFFFC0.
  Store32(Header.Check, 0u - SumSavedTables(Tables, Count));
  const uint16_t Handle = CreateOrTruncateFile(Path, TDosAttr(0), 0);
  if (Handle == kNoDosHandle) return false;
  const bool Written =
      WriteFileWhole(Handle, &Header, sizeof Header) && WriteFileWhole(Handle, Tables, Count * sizeof(TSavedTable));
  // The close stands first so that the handle is released after a failed write too; a failed close
  // also counts as a failure.
  return CloseFileHandle(Handle) && Written;
}

// The records of the file at Path, nullptr when it is no saved configuration.
TSavedTable* ReadTablesFile(const char* Path, uint32_t& Count) {
  const uint16_t Handle = OpenExistingFile(Path, omRead);
  if (Handle == kNoDosHandle) return nullptr;
  TSavedTablesHeader Header{};
  TSavedTable* Tables = nullptr;
  uint32_t Got = 0;
  // The size is checked against the file before anything is allocated for it.
  Count = ReadFileHandle(Handle, &Header, sizeof Header, Got) && Got == sizeof Header
              ? SavedTableCountOf(Header, GetFileHandleSize(Handle))
              : 0;
  const uint32_t Bytes = Count * uint32_t(sizeof(TSavedTable));
  if (Count > 0) Tables = static_cast<TSavedTable*>(AllocBlock(int32_t(Bytes)));
  // The order of the tests matters: the sum runs over the whole block, so it may start only once
  // all Bytes have arrived.
  const bool Ok = Tables != nullptr && ReadFileHandle(Handle, Tables, Bytes, Got) && Got == Bytes &&
                  SavedTablesCheckHolds(Header, Tables, Count);
  CloseFileHandle(Handle);
  if (!Ok) FreeBlock(Tables);
  return Tables;
}

}  // namespace

// The count is part of the sum, so a changed count breaks the check as well. A record's 68 bytes
// are a multiple of 4, so no byte is left over.
uint32_t SumSavedTables(const TSavedTable* Tables, uint32_t Count) {
  uint32_t Sum = Count;
  const auto* Bytes = reinterpret_cast<const uint8_t*>(Tables);
  for (uint32_t i = 0; i < Count * sizeof(TSavedTable); i += 4) Sum += Load32(Bytes + i);
  return Sum;
}

uint32_t SavedTableCountOf(const TSavedTablesHeader& Header, uint32_t FileSize) {
  for (uint8_t Byte : Header.Zero)
    if (Byte != 0) return 0;
  const uint32_t Count = Load32(Header.Count);
  // A size below the header must be refused here, because the unsigned subtraction in the next
  // line would wrap to a huge number.
  if (Count == 0 || Count > kMaxSavedTables || FileSize == kNoDosPosition || FileSize < sizeof Header) return 0;
  // The division rounds down to whole records. Two need 40 + 136 = 176 bytes: a file of 175 gives
  // 135 / 68 = 1 and is refused, while bytes beyond the records are tolerated.
  return (FileSize - sizeof Header) / sizeof(TSavedTable) >= Count ? Count : 0;
}

bool SavedTablesCheckHolds(const TSavedTablesHeader& Header, const TSavedTable* Tables, uint32_t Count) {
  return SumSavedTables(Tables, Count) + Load32(Header.Check) == 0;
}

// Info owns Tables from here on, and the block loaded before is released. Block, count and source
// are all set before the scan, because the walk reads the records only while Source is
// slSavedTables.
void UseSavedTables(TPartitionInfo& Info, TSavedTable* Tables, uint32_t Count) {
  FreeBlock(Info.SavedTables);
  Info.SavedTables = Tables;
  Info.SavedTableCount = int32_t(Count);
  Info.Source = slSavedTables;
  Info.RequestedLevel = 0;
  ScanPartitions(Info);
}

bool FindSavedTable(const TPartitionInfo& Info, uint32_t Sector, uint8_t* Entries) {
  // With two records for one sector the first wins. Entries stays untouched when none matches.
  for (int32_t i = 0; Info.SavedTables != nullptr && i < Info.SavedTableCount; i++) {
    if (Load32(Info.SavedTables[i].Sector) != Sector) continue;
    std::memcpy(Entries, Info.SavedTables[i].Entries, sizeof Info.SavedTables[i].Entries);
    return true;
  }
  return false;
}

bool SaveTablesToFile(TPartitionInfo& Info) {
  uint32_t Count = 0;
  TSavedTable* Tables = CollectTables(Info, Count);
  char Path[kQuestionPathSize];
  std::snprintf(Path, sizeof Path, "%s", FixedTexts[fxPartTablesName]);
  bool Saved = Tables != nullptr && Info.Disk->Reports->ChooseFile(qnSaveTablesFile, Path) &&
               WriteTablesFile(Path, Tables, Count);
  FreeBlock(Tables);
  if (!Saved) {
    TellTableEdit(Info, MsgNotSaved);
    return false;
  }
  Info.ConfigurationSaved = 1;
  return true;
}

bool OpenSavedTables(TPartitionInfo& Info) {
  char Path[kQuestionPathSize];
  std::snprintf(Path, sizeof Path, "%s", FixedTexts[fxPartTablesName]);
  if (!Info.Disk->Reports->ChooseFile(qnOpenTablesFile, Path)) return false;
  uint32_t Count = 0;
  TSavedTable* Tables = ReadTablesFile(Path, Count);
  if (Tables == nullptr) return false;
  UseSavedTables(Info, Tables, Count);
  return true;
}

bool ApplySavedTables(TPartitionInfo& Info) {
  if (Info.SavedTableCount <= 0 || Info.SavedTables == nullptr || Info.Source != slSavedTables) return false;
  if (!AskSaveBeforeChange(Info) || Info.Disk->Reports->Ask(qnApplySavedTables, nullptr) != anYes) return false;
  // The file names the sectors to write: they are listed before any is written, as for every
  // other change of the tables.
  auto* Sectors = static_cast<uint32_t*>(AllocBlock(Info.SavedTableCount * int32_t(sizeof(uint32_t))));
  if (Sectors == nullptr) return false;
  for (int32_t i = 0; i < Info.SavedTableCount; i++) Sectors[i] = Load32(Info.SavedTables[i].Sector);
  const bool Confirmed = ConfirmOverwriteList(Info, Sectors, Info.SavedTableCount);
  FreeBlock(Sectors);
  if (!Confirmed) return false;
  TDisk& Disk = *Info.Disk;
  uint8_t Sector[kTableSectorBytes];
  bool Ok = true;
  // Every sector is first written back as it is, so that a disk that refuses writes stops the
  // work before any table changed.
  for (int32_t i = 0; Ok && i < Info.SavedTableCount; i++) {
    const uint32_t At = Load32(Info.SavedTables[i].Sector);
    Ok = ReadSectors(Disk, At, 0, Sector, sizeof Sector) == 0 && WriteSectors(Disk, At, 0, Sector, sizeof Sector) == 0;
    if (!Ok) TellTableEdit(Info, MsgWriteError);
  }
  for (int32_t i = 0; Ok && i < Info.SavedTableCount; i++) {
    const TSavedTable& T = Info.SavedTables[i];
    const uint32_t At = Load32(T.Sector);
    if (ReadSectors(Disk, At, 0, Sector, sizeof Sector) != 0) {
      TellTableEdit(Info, MsgReadError);
      break;
    }
    // Only the 64 entry bytes are replaced; the boot code before them survives because the sector
    // was just read whole.
    std::memcpy(Sector + kTableOffset, T.Entries, sizeof T.Entries);
    // A record ends at byte 509 and carries no signature, so the two signature bytes are set here.
    Sector[510] = 0x55;
    Sector[511] = 0xAA;
    if (WriteSectors(Disk, At, 0, Sector, sizeof Sector) != 0) {
      TellTableEdit(Info, MsgWriteError);
      break;
    }
  }
  // This is reached after a failed write as well, so the items show what the disk holds now.
  Info.Source = slTablesOnly;
  ScanPartitions(Info);
  return true;
}
