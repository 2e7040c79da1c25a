/*
 * Turns an object reference into the viewer for its view kind. NewObjectViewer picks the class by
 * Ref.ViewKind and hands the new viewer the reference and then the volume. ViewKindBuilt answers
 * beforehand whether such a class exists, so its list and the switch have to change together.
 */
#include "editor/viewer_factory.h"

#include "editor/sector_view.h"
#include "editor/views/boot_sector_view.h"
#include "editor/views/fat_dir_view.h"
#include "editor/views/fat_table_view.h"
#include "editor/views/mft_record_view.h"
#include "editor/views/ntfs_index_view.h"
#include "editor/views/part_table_view.h"
#include "platform/base_object.h"

bool ViewKindBuilt(uint8_t Kind) {
  // The two ranges rest on the numeric order of the kinds: a kind numbered inside one counts as
  // built, so it needs a case in the switch below.
  return Kind == vkHex || Kind == vkText || Kind == vkFatDir || Kind == vkMftRecord || Kind == vkNtfsIndex ||
         Kind == vkAttrList || (Kind >= vkFat12Table && Kind <= vkFat32Table) ||
         (Kind >= vkPartTable && Kind <= vkNtfsBootCopy);
}

TObjectEditor* NewObjectViewer(const TCellRect& Bounds, TObjectRef& Ref, TVolume* Volume) {
  TObjectEditor* Viewer = nullptr;
  switch (Ref.ViewKind) {
    case vkHex:
    case vkText: Viewer = NewObject<TSectorView>(Bounds, &Ref); break;
    case vkFatDir: Viewer = NewObject<TFatDirView>(Bounds, &Ref); break;
    case vkMftRecord: Viewer = NewObject<TMftRecordView>(Bounds, &Ref); break;
    case vkNtfsIndex: Viewer = NewObject<TNtfsIndexView>(Bounds, &Ref); break;
    case vkAttrList: Viewer = NewObject<TAttrListView>(Bounds, &Ref); break;
    case vkPartTable: Viewer = NewObject<TPartTableView>(Bounds, &Ref); break;
    case vkFatBoot:
    case vkFat32Boot:
    case vkFat32BootCopy:
    case vkNtfsBoot:
    case vkNtfsBootCopy: Viewer = NewObject<TBootSectorView>(Bounds, &Ref); break;
    case vkFat12Table:
    case vkFat16Table:
    case vkFat32Table: Viewer = NewObject<TFatTableView>(Bounds, &Ref, Volume); break;
    // The clusters map is made by the main window (ShowObject), which holds the volume link it
    // marks owners with; a view-kind switch never leads to it.
    default: break;
  }
  // Set after the viewer is made: while being made, only TFatTableView has the volume, as an
  // argument.
  if (Viewer != nullptr) Viewer->Volume = Volume;
  return Viewer;
}
