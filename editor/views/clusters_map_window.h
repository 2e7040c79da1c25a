// The window of the clusters map: the map over its client area and one info line under it
// naming the cluster under the cursor, its owner and the cluster's place in it.
#pragma once

#include <cstdint>

#include "editor/editor_window.h"

class TClustersMapView;
class TVolumeLink;

constexpr int32_t MapInfoTextSize = 1024;

class TClustersMapWindow : public TObjectWindow {
 public:
  char InfoText[MapInfoTextSize] = {};

  // Takes Map over; Link is the open volume's, through which the map marks owners.
  bool Init(const TCellRect& Bounds, TClustersMapView* Map, TVolumeLink* Link);
  // The map's reference goes with it.
  ~TClustersMapWindow() override;

  void HandleEvent(TEventRecord& Event) override;
  bool GetTitle(char* Buffer, int32_t Max) override;
  uint8_t GetViewKind() override;
  TObjectRef* GetObjectRef() override;
  void SetViewerPosition(uint32_t Unit, int32_t Item) override;

  // The info line's text for the map's current cluster, drawn again.
  void UpdateInfo();

 private:
  TClustersMapView* Map();
};

// The window a pane is when it shows a clusters map, else nullptr.
inline TClustersMapWindow* AsClustersMapWindow(TWindow* Pane) { return dynamic_cast<TClustersMapWindow*>(Pane); }
