// Recovery to a folder: the files and folders of an open volume copied to a folder of a DOS
// drive. Names from the disk that a folder cannot hold (or that would lead out of the
// destination) are saved under numbered names noted in the batch "lrename.bat"; the source
// is only read. The routines of a run work on CurrentRecovery.
#pragma once

#include <cstdint>

#include "app/recovery/recovery_context.h"

// The recovery of the files panel's selection (Ctrl+U).
void RecoverSelection(TVolumeCommands& Commands, TRecoveryPrompts& Prompts);
// The recovery of the file Ref names (an editor view's object, released afterwards).
void RecoverObject(TVolumeCommands& Commands, TObjectRef& Ref, TRecoveryPrompts& Prompts);

// --- Routines of a run ---
// A folder accepted on the current path: false at the depth limit or when it is already on it.
bool NoteFolderOnPath(TVolumeIterator* It);
// The counting pass over Iterator, which it closes.
void CountItems();
// The copy pass over Iterator, which it closes.
void RecoverItems();
// The current item of Iterator (a file, or a folder when folders are processed).
void RecoverCurrentItem();
// The data the volume pointed MainRef at, as the current entry's file.
void RecoverOneFile();
// Splits the chosen destination into DestFolder and NameOverride; keeps its folder part in
// RecoveryDestination. A name that does not name an existing folder is a folder to create
// when SeveralOrFolder, else the output file's name.
void SetRecoveryDestination(TRecoveryContext& Context, const char* Chosen, bool SeveralOrFolder);
// The summary of a run into Text (Max bytes and the NUL).
void FormatRecoverySummary(const TRecoveryTally& Tally, char* Text, int32_t Max);
// Ends a run: closes the batch, ends progress and shows the summary.
void EndRecoveryRun(TRecoveryContext& Context);

// --- Output files and folders ---
// Creates the missing folders of Path (a full DOS path); Created tells whether any was made.
bool CreateFolderPath(const char* Path, bool& Created);
// OpenFileEx for reading and writing with Action; on failure the parent folders are created
// and the open tried once more. The handle or kNoDosHandle.
uint16_t CreateOutputFile(const char* Path, uint16_t Action);
// The rename batch in DestFolder, opened for appending; RenameCounter taken past its last
// counter line. False (with a message) when it cannot be made.
bool OpenRenameBatch();
void CloseRenameBatch();
// Appends Line and CR LF to the batch (opened first when it is not open); false on failure.
bool AddBatchLine(const char* Line);

// --- Output names ---
// The output name of Name (a component from the disk) into Out (RecoveryPathMax + 1 bytes):
// the name itself when it is safe and Numbered is not asked for, else the next numbered name
// (true).
bool ChooseOutputName(const char* Name, bool Numbered, char* Out);
// Notes in the batch that Saved (a path relative to DestFolder) stands for Name: a rename line
// when the batch can carry both, else a note of Name's bytes. False (reported) on failure.
bool NoteOutputName(const char* Name, const char* Saved);
// The copy of the current file, with its report.
void CopyOutFile();
