// The one place that turns a reference into the viewer for its view kind.
#pragma once

#include "editor/object_ref.h"
#include "platform/screen/screen_rect.h"

class TObjectEditor;
class TVolume;

// The viewer for Ref's view kind over Bounds, taking Ref over and given Volume; nullptr for a
// kind that has no viewer in this build, or when it cannot be made. A view kind left in Ref
// afterwards means that no viewer took it.
TObjectEditor* NewObjectViewer(const TCellRect& Bounds, TObjectRef& Ref, TVolume* Volume);
// Whether NewObjectViewer builds a viewer of Kind.
bool ViewKindBuilt(uint8_t Kind);
