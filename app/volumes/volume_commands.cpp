/*
 * Holds the ownership rules of a volume adapter and the answers a volume kind inherits until it
 * overrides them. Init takes the volume over, and the destructor closes the files window while
 * that volume still exists.
 */
#include "app/volumes/volume_commands.h"

#include "ui/window.h"

bool TVolumeCommands::Init(TVolume* Served, TObjectRef* Ref) {
  if (Served == nullptr) return false;
  Volume = Served;
  ObjectRef = Ref;
  return true;
}

TVolumeCommands::~TVolumeCommands() {
  DisposeFilesWindow();
  delete Volume;
  Volume = nullptr;
}

void TVolumeCommands::SelectBootSector() {}
void TVolumeCommands::GotoCluster(int32_t) {}
bool TVolumeCommands::OpenClusterOwner(TObjectRef&, int32_t) { return false; }
void TVolumeCommands::HandleCommand(uint32_t, uint32_t) {}
void TVolumeCommands::HandleObjectCommand(uint32_t, TObjectRef&) {}
void TVolumeCommands::EnableObjectCommands(TMenu*, bool) {}
void TVolumeCommands::EnableCommands(TMenu*, bool) {}
TWindow* TVolumeCommands::GetFilesWindow(const TCellRect&) { return nullptr; }

void TVolumeCommands::DisposeFilesWindow() {
  delete FilesWindow;
  // Cleared so that a later call, such as the destructor's, deletes nullptr, which does nothing.
  FilesWindow = nullptr;
}

bool TVolumeCommands::GetObjectEntry(const TObjectRef&, TFileEntry&) { return false; }
int32_t TVolumeCommands::GetObjectNumber(const TObjectRef&) { return -1; }

TVolumeIterator* TVolumeCommands::OpenPanelIterator(bool& SeveralItems, TRecoveryOptions*, TFileEntry&) {
  // Written although there is no iterator, so the caller never reads a stale flag.
  SeveralItems = false;
  return nullptr;
}

bool TVolumeCommands::SelectItem(TVolumeIterator*) { return false; }

TVolume* TVolumeCommands::LinkedVolume() { return Volume; }
