// The write tools of the NTFS files panel. Copy in, Create folder and Repair folder run in two
// steps: the ask step checks that the volume may be written and the folder's index is one the
// engine writes, asks the names and keeps the folder (and the open source file) in the tool
// state; the main window then closes the files window, runs the run step and opens the window
// again, so no panel reads the volume while it changes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/panels/name_dialog.h"
#include "platform/dos/dos_files.h"

class TNtfsVolume;
struct TNtfsFs;
struct TNtfsFile;

class TFormatArgs;

struct TNtfsToolState {
  int32_t Folder = -1;                  // the MFT number of the folder the pending operation works on; -1: none
  char FolderPath[AskedNameMax + 1]{};  // its path as the panel names it
  char TargetName[AskedNameMax + 1]{};  // code page 866
  uint16_t Source = kNoDosHandle;       // the DOS file a copy reads
  int32_t SourceSize = 0;
  char SourcePath[AskedNameMax + 1]{};  // kept, so that the file dialog opens on the file chosen last
};

extern TNtfsToolState NtfsToolState;

// Whether Volume may be written: an NTFS volume with a files window, its write preparation
// made (asking first when its FILE records have an unknown layout).
bool CheckNtfsWritable(TNtfsVolume* Volume);
// Whether the engine writes Folder's index: names by file-name collation in index records of
// the volume's size (an error box says why not; an unknown header layout asks first).
bool CheckFolderIndex(TNtfsFile& Folder);

// The answer to a message box of the tools (Message from the message table, Args as it takes).
uint32_t AskNtfsTool(int Message, uint16_t Flags, const TFormatArgs* Args = nullptr);
// An error box of Message with an engine code.
void ReportNtfsToolCode(int Message, int32_t Code);
// Whether Name may be made in the folder at Path: its length and Path's together, and no
// character that NTFS names may not hold (a separator would lead the name into another
// folder). A name refused has said why.
bool CheckNewNtfsName(const char* Path, const char* Name);

// Room for the path of a name in a folder of the panel.
constexpr size_t NtfsToolPathSize = 2 * AskedNameMax + 2;
// Path (NtfsToolPathSize bytes) := FolderPath and Name; Reference := the entry of Name in
// record Folder (record number in the low 48 bits, sequence above; -1 when absent). fseNotFound
// when the path no longer leads into Folder, the folder the questions were about.
int32_t FindInNtfsToolFolder(TNtfsFs& Fs, int32_t Folder, const char* FolderPath, const char* Name, char* Path,
                             int64_t& Reference);

// The ready step of the two-step tools: the source's size is taken again (it may have changed
// while the questions waited), then the run command is queued.
void AdvanceNtfsTool(uint32_t ReadyCommand);

// The ask step of Copy in: the host file, the name to give it in the current folder; true when
// cmdCopyInReady was queued, with the source open in the state.
bool AskCopyFileIn(TNtfsVolume* Volume);
// The run step: creates the file, or (asked first) overwrites or appends to the one of that
// name, copying the source with progress; reports any error, closes the source, forgets the
// operation and queues cmdDiskDataChanged.
void RunCopyFileIn(TNtfsVolume* Volume);

// The ask step of Repair folder INDX-records on the current folder (its index is not checked:
// it is what is to be mended): true when cmdRepairIndexReady was queued.
bool AskRepairFolder(TNtfsVolume* Volume);
// The run step: the folder's index is built again from the MFT records that name the folder.
void RunRepairFolder(TNtfsVolume* Volume);

// The ask step of Create folder: true when cmdCreateFolderReady was queued.
bool AskCreateFolder(TNtfsVolume* Volume);
// The run step: makes the folder asked for, reports an engine error, forgets the operation and
// queues cmdDiskDataChanged.
void RunCreateFolder(TNtfsVolume* Volume);

// Remove file/empty folder, in one step on the files window's current row: asks first (system
// files and the system folder twice), refuses $MFT and a folder that is not empty, then
// deletes. True when it may have written: the caller rebuilds the files window.
bool DeleteNtfsEntry(TNtfsVolume* Volume);
