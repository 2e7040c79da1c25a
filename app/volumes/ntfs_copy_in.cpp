// Copy/Overwrite file: a host file copied into the folder the NTFS panel shows, as a new file,
// over the file of that name, or behind its data.
#include <cstdio>
#include <cstring>

#include "app/config.h"
#include "app/main_commands.h"
#include "app/volumes/ntfs_volume.h"
#include "app/volumes/ntfs_write_commands.h"
#include "editor/editor_commands.h"
#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_write_attr.h"
#include "fs/ntfs/ntfs_write_bitmap.h"
#include "fs/ntfs/ntfs_write_delete.h"
#include "fs/ntfs/ntfs_write_index.h"
#include "fs/ntfs/ntfs_write_record.h"
#include "fs/ntfs/ntfs_write_tools.h"
#include "platform/dos/dos_call.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/paths.h"
#include "platform/input/events.h"
#include "platform/memblock.h"
#include "platform/text/format.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "platform/text/numtext.h"
#include "ui/choose_file.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/progress.h"
#include "ui/view_commands.h"

namespace {

constexpr int MsgCreateInSystem = 308;
constexpr int MsgTitle = 309;
constexpr int MsgReadFrom = 310;
constexpr int MsgNoSource = 311;
constexpr int MsgPrompt = 312;
constexpr int MsgNote = 313;
constexpr int MsgNoInit = 315;
constexpr int MsgNoScan = 316;
constexpr int MsgOverwrite = 317;
constexpr int MsgAppend = 318;
constexpr int MsgNoTarget = 319;
constexpr int MsgNoAllocate = 320;
constexpr int MsgNoData = 323;
constexpr int MsgNoResize = 324;
constexpr int MsgNoUpdate = 325;
constexpr int MsgNoEntries = 326;
constexpr int MsgReadError = 327;
constexpr int MsgWriteError = 328;
constexpr int MsgNoFinalUpdate = 329;
constexpr int MsgSystemFile = 531;

constexpr int32_t PromptMax = 127;
// Room kept besides the data for the records and index blocks an append may need.
constexpr int64_t SpareClusters = 16;

void CloseSource() {
  TNtfsToolState& s = NtfsToolState;
  if (s.Source != kNoDosHandle) CloseFileHandle(s.Source);
  s.Source = kNoDosHandle;
  s.SourceSize = 0;
}

// The source as the engine reads it, with the progress of the copy and what went wrong.
struct TCopyProgress {
  uint16_t Handle = kNoDosHandle;
  uint32_t Size = 0;
  uint32_t Done = 0;  // bytes read so far
  bool ReadFailed = false;
  uint16_t DosError = 0;
};

int64_t ReadSource(void* Context, uint8_t* Data, uint32_t Count) {
  auto& p = *static_cast<TCopyProgress*>(Context);
  uint32_t Got = 0;
  if (!ReadFileHandle(p.Handle, Data, Count, Got) || Got < Count) {
    p.ReadFailed = true;
    p.DosError = LastDosError;
    return -1;
  }
  p.Done += Got;
  TFormatArgs Args;
  Args.AddLong(int32_t(PercentOf(p.Done, p.Size)));
  ShowProgress(" %ld%%", &Args);
  return Got;
}

// The error of a copy by the engine, in the box of the step it failed at: before the first byte
// was read it was the file's making or sizing.
void ReportCopyError(const TCopyProgress& p, int32_t Error, bool Created) {
  if (p.ReadFailed) ReportNtfsToolCode(MsgReadError, p.DosError);
  else if (p.Done != 0) ReportNtfsToolCode(MsgWriteError, Error);
  else ReportNtfsToolCode(Created ? MsgNoAllocate : MsgNoResize, Error);
}

// Appends the source behind the data of File's unnamed $DATA. The new size is set before the
// first byte is written, so that the clusters are found at once; the bytes between the
// initialised size and the old end read as zeros, as they did before.
void AppendSource(TNtfsFile& File, TCopyProgress& p) {
  TNtfsFs& Fs = *File.Fs;
  int32_t Index = -1;
  const TAttrDesc* Data = GetAttrDesc(File, atData, nullptr, 0, Index);
  if (Data == nullptr) {
    ReportNtfsToolCode(MsgNoData, fseNotFound);
    return;
  }
  const int64_t Offset = Data->DataSize;
  const int64_t Size = Offset + p.Size;
  // Refused before anything is written when the clusters cannot be found.
  int64_t Longest = 0;
  const int64_t Have = Data->NonResident != 0 ? Data->AllocatedSize / Fs.BytesPerCluster : 0;
  const int64_t Need = (Size + Fs.BytesPerCluster - 1) / Fs.BytesPerCluster - Have;
  int32_t Error = Size >= (int64_t{1} << 32) ? fseNotSupported : 0;
  if (Error == 0 && Need + SpareClusters > CountFreeClusters(*Fs.Bitmap, Longest)) Error = fseNoSpace;
  if (Error == 0) Error = SetNtfsAttrSize(File, Index, Size);
  if (Error != 0) {
    ReportNtfsToolCode(MsgNoResize, Error);
    return;
  }
  if ((Error = FlushNtfsFileRecords(File)) != 0) {
    ReportNtfsToolCode(MsgNoUpdate, Error);
    return;
  }
  if ((Error = UpdateNtfsParentEntries(File)) != 0) {
    ReportNtfsToolCode(MsgNoEntries, Error);
    return;
  }
  const uint32_t Piece = uint32_t(cfgBuffer);
  auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Piece)));
  if (Buffer == nullptr) return;
  for (int64_t At = Offset; Error == 0 && p.Done < p.Size;) {
    const uint32_t Want = p.Size - p.Done < Piece ? p.Size - p.Done : Piece;
    const int64_t Got = ReadSource(&p, Buffer, Want);
    if (Got < 0) {
      ReportNtfsToolCode(MsgReadError, p.DosError);
      Error = fseIoError;
      break;
    }
    TTransferBuffer Write{1, Buffer, uint32_t(Got)};
    Error = WriteNtfsAttrValue(File, Index, At, Write);
    if (Error == 0 && Write.Count < uint32_t(Got)) Error = fseIoError;
    if (Error != 0) ReportNtfsToolCode(MsgWriteError, Error);
    At += Got;
  }
  FreeBlock(Buffer);
  if (Error == 0 && (Error = FlushNtfsFileRecords(File)) != 0) ReportNtfsToolCode(MsgNoFinalUpdate, Error);
}

// The file the folder lists as Name, opened for an overwrite or an append; false when it may
// not be written (a box said why).
bool OpenTarget(TNtfsFs& Fs, int64_t Reference, TNtfsFile& File) {
  const int32_t Record = int32_t(Reference & 0xFFFFFFFFFFFF);
  TFormatArgs Args;
  Args.AddText(NtfsToolState.TargetName);
  int32_t Error = OpenNtfsFile(File, Fs, Record);
  if (Error == 0) {
    // The entry must still name this record's file, and a folder takes no data.
    const uint16_t Flags = NtLoad16(File.RecordBuffer + 0x16);
    if ((Flags & 1) == 0 || (Flags & 2) != 0 || File.SequenceNumber != uint16_t(uint64_t(Reference) >> 48))
      Error = fseNotFound;
    if (Error != 0) FreeNtfsFile(File);
  }
  if (Error == 0) return true;
  Args.AddWord(uint16_t(Error < 0 ? fseNotFound : Error));
  AskNtfsTool(MsgNoTarget, mbError | mbOk, &Args);
  return false;
}

}  // namespace

void AdvanceNtfsTool(uint32_t ReadyCommand) {
  TNtfsToolState& s = NtfsToolState;
  if (s.Source != kNoDosHandle) s.SourceSize = int32_t(GetFileHandleSize(s.Source));
  PostEvent(ekCommand, ReadyCommand + 1, 0);
}

bool AskCopyFileIn(TNtfsVolume* Volume) {
  if (!CheckNtfsWritable(Volume) || Volume->CurrentMft < 0) return false;
  const int32_t Number = Volume->CurrentMft;
  if (Number == NtfsExtendRecord && AskNtfsTool(MsgCreateInSystem, mbYesNo | mbDefaultNo) != cmdYes) return false;
  TNtfsToolState& s = NtfsToolState;
  CloseSource();
  if (!ChooseFileConfirmed(nullptr, Msg(MsgTitle), Msg(MsgReadFrom), s.SourcePath, FixedTexts[fxAllFilesFilter],
                           fdMustExist))
    return false;
  s.Source = OpenExistingFile(s.SourcePath, omRead);
  if (s.Source == kNoDosHandle) {
    TFormatArgs Args;
    Args.AddText(s.SourcePath);
    AskNtfsTool(MsgNoSource, mbError | mbOk, &Args);
    return false;
  }
  std::snprintf(s.TargetName, sizeof s.TargetName, "%s", FindFileName(s.SourcePath));
  char Prompt[PromptMax + 1];
  TFormatArgs Args;
  Args.AddText(Volume->Path);
  FormatText(Prompt, Msg(MsgPrompt), Args, PromptMax);
  if (!AskNameDialog(Msg(MsgTitle), Prompt, Msg(MsgNote), s.TargetName) ||
      !CheckNewNtfsName(Volume->Path, s.TargetName)) {
    CloseSource();
    return false;
  }
  TNtfsFile Folder{};
  if (OpenNtfsFile(Folder, *Volume->Fs, Number) != 0) {
    CloseSource();
    AskNtfsTool(MsgNoInit, mbError | mbOk);
    return false;
  }
  const bool Go = CheckFolderIndex(Folder);
  FreeNtfsFile(Folder);
  if (!Go) {
    CloseSource();
    return false;
  }
  s.Folder = Number;
  std::snprintf(s.FolderPath, sizeof s.FolderPath, "%s", Volume->Path);
  PostEvent(ekCommand, cmdCopyInReady, 0);
  return true;
}

void RunCopyFileIn(TNtfsVolume* Volume) {
  TNtfsToolState& s = NtfsToolState;
  TCopyProgress p;
  p.Handle = s.Source;
  p.Size = uint32_t(s.SourceSize);
  const int32_t Folder = s.Folder;
  s.Folder = -1;
  if (Volume == nullptr || Volume->Fs == nullptr || Folder < 0 || p.Handle == kNoDosHandle) {
    CloseSource();
    return;
  }
  // Sizes are 32-bit on the volume: a source of 2 GiB or more (or one whose size could not be
  // read) is not copied.
  if (s.SourceSize < 0) {
    CloseSource();
    ReportNtfsToolCode(MsgNoResize, fseNotSupported);
    return;
  }
  TNtfsFs& Fs = *Volume->Fs;
  // The panel's path must still name the folder the questions were about.
  char Path[NtfsToolPathSize];
  int64_t Reference = -1;
  int32_t Error = FindInNtfsToolFolder(Fs, Folder, s.FolderPath, s.TargetName, Path, Reference);
  TNtfsSource Source{&p, ReadSource, p.Size};
  if (Error != 0) {
    ReportNtfsToolCode(MsgNoScan, Error < 0 ? fseNotFound : Error);
  } else if (Reference < 0) {
    Error = NtfsCopyIn(Fs, Path, Source);
    if (Error != 0) ReportCopyError(p, Error, true);
  } else if (IsNtfsSystemRecord(int32_t(Reference & 0xFFFFFFFFFFFF), Folder)) {
    // The volume's own files ($MFT, $Bitmap, ...) are never cut or grown by a copy.
    AskNtfsTool(MsgSystemFile, mbError | mbOk);
  } else {
    const bool Overwrite = AskNtfsTool(MsgOverwrite, mbYesNo) == cmdYes;
    TNtfsFile File{};
    if ((Overwrite || AskNtfsTool(MsgAppend, mbYesNo) == cmdYes) && OpenTarget(Fs, Reference, File)) {
      if (Overwrite) {
        FreeNtfsFile(File);
        Error = NtfsCopyIn(Fs, Path, Source);
        if (Error != 0) ReportCopyError(p, Error, false);
      } else {
        AppendSource(File, p);
        FreeNtfsFile(File);
      }
    }
  }
  ShowProgress(nullptr, nullptr);
  CloseSource();
  PostEvent(ekCommand, cmdDiskDataChanged, uintptr_t(Fs.Disk));
}
