// The FAT volume's folder walks: a folder's live entries, then its deleted ones, then the
// found folders that belong to it and that none of its entries claims.
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/volumes/fat_volume.h"
#include "fs/fat/fat_deleted.h"
#include "fs/fat/fat_dir_entry.h"
#include "fs/fat/fat_file_io.h"
#include "fs/fat/fat_names.h"
#include "fs/file_entry.h"
#include "fs/fs_errors.h"
#include "fs/walk_options.h"
#include "platform/dos/paths.h"
#include "platform/text/format.h"

namespace {

bool IsFolderEntry(const uint8_t* Entry) { return (Entry[deAttributes] & daFolder) != 0; }

// The cluster an entry names; FAT12/16 keep other things in the high word's top bits.
int32_t EntryStart(const uint8_t* Entry) {
  // The mask leaves a 28-bit number, so the result is never negative. High word 0x0001 and low
  // word 0x0028 give 0x10028.
  const uint32_t High = uint32_t(Entry[deClusterHigh] | Entry[deClusterHigh + 1] << 8) & 0x0FFF;
  const uint32_t Low = uint32_t(Entry[deClusterLow] | Entry[deClusterLow + 1] << 8);
  return int32_t(High << 16 | Low);
}

}  // namespace

// Below the root, Info must equal the folder's cluster exactly once ffListed is removed, so any
// other flag rules the fragment out. The root takes those flagged for it, those without a known
// parent and those whose Info is 0.
bool TFatVolume::FragmentBelongs(uint32_t Info, int32_t Folder) const {
  Info &= ~ffListed;
  if (Folder != 0) return Info == uint32_t(Folder);
  return (Info & ffShowInRoot) != 0 || (Info & ffParentMask) == ffNoParent || Info == 0;
}

// Only a list held by the iterator itself is freed; a caller's list or the volume's stays alone.
// Clearing the pointer makes a second call harmless.
void TFatVolume::FreeOwnExtents(TFatFolderIter& Iter) {
  if (Iter.Extents != &Iter.OwnExtents) return;
  ExtentsFree(Iter.OwnExtents);
  Iter.Extents = nullptr;
}

void TFatVolume::StartVirtualPhase(TFatFolderIter& Iter) {
  // RealFolder must be 0 here, since it tells the other methods that no cursor is open and that
  // FragmentPos names the current item.
  Iter.RealFolder = 0;
  Iter.FragmentPos = 0;
  std::memset(Iter.EntryBuffer, 0, sizeof Iter.EntryBuffer);
  Iter.EntryBuffer[deAttributes] = daFolder;
  Iter.Cursor.Entry = Iter.EntryBuffer;
  Iter.Cursor.LongLength = 0;
}

void TFatVolume::DisposeIterator(TFatFolderIter* Iter) {
  if (Iter->RealFolder) FatDirClose(Iter->Cursor);
  FreeOwnExtents(*Iter);
  delete Iter;
}

// Clears ffListed on the fragment that an entry accounts for, so the last phase does not show that
// folder again. OpenFolderIterator sets the marks beforehand.
int32_t TFatVolume::ClaimFragment(int32_t Cluster, int32_t Folder, bool Deleted) {
  for (int32_t i = 0; i < FragmentCount; i++) {
    TFolderFragment& f = Fragments[i];
    // FAT32 may clear a deleted entry's high cluster word: its low word still names the start.
    const bool Match = f.FirstCluster == Cluster || (Deleted && (f.FirstCluster & 0xFFFF) == Cluster);
    if (!Match || (f.Info & ffInChain) != 0 || !FragmentBelongs(f.Info, Folder)) continue;
    // The mark is already gone, so an earlier entry stands for this folder and the deleted one is
    // a duplicate. Live entries come first in a walk and so win over deleted ones.
    if (Deleted && (f.Info & ffListed) == 0) return -1;
    f.Info &= ~ffListed;
    return i;
  }
  return FragmentCount;
}

TFatFolderIter* TFatVolume::OpenFolderIterator(int32_t Parent, int32_t FolderCluster, TExtentList* Extents, bool Copy,
                                               uint32_t Flags, const char* Mask, bool TakeOver, int32_t Row,
                                               TFileEntry* Entry) {
  LastError = 0;
  TFatFolderIter* Iter = new (std::nothrow) TFatFolderIter();
  if (Iter == nullptr) {
    LastError = fseNoMemory;
    return nullptr;
  }
  ExtentsInit(Iter->OwnExtents);
  Iter->RowStart = -1;
  // Row -1 walks a folder. Row 0 walks all rows starting at row 1, as row 0 is the parent row, and
  // any other number is that single row.
  if (Row == -1) {
    Iter->Kind = fikFolder;
  } else {
    Iter->Kind = fikRows;
    Iter->AllRows = Row == 0;
    Iter->Row = Row == 0 ? 1 : Row;
  }
  Iter->Mask = Mask;
  Iter->ParentCluster = Parent;
  Iter->FolderCluster = FolderCluster;
  if (Extents != nullptr && TakeOver) {
    Iter->OwnExtents = *Extents;
    // The caller's list is reset after the move so that only the iterator frees the clusters.
    ExtentsInit(*Extents);
    Iter->Extents = &Iter->OwnExtents;
  } else if (Extents != nullptr && Copy) {
    if (!ExtentsCopy(Iter->OwnExtents, *Extents)) {
      delete Iter;
      LastError = fseNoMemory;
      return nullptr;
    }
    Iter->Extents = &Iter->OwnExtents;
  } else {
    // A borrowed list must outlive the walk. Without a caller's list the volume's loaded
    // FolderExtents serve, if there are any.
    Iter->Extents = Extents != nullptr ? Extents : (FolderExtentsLoaded ? &FolderExtents : nullptr);
  }
  Iter->RealFolder = 1;
  if (FragmentCount == 0) Flags &= ~ifVirtual;
  Iter->Filter = Flags;
  Iter->Cursor.Entry = Iter->EntryBuffer;
  // Marks the found folders that belong here as not yet claimed. The marks live in the volume's
  // table, not in the iterator, so opening a walk over the same folder sets them afresh.
  if ((Flags & (ifDeleted | ifVirtual)) != 0)
    for (int32_t i = 0; i < FragmentCount; i++)
      if ((Fragments[i].Info & (ffListed | ffInChain)) == 0 && FragmentBelongs(Fragments[i].Info, FolderCluster))
        Fragments[i].Info |= ffListed;
  if (Iter->Kind == fikFolder) {
    // This is the error reported when there is no extent list and the open is never tried.
    int32_t Error = fseNotFound;
    if (Iter->Extents == nullptr || !FatDirOpen(*Fs, Parent, *Iter->Extents, Iter->Cursor, Error)) {
      FreeOwnExtents(*Iter);
      // A damaged subfolder is not a folder at all; an unreadable root still shows what was found.
      if ((Error == fseBadStructure && FolderCluster != 0) || (Flags & ifVirtual) == 0) {
        delete Iter;
        LastError = Error;
        return nullptr;
      }
      StartVirtualPhase(*Iter);
    }
  } else {
    Iter->RealFolder = 0;
    // No row is read yet and Entry is not filled. RestartIterator has to come next: it starts at
    // row 1, while NextItem would step on to row 2 first.
    if (Iter->AllRows) return Iter;
  }
  if (!ReadAcceptableItem(*Iter, Entry)) {
    DisposeIterator(Iter);
    return nullptr;
  }
  return Iter;
}

// Moves from live to deleted entries by reopening the same folder from its start, so the extents
// are kept until the deleted pass ends. That pass runs even without ifDeleted, because deleted
// folder entries must still claim their fragments before the last phase lists what remains.
bool TFatVolume::NextIteratorPhase(TFatFolderIter& Iter) {
  if (Iter.RealFolder && !Iter.DeletedPass) {
    Iter.DeletedPass = 1;
    FatDirClose(Iter.Cursor);
    int32_t Error = 0;
    if (FatDirOpen(*Fs, Iter.ParentCluster, *Iter.Extents, Iter.Cursor, Error)) return true;
    Iter.RealFolder = 0;
    FreeOwnExtents(Iter);
  } else if (Iter.RealFolder) {
    Iter.RealFolder = 0;
    FatDirClose(Iter.Cursor);
    FreeOwnExtents(Iter);
  }
  if ((Iter.Filter & ifVirtual) != 0) {
    StartVirtualPhase(Iter);
    return true;
  }
  // With the position at the end, a further read finds no fragment and the item number is -1.
  Iter.FragmentPos = FragmentCount;
  return false;
}

// Moves past a skipped entry of phases 1-2; false at the end of the walk.
bool TFatVolume::SkipItem(TFatFolderIter& Iter) {
  int32_t Error = 0;
  if (FatDirNext(Iter.Cursor, Error)) return true;
  return NextIteratorPhase(Iter);
}

// Missing separates a row without an entry, which a walk over all rows steps past, from the end of
// the rows.
bool TFatVolume::LoadRow(TFatFolderIter& Iter, bool& Missing) {
  Missing = false;
  if (Rows == nullptr || Iter.Row >= Rows->RowCount()) return false;
  TFatRowEntry Row{};
  Row.EntryIndex = -1;
  Row.StartCluster = -1;
  if (!Rows->GetRowEntry(Iter.Row, Row)) {
    Missing = true;
    return false;
  }
  std::memcpy(Iter.EntryBuffer, Row.Entry, sizeof Iter.EntryBuffer);
  Iter.Cursor.Entry = Iter.EntryBuffer;
  Iter.Cursor.LongLength = 0;
  if (Row.LongName != nullptr && Row.LongLength > 0) {
    // The name is cut to LongNameMax units, which leaves the following slot for the terminator.
    const int32_t Units = Row.LongLength < LongNameMax ? Row.LongLength : LongNameMax;
    std::memcpy(Iter.Cursor.LongName, Row.LongName, size_t(Units) * sizeof(uint16_t));
    Iter.Cursor.LongName[Units] = 0;
    Iter.Cursor.LongLength = Units;
  }
  // Position is a byte offset in the folder, so entry 2 lies at 64; all bits set means that the
  // row has no entry position.
  Iter.Cursor.Position = Row.EntryIndex == -1 ? 0xFFFFFFFFu : uint32_t(Row.EntryIndex) * FatDirEntrySize;
  Iter.Cursor.Valid = 1;
  Iter.FolderCluster = Row.ParentCluster;
  // The pass follows the row's own state, so the check in SkipEntry that compares the two does not
  // reject a row.
  Iter.DeletedPass = IsDeletedEntry(Iter.EntryBuffer);
  Iter.Virtual = Row.Fragment;
  Iter.RowStart = Row.StartCluster;
  return true;
}

bool TFatVolume::SkipEntry(TFatFolderIter& Iter, int32_t c) {
  const int32_t f = Iter.FolderCluster;
  const uint8_t* e = Iter.Cursor.Entry;
  const bool Deleted = IsDeletedEntry(e);
  const bool Folder = IsFolderEntry(e);
  // An entry that starts at its own folder would lead the walk in a circle. The exception is an
  // empty file in the root, where cluster 0 is normal: c and f are both 0 and the size is 0.
  if (!Iter.Cursor.Valid || Deleted != bool(Iter.DeletedPass) || (e[deAttributes] & daLabel) != 0 ||
      (c == f && !(c == 0 && !Folder && EntrySize(e) == 0)) || EntryNameIs(e, FatDotDotName) ||
      EntryNameIs(e, FatDotName))
    return true;
  // The claim comes before the filter, so a deleted folder that is filtered out still keeps its
  // fragment from appearing as a found folder.
  if (Folder && (Iter.Filter & (ifDeleted | ifVirtual)) != 0 && ClaimFragment(c, f, Deleted) == -1) return true;
  if (Folder && !Deleted && !Iter.Virtual) return false;
  const bool Wanted =
      (Iter.Virtual ? (Iter.Filter & ifVirtual) != 0
                    : ((Iter.Filter & ifLive) != 0 && !Deleted) || ((Iter.Filter & ifDeleted) != 0 && Deleted));
  if (!Wanted) return true;
  // The mask applies to files only; folders pass so that their contents can be reached.
  if (Folder || Iter.Mask == nullptr) return false;
  char Name[FatNameTextSize];
  FatEntryName(e, Iter.Cursor.LongName, Iter.Cursor.LongLength, Name);
  return MatchMaskList(Iter.Mask, Name) == nullptr;
}

// Tests the current item first and advances only when it is refused. NextItem therefore steps on
// before calling this, while opening and restarting call it directly.
bool TFatVolume::ReadAcceptableItem(TFatFolderIter& Iter, TFileEntry* Entry) {
  const int32_t f = Iter.FolderCluster;
  for (;;) {
    if (Iter.Kind == fikRows) {
      bool Missing = false;
      if (!LoadRow(Iter, Missing)) {
        if (!Missing || !Iter.AllRows) return false;
        Iter.Row++;
        continue;
      }
      // A single row is the choice itself; all rows go through the walk's filter.
      if (!Iter.AllRows || !SkipEntry(Iter, Iter.RowStart)) {
        if (Entry != nullptr) GetItemEntry(AsVolumeIter(&Iter), *Entry);
        return true;
      }
      Iter.Row++;
      continue;
    }
    if (!Iter.RealFolder) {
      // Phase 3: the found folders still marked for this one.
      for (; Iter.FragmentPos < FragmentCount; Iter.FragmentPos++) {
        const TFolderFragment& Fragment = Fragments[Iter.FragmentPos];
        if ((Fragment.Info & ffInChain) != 0 || (Fragment.Info & ffListed) == 0 || !FragmentBelongs(Fragment.Info, f))
          continue;
        char Name[16];
        TFormatArgs Args;
        Args.AddLong(uint32_t(Fragment.FirstCluster));
        // Cluster 40 is 28 in hex and gives "$FR00000028" or "$FL00000028", exactly the 11 bytes
        // of a short name. The entry's cluster fields stay zero, so the start has to come from the
        // fragment table through GetItemNumber.
        FormatText(Name, (Fragment.Info & ~ffListed) == ffNoParent ? "$FR%08lx" : "$FL%08lx", Args, 11);
        std::memset(Iter.EntryBuffer, 0, sizeof Iter.EntryBuffer);
        std::memcpy(Iter.EntryBuffer, Name, 11);
        Iter.EntryBuffer[deAttributes] = daFolder;
        Iter.Cursor.Entry = Iter.EntryBuffer;
        Iter.Cursor.LongLength = 0;
        Iter.Virtual = 1;
        if (Entry != nullptr) GetItemEntry(AsVolumeIter(&Iter), *Entry);
        return true;
      }
      return false;
    }
    const uint8_t* e = Iter.Cursor.Entry;
    // The end mark closes the current pass, not the walk; the loop goes on with whatever the next
    // phase set up.
    if (e[0] == deEndOfFolder) {
      if (!NextIteratorPhase(Iter)) return false;
      continue;
    }
    Iter.Virtual = 0;
    if (!SkipEntry(Iter, EntryStart(e))) {
      if (Entry != nullptr) GetItemEntry(AsVolumeIter(&Iter), *Entry);
      return true;
    }
    if (!SkipItem(Iter)) return false;
  }
}

TFatFolderIter* TFatVolume::OpenPanelIterator(bool& SeveralItems, TFileEntry* Entry, TRecoveryOptions* Options) {
  SeveralItems = false;
  const int32_t Focused = Rows != nullptr ? Rows->FocusedRow() : -1;
  if (Focused < 0) return nullptr;
  const int32_t Parent = Depth <= 1 || (Depth == 2 && EnteredFragment) ? -1 : Levels[Depth - 1].FolderCluster;
  TFatFolderIter* Iter =
      OpenFolderIterator(Parent, CurrentFolder, nullptr, false, 0x1E, nullptr, false, Focused, Entry);
  if (Iter == nullptr) return nullptr;
  SeveralItems = Focused == 0;
  if (Options != nullptr) {
    // A single row recovers what it is, whatever the options said before.
    const bool One = !SeveralItems;
    Options->OptionBits = (Options->OptionBits & ~(roFound | roDeleted)) | (One && Iter->Virtual ? roFound : 0) |
                          (One && Iter->DeletedPass ? roDeleted : 0);
  }
  return Iter;
}

bool TFatVolume::GetItemEntry(TVolumeIterator* Iterator, TFileEntry& Entry) {
  TFatFolderIter& Iter = *AsFatIter(Iterator);
  const uint8_t* e = Iter.Cursor.Entry;
  FileEntryFromFatEntry(e, Iter.Cursor.LongName, Iter.Cursor.LongLength, Entry);
  if (Iter.Kind == fikRows) {
    // An item whose start is unknown has no data that could be read, so its size is given as 0.
    if (Iter.RowStart == -1) Entry.Size = 0;
    if (Iter.Virtual) Entry.Attributes |= faVirtual;
  } else if (Iter.RealFolder) {
    if (GuessDeletedStartCluster(*Fs, e, Iter.FolderCluster) == -1) Entry.Size = 0;
  } else {
    Entry.Attributes = TFileAttr(faVirtual | faEntryFolder);
  }
  return true;
}

TVolumeIterator* TFatVolume::OpenIterator(uint32_t Flags, const char* Mask, TFileEntry& Entry) {
  TExtentList Root;
  ExtentsInit(Root);
  // The chain is loaded from the real root cluster, but the walk is opened as folder 0, the number
  // by which the fragment checks know the root.
  const int32_t RootCluster = Fs->FatType == ftFat32 ? int32_t(Fs->RootCluster) : 0;
  if (!LoadFatFileExtents(*Fs, RootCluster, 0, Root)) {
    ExtentsFree(Root);
    LastError = fseNoMemory;
    return nullptr;
  }
  return AsVolumeIter(OpenFolderIterator(-1, 0, &Root, false, Flags, Mask, true, -1, &Entry));
}

// Steps according to the kind of walk, then lets ReadAcceptableItem find the next match. A false
// result leaves the iterator allocated, and the caller must still close it.
bool TFatVolume::NextItem(TVolumeIterator* Iterator, TFileEntry& Entry) {
  TFatFolderIter& Iter = *AsFatIter(Iterator);
  if (Iter.Kind == fikRows) {
    if (!Iter.AllRows) return false;  // a single row is the only item
    Iter.Row++;
  } else if (Iter.RealFolder) {
    if (!SkipItem(Iter)) return false;
  } else {
    Iter.FragmentPos++;
  }
  return ReadAcceptableItem(Iter, &Entry);
}

int32_t TFatVolume::GetItemNumber(TVolumeIterator* Iterator) {
  TFatFolderIter& Iter = *AsFatIter(Iterator);
  if (Iter.Kind == fikRows) return Iter.RowStart;
  if (Iter.RealFolder) return GuessDeletedStartCluster(*Fs, Iter.Cursor.Entry, Iter.FolderCluster);
  return Iter.FragmentPos < FragmentCount ? Fragments[Iter.FragmentPos].FirstCluster : -1;
}

bool TFatVolume::CloseIterator(TVolumeIterator* Iterator) {
  if (Iterator != nullptr) DisposeIterator(AsFatIter(Iterator));
  return true;
}

bool TFatVolume::RestartIterator(TVolumeIterator* Iterator, const TRecoveryOptions* Options, TFileEntry& Entry) {
  if (Iterator == nullptr) return false;
  TFatFolderIter& Iter = *AsFatIter(Iterator);
  if (Options != nullptr) {
    // The option bits serve directly as the walk's filter, so the ro bits must keep the values of
    // the matching if flags. The mask is kept by pointer and must outlive the walk.
    Iter.Filter = uint32_t(Options->OptionBits);
    if (FragmentCount == 0) Iter.Filter &= ~ifVirtual;
    Iter.Mask = Options->MaskFilter;
  }
  if (ReadAcceptableItem(Iter, &Entry)) return true;
  CloseIterator(Iterator);
  return false;
}

TVolumeIterator* TFatVolume::OpenSubIterator(TVolumeIterator* Outer, uint32_t Flags, const char* Mask,
                                             TFileEntry& Entry) {
  TFatFolderIter& Iter = *AsFatIter(Outer);
  const int32_t Start = GetItemNumber(Outer);
  // Data clusters start at 2, so an unknown start of -1 and a start of 0 are both refused here.
  if (Start < 2 || Start > Fs->HighestCluster) {
    LastError = fseNotFound;
    return nullptr;
  }
  TExtentList Chain;
  ExtentsInit(Chain);
  if (!LoadFatFileExtents(*Fs, Start, 0, Chain)) {
    ExtentsFree(Chain);
    LastError = fseNoMemory;
    return nullptr;
  }
  // The folder of the outer item becomes the parent, so entering folder 40 from the root opens it
  // with parent 0.
  return AsVolumeIter(OpenFolderIterator(Iter.FolderCluster, Start, &Chain, false, Flags, Mask, true, -1, &Entry));
}
