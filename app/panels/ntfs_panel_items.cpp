// The rows of the NTFS panel as records: built from entry keys, kept sorted in the item list
// and drawn through a cache of the rows seen lately.
#include <cstring>

#include "app/panels/ntfs_files_window.h"
#include "platform/memblock.h"
#include "platform/text/codepage.h"

// False when the key does not resolve; Item is then all zeros, not left as it was.
bool LoadNtfsPanelItem(TNtfsVolume& Volume, int32_t KeyKind, int32_t KeyNumber, TNtfsPanelItem& Item) {
  std::memset(&Item, 0, sizeof Item);
  TNtfsFileEntry e;
  if (!Volume.GetEntryByKey(KeyKind, KeyNumber, e)) return false;
  Item.KeyKind = KeyKind;
  Item.KeyNumber = KeyNumber;
  ShortenFileName(Item.Name, e.Entry.Name, NtfsPanelNameMax);
  Item.Deleted = (e.Entry.Attributes & faDeleted) != 0 ? 1 : 0;
  Item.Folder = (e.Entry.Attributes & faEntryFolder) != 0 ? 1 : 0;
  Item.Size = e.Entry.Size;
  Item.MftNumber = e.MftNumber;
  Item.RecordSector = e.RecordSector;
  Item.Attributes = e.Entry.Attributes;
  Item.ModificationTime = e.Entry.ModificationTime;
  Item.Sequence = e.Sequence;
  // Rows from a folder index stop here, so Dimmed, HoldsLive and HoldsLost stay 0 for them, even
  // for a deleted entry.
  if (KeyKind == nkIndexPosition) return true;
  // The && binds first: with a $MFT, an entry of a kind other than nkMftRecord is grey; without
  // one, just the deleted entries are at this point.
  Item.Dimmed = (Volume.HasMft() && KeyKind != nkMftRecord) || Item.Deleted ? 1 : 0;
  if (Item.Folder && Volume.TreeMode) {
    // A folder without a tree node gets no flags and so counts as holding nothing.
    const int32_t Node = Volume.FindTreeNode(uint32_t(e.MftNumber), int16_t(KeyKind));
    const uint32_t Flags = Node >= 0 ? Volume.Tree.Keys[Node] : 0;
    Item.HoldsLost = (Flags & ntLostBelow) != 0 ? 1 : 0;
    // Live files below take the grey off a folder, even a deleted one. Without a $MFT a folder
    // with nothing live below turns grey; with one it keeps the value set above.
    if ((Flags & ntLiveBelow) != 0) {
      Item.HoldsLive = 1;
      Item.Dimmed = 0;
    } else if (!Volume.HasMft()) {
      Item.Dimmed = 1;
    }
  }
  return true;
}

// --- TNtfsItemList ---

namespace {

// Bytes compare as unsigned and only a-z are folded, so codes from 0x80 up sort after ASCII as
// they are. The closing zero is the lowest byte, which puts "ab" before "abc".
int CompareFolded(const char* a, const char* b) {
  for (;; ++a, ++b) {
    uint8_t x = uint8_t(*a), y = uint8_t(*b);
    if (x >= 'a' && x <= 'z') x = uint8_t(x - 32);
    if (y >= 'a' && y <= 'z') y = uint8_t(y - 32);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

}  // namespace

bool TNtfsItemList::Init(TNtfsVolume* Served) {
  if (!TCachedRecordList::Init(int32_t(sizeof(TNtfsPanelItem)))) return false;
  Volume = Served;
  // A hard link may have one name twice in one folder listing; both are rows.
  Duplicates = true;
  return true;
}

// The first field that differs decides. Zero means equal in these five fields; the entry keys are
// not compared.
int TNtfsItemList::CompareKeys(const void* Key, void*, const void* ItemKey) const {
  const auto& a = *static_cast<const TNtfsPanelItem*>(Key);
  const auto& b = *static_cast<const TNtfsPanelItem*>(ItemKey);
  if (a.Folder != b.Folder) return a.Folder ? -1 : 1;
  if (a.Deleted != b.Deleted) return a.Deleted ? 1 : -1;
  const int Names = CompareFolded(a.Name, b.Name);
  if (Names != 0) return Names;
  if (a.MftNumber != b.MftNumber) {
    if (a.MftNumber == -1) return 1;
    if (b.MftNumber == -1) return -1;
    return a.MftNumber < b.MftNumber ? -1 : 1;
  }
  if (a.RecordSector == b.RecordSector) return 0;
  // As unsigned, -1 becomes 0xFFFFFFFF and sorts after the other sectors.
  return uint32_t(a.RecordSector) < uint32_t(b.RecordSector) ? -1 : 1;
}

bool TNtfsItemList::LoadRecord(int32_t Kind, int32_t Number, void* Record) {
  return Volume != nullptr && LoadNtfsPanelItem(*Volume, Kind, Number, *static_cast<TNtfsPanelItem*>(Record));
}

// --- TNtfsItemCache ---

bool TNtfsItemCache::Init(TNtfsVolume* Served) {
  Volume = Served;
  Slots = static_cast<TNtfsPanelItem*>(AllocBlock(int32_t(sizeof(TNtfsPanelItem)) * NtfsItemCacheSlots));
  Count = 0;
  return Slots != nullptr;
}

TNtfsItemCache::~TNtfsItemCache() { FreeBlock(Slots); }

// A hit or a fresh load ends up in slot 0, and that slot's address is returned, so the result
// holds until the next Fetch. A hit is not loaded again; setting Count to 0 empties the cache.
const TNtfsPanelItem* TNtfsItemCache::Fetch(int32_t KeyKind, int32_t KeyNumber) {
  if (Slots == nullptr || Volume == nullptr) return nullptr;
  for (int32_t i = 0; i < Count; i++) {
    if (Slots[i].KeyKind != KeyKind || Slots[i].KeyNumber != KeyNumber) continue;
    if (i > 0) {
      // The copy comes first because the move overwrites the slot: for a hit at 3, slots 0 to 2
      // move to 1 to 3.
      const TNtfsPanelItem Hit = Slots[i];
      std::memmove(Slots + 1, Slots, sizeof *Slots * size_t(i));
      Slots[0] = Hit;
    }
    return Slots;
  }
  TNtfsPanelItem Item;
  // Loads into a local record, so a key that fails to resolve leaves the cached rows untouched.
  if (!LoadNtfsPanelItem(*Volume, KeyKind, KeyNumber, Item)) return nullptr;
  // Drops the oldest row of a full cache. Otherwise the move below would write one record past the
  // end of Slots.
  if (Count == NtfsItemCacheSlots) --Count;
  std::memmove(Slots + 1, Slots, sizeof *Slots * size_t(Count));
  Slots[0] = Item;
  ++Count;
  return Slots;
}
