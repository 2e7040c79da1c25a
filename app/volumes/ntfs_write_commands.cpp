/*
 * Gates and asks for writes to an NTFS volume, then makes a folder or deletes an entry through the
 * write engine. Both operations start with CheckNtfsWritable, since the engine needs the volume
 * prepared first. Creating a folder is split: AskCreateFolder leaves the folder number, path and
 * new name in NtfsToolState and queues a command, and RunCreateFolder later takes them from there.
 * Deleting runs in one call. Either way FindInNtfsToolFolder resolves the path again just before
 * the engine is called, because the engine works by path while the questions were about a record
 * number.
 */
#include "app/volumes/ntfs_write_commands.h"

#include <cstdio>
#include <cstring>

#include "app/main_commands.h"
#include "app/volumes/ntfs_volume.h"
#include "editor/editor_commands.h"
#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_index.h"
#include "fs/ntfs/ntfs_write_bitmap.h"
#include "fs/ntfs/ntfs_write_index.h"
#include "fs/ntfs/ntfs_write_tools.h"
#include "platform/input/events.h"
#include "platform/memblock.h"
#include "platform/text/format.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "ui/message_box.h"
#include "ui/view_commands.h"

// One object serves the tools, so a single operation can be pending at a time; a later ask step
// overwrites the names of an earlier one.
TNtfsToolState NtfsToolState;

namespace {

constexpr int MsgVersionUnknown = 304;
constexpr int MsgReadDirError = 305;
constexpr int MsgFolderUnsupported = 306;
constexpr int MsgFolderVersionUnknown = 307;
constexpr int MsgCreateInSystem = 308;
constexpr int MsgNote = 313;
constexpr int MsgPathTooLong = 314;
constexpr int MsgNoInit = 315;
constexpr int MsgNoScan = 316;
constexpr int MsgFolderPrompt = 330;
constexpr int MsgFolderTitle = 331;
constexpr int MsgNameExists = 332;
constexpr int MsgNoFolder = 333;
constexpr int MsgDeleteInSystem = 337;
constexpr int MsgDeleteSystemFile = 338;
constexpr int MsgCannotDeleteMft = 339;
constexpr int MsgDeleteName = 340;
constexpr int MsgUnexpectedRecord = 341;
constexpr int MsgFolderNotEmpty = 342;
constexpr int MsgMayNotBeEmpty = 343;
constexpr int MsgDeleteErrors = 344;

constexpr int MsgBadName = 530;

constexpr int32_t PromptMax = 127;
constexpr int32_t NameMax = 255;
// Path and name together: with a path of 2 characters a name of 254 passes (256) and one of 255 is
// refused (257), though NameMax alone would allow it.
constexpr int32_t NameAndPathMax = 256;

uint32_t Ask(int Message, uint16_t Flags, const TFormatArgs* Args = nullptr) {
  return AskNtfsTool(Message, Flags, Args);
}
void ReportCode(int Message, int32_t Code) { ReportNtfsToolCode(Message, Code); }
bool NameFits(const char* Path, const char* Name) { return CheckNewNtfsName(Path, Name); }

// The characters no NTFS name of the volume's own namespaces holds, besides the control ones.
bool IsForbiddenInName(char c) { return uint8_t(c) < 0x20 || std::strchr("\\/:*?\"<>|", c) != nullptr; }

// Whether Folder's index holds an entry other than the end entries of its nodes; Error is set
// when the walk could not be made.
bool FolderHasEntries(TNtfsFile& Folder, int32_t& Error) {
  TNtfsIndexCursor Cursor{};
  Error = 0;
  bool Found = false;
  if (NtfsIndexOpen(Cursor, Folder, nullptr, 0, Error)) {
    do {
      // An end entry carries no name, but in a tree of several nodes it may be followed by entries
      // of another node, so the walk goes on past it.
      if (Cursor.NotLast) {
        Found = true;
        break;
      }
    } while (NtfsIndexNext(Cursor, Error));
  }
  NtfsIndexClose(Cursor);
  return Found;
}

}  // namespace

uint32_t AskNtfsTool(int Message, uint16_t Flags, const TFormatArgs* Args) {
  return MessageBox(nullptr, Msg(Message), Args, Flags);
}

void ReportNtfsToolCode(int Message, int32_t Code) {
  TFormatArgs Args;
  // Only the low 16 bits are shown: a code of -1 appears as 0xFFFF.
  Args.AddWord(uint16_t(Code));
  AskNtfsTool(Message, mbError | mbOk, &Args);
}

bool CheckNewNtfsName(const char* Path, const char* Name) {
  const size_t Length = std::strlen(Name);
  // Length is tested first, so a name that is both too long and malformed gets one box, about the
  // length.
  if (Length > size_t(NameMax) || Length + std::strlen(Path) > size_t(NameAndPathMax)) {
    AskNtfsTool(MsgPathTooLong, mbError | mbOk);
    return false;
  }
  bool Good = Length != 0 && std::strcmp(Name, ".") != 0 && std::strcmp(Name, "..") != 0;
  for (size_t I = 0; Good && I < Length; ++I) Good = !IsForbiddenInName(Name[I]);
  if (!Good) {
    TFormatArgs Args;
    Args.AddText(Name);
    AskNtfsTool(MsgBadName, mbError | mbOk, &Args);
  }
  return Good;
}

int32_t FindInNtfsToolFolder(TNtfsFs& Fs, int32_t Folder, const char* FolderPath, const char* Name, char* Path,
                             int64_t& Reference) {
  Reference = -1;
  // The parts are joined without a separator, so FolderPath must end in one.
  std::snprintf(Path, NtfsToolPathSize, "%s%s", FolderPath, Name);
  int32_t Parent = -1;
  uint16_t Units[256];
  uint32_t Length = 0;
  int32_t Error = ResolveNtfsParent(Fs, Path, Parent, Units, Length);
  // The path may resolve and still lead to a different folder than the one asked about; that
  // counts as not found.
  if (Error == 0 && Parent != Folder) Error = fseNotFound;
  if (Error != 0) return Error;
  TNtfsFile Dir{};
  Error = OpenNtfsFile(Dir, Fs, Folder);
  if (Error != 0) return Error < 0 ? fseNotFound : Error;
  // An absent name leaves Reference at -1 with no error, so a caller that needs the entry must
  // test both.
  Reference = FindNtfsName(Dir, Units, Length, Error);
  FreeNtfsFile(Dir);
  return Error;
}

bool CheckNtfsWritable(TNtfsVolume* Volume) {
  if (Volume == nullptr || Volume->Kind != volNtfs || Volume->Rows == nullptr || Volume->Fs == nullptr) return false;
  TNtfsFs& Fs = *Volume->Fs;
  // Returning here keeps the layout question from being asked again once the volume is prepared.
  if (Fs.WritePrepared != 0) return true;
  if (Fs.Mft == nullptr || Fs.Mft->RecordBuffer == nullptr || Fs.Bitmap == nullptr) return false;
  const uint16_t Usa = NtLoad16(Fs.Mft->RecordBuffer + 4);
  if (Usa != 0x2A && Usa != 0x30 && Ask(MsgVersionUnknown, mbYesNo) != cmdYes) return false;
  return PrepareNtfsWrite(Fs);
}

bool CheckFolderIndex(TNtfsFile& Folder) {
  TNtfsFs& Fs = *Folder.Fs;
  // A resident attribute value lies inside its MFT record, so a buffer of one record's size holds
  // the index root.
  auto* Root = static_cast<uint8_t*>(AllocBlock(int32_t(Fs.BytesPerMftRecord)));
  if (Root == nullptr) return false;
  const int32_t Error = ReadIndexRoot(Folder, Root);
  bool Good = Error == 0;
  if (!Good) {
    ReportCode(MsgReadDirError, Error);
  } else if (NtLoad32(Root) != 0x30 || NtLoad32(Root + 4) != 1 || NtLoad32(Root + 8) != Fs.BytesPerIndexRecord ||
             NtLoad32(Root + 12) != Fs.IndexRecordUnits) {
    Ask(MsgFolderUnsupported, mbError | mbOk);
    Good = false;
  } else if (NtLoad32(Root + 16) != 0x10) {
    Good = Ask(MsgFolderVersionUnknown, mbYesNo) == cmdYes;
  }
  FreeBlock(Root);
  return Good;
}

bool AskCreateFolder(TNtfsVolume* Volume) {
  if (!CheckNtfsWritable(Volume) || Volume->Fs->Mft == nullptr || Volume->CurrentMft < 0) return false;
  const int32_t Number = Volume->CurrentMft;
  if (Number == NtfsExtendRecord && Ask(MsgCreateInSystem, mbYesNo | mbDefaultNo) != cmdYes) return false;
  char Prompt[PromptMax + 1];
  TFormatArgs Args;
  Args.AddText(Volume->Path);
  FormatText(Prompt, Msg(MsgFolderPrompt), Args, PromptMax);
  TNtfsToolState& s = NtfsToolState;
  s.TargetName[0] = 0;
  if (!AskNameDialog(Msg(MsgFolderTitle), Prompt, Msg(MsgNote), s.TargetName)) return false;
  if (!NameFits(Volume->Path, s.TargetName)) return false;
  TNtfsFile Folder{};
  if (OpenNtfsFile(Folder, *Volume->Fs, Number) != 0) {
    Ask(MsgNoInit, mbError | mbOk);
    return false;
  }
  bool Go = CheckFolderIndex(Folder);
  if (Go) {
    int32_t Error = 0;
    // The name is looked up now so that a duplicate is reported before anything is queued; a
    // failed lookup also stops the operation.
    const int32_t Found = LookupNtfsName(Folder, s.TargetName, Error);
    if (Error != 0) ReportCode(MsgNoScan, Error);
    else if (Found >= 0) Ask(MsgNameExists, mbError | mbOk);
    Go = Error == 0 && Found < 0;
  }
  FreeNtfsFile(Folder);
  if (!Go) return false;
  // Set only after every check has passed, since a nonnegative Folder is what lets RunCreateFolder
  // act.
  s.Folder = Number;
  // At most AskedNameMax bytes are copied, leaving the buffer's last byte untouched; a path of
  // full length relies on that byte still being zero.
  std::strncpy(s.FolderPath, Volume->Path, AskedNameMax);
  PostEvent(ekCommand, cmdCreateFolderReady, 0);
  return true;
}

void RunCreateFolder(TNtfsVolume* Volume) {
  TNtfsToolState& s = NtfsToolState;
  if (Volume == nullptr || Volume->Fs == nullptr || s.Folder < 0) return;
  TNtfsFs& Fs = *Volume->Fs;
  // The panel's path must still name the folder the questions were about.
  char Path[NtfsToolPathSize];
  int64_t Reference = -1;
  int32_t Error = FindInNtfsToolFolder(Fs, s.Folder, s.FolderPath, s.TargetName, Path, Reference);
  if (Error == 0) Error = NtfsMakeFolder(Fs, Path);
  if (Error != 0) ReportCode(MsgNoFolder, Error);
  // Cleared after failure too, so a repeated run command does nothing.
  s.Folder = -1;
  PostEvent(ekCommand, cmdDiskDataChanged, uintptr_t(Fs.Disk));
}

bool DeleteNtfsEntry(TNtfsVolume* Volume) {
  if (!CheckNtfsWritable(Volume) || Volume->Fs->Mft == nullptr || Volume->CurrentMft < 0) return false;
  TNtfsFs& Fs = *Volume->Fs;
  if (Volume->CurrentMft == NtfsExtendRecord && Ask(MsgDeleteInSystem, mbYesNo | mbDefaultNo) != cmdYes) return false;
  const int32_t Row = Volume->Rows->FocusedRow();
  int32_t Kind = 0, Key = 0, Node = 0;
  TNtfsFileEntry e;
  if (Row <= 0 || !Volume->Rows->GetNodeKey(Row, Kind, Key, Node) || !Volume->GetEntryByKey(Kind, Key, e)) return false;
  // Records 0 and 1 are $MFT and its mirror, refused outright; the other system records can go
  // after an extra question.
  if (e.MftNumber == 0 || e.MftNumber == 1) {
    Ask(MsgCannotDeleteMft, mbError | mbOk);
    return false;
  }
  if (e.MftNumber < NtfsSystemRecords && Ask(MsgDeleteSystemFile, mbYesNo | mbDefaultNo) != cmdYes) return false;
  TFormatArgs Args;
  Args.AddText(e.Entry.Name);
  if (Ask(MsgDeleteName, mbOkCancel, &Args) != cmdOk) return false;
  TNtfsFile Target{};
  if (OpenNtfsFile(Target, Fs, e.MftNumber) != 0) {
    Ask(MsgNoInit, mbError | mbOk);
    return false;
  }
  const uint16_t Flags = NtLoad16(Target.RecordBuffer + 0x16);
  bool Go = true;
  // Bit 0 marks a record in use. A clear bit or another sequence number means the record was freed
  // or reused since the panel read it.
  if (((Flags & 1) == 0 || Target.SequenceNumber != e.Sequence) &&
      Ask(MsgUnexpectedRecord, mbOkCancel | mbDefaultNo) != cmdOk)
    Go = false;
  // Bit 1 marks a folder. One with entries is refused, while one whose index could not be walked
  // is left to the user, with No as the default.
  if (Go && (Flags & 2) != 0) {
    int32_t Error = 0;
    if (FolderHasEntries(Target, Error)) {
      Ask(MsgFolderNotEmpty, mbError | mbOk);
      Go = false;
    } else if (Error != 0) {
      TFormatArgs Code;
      Code.AddWord(uint16_t(Error));
      Go = Ask(MsgMayNotBeEmpty, mbYesNo | mbDefaultNo, &Code) == cmdYes;
    }
  }
  FreeNtfsFile(Target);
  if (!Go) return false;
  // The engine deletes by path; the name as the panel shows it must lead to this very record
  // (a name with characters code page 866 lacks could name another file).
  char Path[NtfsToolPathSize];
  int64_t Reference = -1;
  int32_t Error = FindInNtfsToolFolder(Fs, Volume->CurrentMft, Volume->Path, e.Entry.Name, Path, Reference);
  // The low 48 bits hold the record number: 0x0003000000000032 is record 50 with sequence 3. The
  // sequence is left out of this comparison.
  if (Error == 0 && (Reference < 0 || int32_t(Reference & 0xFFFFFFFFFFFF) != e.MftNumber)) Error = fseNotFound;
  if (Error == 0) Error = NtfsRemove(Fs, Path);
  if (Error != 0) ReportCode(MsgDeleteErrors, Error);
  // Queued on errors as well, because a removal that failed midway may already have changed the
  // disk.
  PostEvent(ekCommand, cmdDiskDataChanged, uintptr_t(Fs.Disk));
  return true;
}
