// Tools > Copy sectors: a range of the open disk's sectors written to a file, starting at the
// sector under the editor's cursor.
#include "app/main_window.h"
#include "app/open_device.h"
#include "editor/editor_window.h"
#include "editor/write_object.h"

void CopySectorsTo(TMainWindow& Main) {
  if (Main.Disk == nullptr) return;
  const TEditorWindow* Editor = AsEditorWindow(Main.EditorWindow);
  const int64_t Sector = Editor != nullptr ? Editor->PhysSector : -1;
  WriteObjectTo(nullptr, *Main.Disk, TObjectPos{}, TObjectPos{}, Sector, OpenImagePath);
}
