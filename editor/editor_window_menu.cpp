// The editor window's menu tree and the state of its items.
#include <iterator>

#include "editor/block_buffer.h"
#include "editor/editor_commands.h"
#include "editor/editor_window.h"
#include "editor/menu_rows.h"
#include "editor/object_editor.h"
#include "editor/sector_view.h"
#include "editor/viewer_factory.h"
#include "platform/text/messages.h"
#include "ui/menu.h"

namespace {

// Builds the editor's menu tree from static row tables and keeps its items in step with the
// viewer's state. A row gives a message number for the caption, the shortcut text, the key code,
// the command and, for a submenu, the function that builds it. BuildEditorMenu holds the top-level
// rows, whose builders supply the menus below. UpdateCommands later reads the viewer, the block
// buffer and the panes, and sets enabled states and marks on the finished tree. The view commands
// are treated as one numeric range, cmdViewHex to cmdViewMftRecord, so their numbering matters
// here.
constexpr TMenuRow Separator = {0, nullptr, 0, 0, nullptr};

TMenu* SpecialSectorItems() {
  static const TMenuRow Rows[] = {
      {99, nullptr, 0, cmdFindBootSignature, nullptr}, {100, nullptr, 0, cmdFindBootSector, nullptr},
      {101, nullptr, 0, cmdFindPartTable, nullptr},    {102, nullptr, 0, cmdFindMftRecord, nullptr},
      {103, nullptr, 0, cmdFindIndexRecord, nullptr},  {104, nullptr, 0, cmdFindFat16Table, nullptr},
      {105, nullptr, 0, cmdFindFat32Table, nullptr},   {106, nullptr, 0, cmdFindFatDir, nullptr},
  };
  return BuildMenu(Rows);
}

TMenu* ToolsItems() {
  // The shortcut text and the key code are separate fields and must be changed together: the code
  // has the scan code in its high byte and the shift state in its low byte, so Ctrl+U is 0x16 with
  // 4 and Alt+W is 0x11 with 8.
  static const TMenuRow Rows[] = {
      {45, "Ctrl+U", 0x1604, cmdRecover, nullptr},
      {46, nullptr, 0, cmdCopySectors, nullptr},
      {109, "Alt+W", 0x1108, cmdWriteObject, nullptr},
      {110, nullptr, 0, cmdWriteToSectors, nullptr},
      Separator,
      {98, nullptr, 0, 0, SpecialSectorItems},
      {97, "Ctrl+S", 0x1F04, cmdSearchString, nullptr},
      {107, "Ctrl+G", 0x2204, cmdSearchAgain, nullptr},
      Separator,
      {92, nullptr, 0, 0, BuildLogicalDiskMenu},
      {111, nullptr, 0, 0, BuildNtfsToolsMenu},
  };
  return BuildMenu(Rows);
}

TMenu* EditorItems() {
  // These rows are joined after EditorMenuHead, so the leading separator divides the two groups.
  static const TMenuRow Rows[] = {
      Separator,
      {86, "Ctrl+F", 0x2104, cmdGotoFileData, nullptr},
      {87, "Ctrl+D", 0x2004, cmdGotoDirEntry, nullptr},
      {88, "Ctrl+T", 0x1404, cmdGotoFatEntry, nullptr},
      {89, "Ctrl+M", 0x3204, cmdGotoMapCluster, nullptr},
      Separator,
      {90, nullptr, 0, cmdGotoOffset, nullptr},
  };
  return BuildJoinedMenu(EditorMenuHead, EditorMenuHeadRows, Rows, int(std::size(Rows)));
}

TMenu* ViewItems() {
  static const TMenuRow Rows[] = {
      {54, "F2", 0x3C00, cmdViewHex, nullptr},
      {55, "F3", 0x3D00, cmdViewText, nullptr},
      {56, "F4", 0x3E00, cmdViewFatDir, nullptr},
      {57, "F5", 0x3F00, cmdViewFatTable, nullptr},
      {58, "F6", 0x4000, cmdViewPartTable, nullptr},
      {59, "F7", 0x4100, cmdViewBoot, nullptr},
      {60, "Alt+F4", 0x3E08, cmdViewNtfsIndex, nullptr},
      {61, "Alt+F5", 0x3F08, cmdViewMftRecord, nullptr},
      Separator,
      {62, "Ctrl+I", 0x1704, cmdRawSectors, nullptr},
      Separator,
      {63, "F8", 0x4200, cmdChooseEncoding, nullptr},
      Separator,
      {64, nullptr, 0, cmdTogglePane, nullptr},
      {65, nullptr, 0, cmdToggleStatusLine, nullptr},
  };
  return BuildMenu(Rows);
}

TMenu* EditItems() {
  static const TMenuRow Rows[] = {
      {66, nullptr, 0, cmdFillZeroBlock, nullptr},
      {67, "Ctrl+C", 0x2E04, cmdCopyBlock, nullptr},
      {68, "Ctrl+V", 0x2F04, cmdPasteBlock, nullptr},
      {69, "Ctrl+B", 0x3004, cmdSelectBlock, nullptr},
      Separator,
      {70, "Ctrl+W", 0x1104, cmdWriteChanges, nullptr},
      {71, "Ctrl+R", 0x1304, cmdRereadRecord, nullptr},
      Separator,
      {72, "Ctrl+E", 0x1204, cmdEditMode, nullptr},
  };
  return BuildMenu(Rows);
}

// The view-kind command of each view kind (0: none), for the radio mark.
uint32_t ViewCommandOfKind(uint8_t Kind) {
  switch (Kind) {
    case vkHex: return cmdViewHex;
    case vkText: return cmdViewText;
    case vkPartTable: return cmdViewPartTable;
    // Five boot kinds share one command, so F7's item keeps its mark whichever boot template is
    // shown.
    case vkFatBoot:
    case vkFat32Boot:
    case vkFat32BootCopy:
    case vkNtfsBoot:
    case vkNtfsBootCopy: return cmdViewBoot;
    case vkFatDir: return cmdViewFatDir;
    case vkFat12Table:
    case vkFat16Table:
    case vkFat32Table: return cmdViewFatTable;
    case vkMftRecord: return cmdViewMftRecord;
    case vkNtfsIndex: return cmdViewNtfsIndex;
    default: return 0;
  }
}

// The view kinds the view commands switch to whose viewers exist; F7's kinds all need the
// boot record viewer.
bool ViewCommandBuilt(uint32_t Command) {
  switch (Command) {
    case cmdViewHex: return ViewKindBuilt(vkHex);
    case cmdViewText: return ViewKindBuilt(vkText);
    case cmdViewPartTable: return ViewKindBuilt(vkPartTable);
    case cmdViewBoot: return ViewKindBuilt(vkFatBoot);
    case cmdViewFatDir: return ViewKindBuilt(vkFatDir);
    // One kind answers for all three FAT table widths.
    case cmdViewFatTable: return ViewKindBuilt(vkFat32Table);
    case cmdViewNtfsIndex: return ViewKindBuilt(vkNtfsIndex);
    case cmdViewMftRecord: return ViewKindBuilt(vkMftRecord);
    // A number inside the view range that has no case here counts as not built, so a new view
    // command stays disabled until it gets one.
    default: return false;
  }
}

// The block starts and ends inside the loaded current record, start before end.
bool BlockInCurrentRecord(const TObjectEditor& V) {
  const uint32_t Record = V.CurrentRecord();
  // The end offset is exclusive: with 512 bytes loaded, 0 to 512 passes, while 512 to 512 is empty
  // and fails. After a short load of 256 bytes, an end of 512 fails too.
  return V.BlockStart.Number == Record && V.BlockEnd.Number == Record && V.BlockStart.Offset < V.BlockEnd.Offset &&
         V.BlockEnd.Offset <= uint32_t(V.LoadedSize);
}

void EnableStep(TMenu* Menu, uint32_t Command, bool Enable) { EnableMenuCommandRange(Menu, Command, Command, Enable); }

}  // namespace

TMenu* BuildEditorMenu() {
  static const TMenuRow Rows[] = {
      {37, nullptr, 0, 0, BuildOpenMenu},  {47, nullptr, 0, 0, BuildWindowsMenu}, {91, nullptr, 0, 0, ToolsItems},
      {73, nullptr, 0, 0, EditorItems},    {53, nullptr, 0, 0, ViewItems},        {52, nullptr, 0, 0, EditItems},
      {116, nullptr, 0, 0, BuildHelpMenu},
  };
  return BuildMenu(Rows);
}

bool EditorCommandNotBuilt(uint32_t Command) {
  // The range test comes first because ViewCommandBuilt returns false for any command it does not
  // list, which would report unrelated commands as not built.
  if (Command >= cmdViewHex && Command <= cmdViewMftRecord) return !ViewCommandBuilt(Command);
  return false;
}

void TEditorWindow::UpdateCommands() {
  RedrawPart(wpTitle);
  if (InfoLine != nullptr) InfoLine->Redraw();
  // Stored before the menu check, so the height is kept even for a window without a menu; 0
  // records that the pane is closed.
  EditorPaneHeight = PhysicalPane != nullptr ? PhysicalPane->Size.Y : 0;
  TMenu* Own = EditorMenu;
  if (Own == nullptr) return;
  // The whole range is enabled first because the last call of this method can only disable.
  // Swapping the two would enable commands whose viewers do not exist.
  EnableMenuCommandRange(Own, cmdViewHex, cmdViewMftRecord, true);
  EnableStep(Own, cmdGotoOffset, true);
  EnableStep(Own, cmdSelectBlock, true);
  EnableStep(Own, cmdRereadRecord, true);
  TObjectEditor* V = Viewer;
  // While edit mode is on the item stays enabled without asking Valid, so the user can leave the
  // mode.
  EnableStep(Own, cmdEditMode, V != nullptr && (V->EditMode != 0 || V->Valid(cmdEditMode)));
  const bool Editing = V != nullptr && V->EditMode != 0 && V->RecordValid != 0;
  const bool NtfsAttr = V != nullptr && V->Ref.Kind == okNtfsAttr;
  EnableStep(Own, cmdFillZeroBlock, Editing && BlockInCurrentRecord(*V));
  // Copying needs no edit mode and may span records, unlike filling. The record number is compared
  // before the offset: 5:100 to 6:0 is a block although its end offset is smaller, and 5:100 to
  // 5:100 is empty.
  EnableStep(
      Own, cmdCopyBlock,
      V != nullptr && (V->BlockStart.Number < V->BlockEnd.Number ||
                       (V->BlockStart.Number == V->BlockEnd.Number && V->BlockStart.Offset < V->BlockEnd.Offset)));
  EnableStep(Own, cmdPasteBlock, Editing && BlockBuffer.Data != nullptr && BlockBuffer.Size > 0);
  // The first half covers typed text that does not parse: it leaves FieldEdit.Changed set without
  // having been stored in the record.
  EnableStep(Own, cmdWriteChanges,
             V != nullptr &&
                 ((V->FieldEditActive != 0 && V->FieldEdit.Changed != 0) || (V->RecordValid != 0 && V->Modified != 0)));
  EnableStep(Own, cmdRawSectors, NtfsAttr);
  EnableStep(Own, cmdRecover, V != nullptr && V->CanRecover());
  CheckMenuCommand(Own, cmdToggleStatusLine, InfoLine != nullptr);
  CheckMenuCommand(Own, cmdTogglePane, PhysicalPane != nullptr);
  CheckMenuCommand(Own, cmdSelectBlock, V != nullptr && V->BlockMode != 0);
  CheckMenuCommand(Own, cmdEditMode, V != nullptr && V->EditMode != 0);
  // NtfsAttr is tested first, which also rules out a null viewer before V is read.
  CheckMenuCommand(Own, cmdRawSectors, NtfsAttr && V->Ref.Ntfs.RawSectors != 0);
  // Without a viewer, or for a kind that has no view command, the choice passed is 0.
  CheckMenuChoice(Own, cmdViewHex, cmdViewMftRecord, V != nullptr ? ViewCommandOfKind(V->Ref.ViewKind) : 0);
  DisableEditorCommandsNotBuilt(Own);
}

void DisableEditorCommandsNotBuilt(TMenu* Menu) {
  // Nothing is enabled here, so a caller that wants built commands available must enable them
  // beforehand.
  for (uint32_t Command = cmdViewHex; Command <= cmdViewMftRecord; ++Command) {
    if (!ViewCommandBuilt(Command)) EnableStep(Menu, Command, false);
  }
}
