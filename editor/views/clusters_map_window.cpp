/*
 * Keeps a one-line description of the map's current cluster in step with the map's cursor. Init
 * lends InfoText to the base window and fills it; from then on a cmdViewerMoved command reaches
 * HandleEvent, which has UpdateInfo rewrite the same buffer and redraw the line. The map may be
 * absent, so the methods that use it test for null first.
 */
#include "editor/views/clusters_map_window.h"

#include <cstdio>

#include "editor/editor_commands.h"
#include "editor/object_describe.h"
#include "editor/views/clusters_map_view.h"
#include "platform/input/events.h"
#include "platform/text/messages.h"

namespace {

constexpr int MsgClustersMap = 425;
constexpr int32_t OwnerTextMax = 38;

}  // namespace

bool TClustersMapWindow::Init(const TCellRect& Bounds, TClustersMapView* View, TVolumeLink* Link) {
  if (!TObjectWindow::Init(Bounds, View, InfoText)) return false;
  if (View != nullptr) View->Link = Link;
  UpdateInfo();
  return true;
}

TClustersMapWindow::~TClustersMapWindow() {
  // Once RefHandedOver is set the reference belongs to someone else, and freeing it here as well
  // would release it twice.
  if (Viewer != nullptr && !RefHandedOver) FreeObjectRef(Viewer->Ref);
}

TClustersMapView* TClustersMapWindow::Map() { return static_cast<TClustersMapView*>(Viewer); }

void TClustersMapWindow::HandleEvent(TEventRecord& Event) {
  TWindow::HandleEvent(Event);
  if (Event.Kind == ekCommand && Event.Message.Command == cmdViewerMoved) {
    UpdateInfo();
    MarkHandled(Event);
  }
}

bool TClustersMapWindow::GetTitle(char* Buffer, int32_t Max) {
  if (Buffer == nullptr || Max <= 0) return false;
  std::snprintf(Buffer, size_t(Max), "%s", Msg(MsgClustersMap));
  return true;
}

uint8_t TClustersMapWindow::GetViewKind() { return vkClustersMap; }
TObjectRef* TClustersMapWindow::GetObjectRef() { return Viewer != nullptr ? &Viewer->Ref : nullptr; }

void TClustersMapWindow::SetViewerPosition(uint32_t Unit, int32_t Item) {
  if (Viewer != nullptr) Viewer->SetPosition(Unit, Item, 0, true);
}

void TClustersMapWindow::UpdateInfo() {
  InfoText[0] = 0;
  TClustersMapView* View = Map();
  if (View != nullptr) {
    // LastCluster is an index counted from 0, so a last cluster of 999 is shown as a total of
    // 1000.
    const long Count = long(View->LastCluster) + 1;
    // The owner is named only where the cluster has a place in it: raw sectors have none.
    if (View->MarkedVcn >= 0 && View->MarkedRef.ViewKind != vkNone) {
      char OwnerText[OwnerTextMax + 1];
      DescribeObject(View->MarkedRef, OwnerText, OwnerTextMax);
      std::snprintf(InfoText, sizeof InfoText, "[%ld/%ld] %s vcn: %ld", long(View->CurrentCluster), Count, OwnerText,
                    long(View->MarkedVcn));
    } else {
      std::snprintf(InfoText, sizeof InfoText, "[%ld/%ld]", long(View->CurrentCluster), Count);
    }
  }
  // Redrawn even without a map: the text is then empty and the old line has to go.
  if (InfoLine != nullptr) InfoLine->Redraw();
}
