// The state of one recovery run and the values kept from one run to the next.
#pragma once

#include <cstdint>

#include "editor/object_ref.h"
#include "fs/file_entry.h"

class TVolume;
class TVolumeCommands;
class TRecoveryPrompts;
struct TVolumeIterator;

constexpr int32_t RecoveryPathMax = 259;
constexpr int32_t RecoveryDepthMax = 1024;
// Bytes an output file holds at most on the destinations this program writes to; a write
// that stops short there continues in a part file, one that stops short before it is a full
// destination.
constexpr uint64_t OutputFileLimit = 0x70000000;

// What a run did, for the report at its end.
struct TRecoveryTally {
  int32_t FilesWritten;
  uint64_t BytesWritten;
  int32_t FilesCut;      // the data ended before the size the entry gives
  int32_t NamesChanged;  // saved under a numbered name
  int32_t FilesFailed;   // not saved, or saved with read or write errors
  int32_t PathsTooLong;  // among the failed: the output path did not fit
  int32_t FoldersSkipped;
};

struct TRecoveryContext {
  TObjectRef* MainRef;
  TVolumeCommands* Commands;
  TVolume* Volume;
  TRecoveryPrompts* Prompts;
  TVolumeIterator* Iterator;
  TFileEntry Entry;
  char DestFolder[RecoveryPathMax + 1];
  char OutPath[RecoveryPathMax + 1];
  char NameOverride[RecoveryPathMax + 1];
  bool Aborted;
  uint64_t TotalBytes;
  uint64_t BytesDone;
  int32_t TotalFiles;
  int32_t TotalFolders;
  int32_t FilesDone;
  int32_t PercentDone;
  uint32_t FolderIds[RecoveryDepthMax];
  int32_t Depth;
  bool ShortNames;
  uint16_t BatchHandle;
  char LongPath[RecoveryPathMax + 1];
  TRecoveryTally Tally;
};

extern TRecoveryContext* CurrentRecovery;
extern char RecoveryDestination[RecoveryPathMax + 1];
extern bool RecoveryShortNames;
extern int32_t RenameCounter;
// OutputFileLimit, unless a test driver stands for a destination with a smaller limit.
extern uint64_t RecoveryFileLimit;

// Zeroes the context and binds it to the volume, its adapter and prompts; no batch open.
void InitRecoveryContext(TRecoveryContext& Context, TVolumeCommands& Commands, TRecoveryPrompts& Prompts);
