// Repair folder INDX-records: the index of the folder the NTFS panel shows, built again from
// the MFT records whose names give that folder as their parent.
#include <cstdio>

#include "app/main_commands.h"
#include "app/volumes/ntfs_volume.h"
#include "app/volumes/ntfs_write_commands.h"
#include "editor/editor_commands.h"
#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_write_delete.h"
#include "fs/ntfs/ntfs_write_record.h"
#include "platform/input/events.h"
#include "platform/text/format_args.h"
#include "ui/message_box.h"
#include "ui/view_commands.h"

namespace {

constexpr int MsgNoInit = 315;
constexpr int MsgRepairFolder = 334;
constexpr int MsgRepairErrors = 335;
constexpr int MsgNoFlush = 336;

}  // namespace

bool AskRepairFolder(TNtfsVolume* Volume) {
  if (!CheckNtfsWritable(Volume) || Volume->Fs->Mft == nullptr || Volume->CurrentMft < 0) return false;
  TFormatArgs Args;
  Args.AddText(Volume->Path);
  if (AskNtfsTool(MsgRepairFolder, mbOkCancel, &Args) != cmdOk) return false;
  // The index is what is to be mended, so it is not checked here; the record must open.
  TNtfsFile Folder{};
  if (OpenNtfsFile(Folder, *Volume->Fs, Volume->CurrentMft) != 0) {
    AskNtfsTool(MsgNoInit, mbError | mbOk);
    PostEvent(ekCommand, cmdFilesWindow, 0);
    return false;
  }
  FreeNtfsFile(Folder);
  TNtfsToolState& s = NtfsToolState;
  s.Folder = Volume->CurrentMft;
  std::snprintf(s.FolderPath, sizeof s.FolderPath, "%s", Volume->Path);
  PostEvent(ekCommand, cmdRepairIndexReady, 0);
  return true;
}

void RunRepairFolder(TNtfsVolume* Volume) {
  TNtfsToolState& s = NtfsToolState;
  const int32_t Number = s.Folder;
  s.Folder = -1;
  if (Volume == nullptr || Volume->Fs == nullptr || Number < 0) return;
  TNtfsFs& Fs = *Volume->Fs;
  TNtfsFile Folder{};
  int32_t Error = OpenNtfsFile(Folder, Fs, Number);
  const bool Opened = Error == 0;
  if (Error < 0) Error = fseNotFound;
  // Only a folder's record gets an index: a record reused since the question is left alone.
  if (Error == 0 && (NtLoad16(Folder.RecordBuffer + 0x16) & 3) != 3) Error = fseNotFound;
  // The rebuild lays the whole index out before it writes it, so an error that stops it leaves
  // the index as it was; records that could not be read are reported after the index is written.
  if (Error == 0) Error = RebuildFolderIndex(Folder);
  if (Error != 0) {
    TFormatArgs Args;
    Args.AddWord(uint16_t(Error));
    AskNtfsTool(MsgRepairErrors, mbError | mbOk, &Args);
  } else if (FlushNtfsFileRecords(Folder) != 0) {
    AskNtfsTool(MsgNoFlush, mbError | mbOk);
  }
  if (Opened) FreeNtfsFile(Folder);
  PostEvent(ekCommand, cmdDiskDataChanged, uintptr_t(Fs.Disk));
}
