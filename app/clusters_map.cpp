// Opening the clusters map of the open volume, at a cluster or where it was left.
#include "app/main_window.h"
#include "app/open_device.h"
#include "app/volumes/volume_commands.h"
#include "editor/editor_commands.h"
#include "editor/object_ref.h"
#include "platform/input/events.h"
#include "platform/text/messages.h"
#include "ui/message_box.h"

namespace {

constexpr int MsgGatherAllocation = 223;

}  // namespace

void ShowClustersMap(TMainWindow& Main, int32_t Cluster) {
  TVolumeCommands* Commands = Main.VolumeCommands;
  if (Commands == nullptr) return;
  // The map is one record of the volume: one sector of its range stands for it.
  Commands->SelectBootSector();
  TObjectRef& Ref = Main.PendingRef;
  if (Ref.Kind != okSectors || Ref.Disk == nullptr) {
    FreeObjectRef(Ref);
    return;
  }
  const uint32_t PerUnit = Ref.Range.UnitCount > 0 ? Ref.Range.DiskSectors / Ref.Range.UnitCount : 1;
  Ref.Range.UnitCount = 1;
  Ref.Range.DiskSectors = PerUnit > 0 ? PerUnit : 1;
  Ref.UnitPos = 0;
  Ref.ByteOffset = 0;
  Ref.EntryIndex = Cluster >= 0 ? Cluster : -1;
  Ref.ViewKind = vkClustersMap;
  ShowObject(Main, Cluster >= 0 ? TShowMode::VolumeStep : TShowMode::EditorCurrent);
  // Without the owners of the clusters the map shows only the chains of the allocation table.
  if (!Commands->Volume->HasExtentMap() && MessageBox(nullptr, Msg(MsgGatherAllocation), nullptr, mbOkCancel) == cmdOk)
    PostEvent(ekCommand, cmdGatherAllocation, 0);
}
