// One file of a recovery: its output name, the copy in chunks, a full destination continued
// in another folder, the size limit continued in part files, and its times and attributes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/config.h"
#include "app/recovery/recovery.h"
#include "app/recovery/recovery_names.h"
#include "app/recovery/recovery_prompts.h"
#include "disk/disk.h"
#include "disk/extents.h"
#include "editor/object_read.h"
#include "fs/fat/fat_file_io.h"
#include "fs/fat/fat_fs.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_folders.h"
#include "platform/dos/dos_times.h"
#include "platform/memblock.h"
#include "platform/text/datetime.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "ui/message_box.h"

namespace {

constexpr int MsgRecoveryTitle = 281;
constexpr int MsgOutOfMemory = 279;
constexpr int MsgCouldNotCreate = 280;
constexpr int MsgCopyProgress = 293;
constexpr int MsgDestinationFull = 295;
constexpr int MsgNextFolder = 296;
constexpr int MsgNextPart = 297;
constexpr int MsgCouldNotWrite = 299;
constexpr int MsgReadErrors = 300;
constexpr int MsgWriteErrors = 301;
constexpr int MsgBreak = 520;
constexpr int32_t NameRetries = 999;

TRecoveryContext& Run() { return *CurrentRecovery; }

bool AskBreakRecovery() {
  if (Run().Prompts->Message(Msg(MsgBreak), nullptr, mbYesNo) == cmdYes) Run().Aborted = true;
  return Run().Aborted;
}

// A box with OK and Cancel; Cancel asks whether to stop.
void ReportWithPath(int Message, const char* First, const char* Second) {
  TFormatArgs Args;
  Args.AddText(First);
  if (Second != nullptr) Args.AddText(Second);
  if (Run().Prompts->Message(Msg(Message), &Args, mbOkCancel) != cmdOk) AskBreakRecovery();
}

// The bytes the reference can give: a FAT file's chain (or a deleted file's run) may end
// before the size its entry claims, and what lies past it is not the file's.
// A live file's clusters are its chain alone; the reader's run past the chain (how a deleted
// file is read) is another file's data or free space.
uint64_t HeldBytes(const TObjectRef& Ref, uint64_t Size) {
  if (Ref.Kind != okFatFile || Ref.Fat.FatFs == nullptr) return Size;
  int64_t Clusters = ExtentsTotal(Ref.Fat.Extents);
  const uint8_t First = Ref.Fat.Entry[0];
  int32_t Start = 0, Count = 0;
  if (First != 0xE5 && ExtentsGet(Ref.Fat.Extents, 0, Start, Count) && Start >= 2) {
    TExtentList Chain{};
    if (LoadFatClusterChain(*Ref.Fat.FatFs, Chain, Start) == 0) Clusters = std::min(Clusters, ExtentsTotal(Chain));
    ExtentsFree(Chain);
  }
  const uint64_t Held = Clusters <= 0 ? 0 : uint64_t(Clusters) * Ref.Fat.FatFs->BytesPerCluster;
  return std::min(Size, Held);
}

size_t Append(char* Path, const char* Name) {
  const size_t n = std::strlen(Path);
  JoinText(Path + n, size_t(RecoveryPathMax + 1) - n, Name);
  return n;
}

void CutAt(char* Path, size_t At) { Path[std::min(At, std::strlen(Path))] = 0; }

bool PathIsBatchSafe(const char* Path) {
  for (const char* p = Path; *p != 0; ++p)
    if (uint8_t(*p) < 0x20 || std::strchr("%&|<>^\"", *p) != nullptr) return false;
  return true;
}

}  // namespace

bool ChooseOutputName(const char* Name, bool Numbered, char* Out) {
  if (!Numbered && IsSafeOutputName(Name)) {
    JoinText(Out, RecoveryPathMax + 1, Name);
    return false;
  }
  MakeNumberedName(RenameCounter++, Name, Out);
  return true;
}

bool NoteOutputName(const char* Name, const char* Saved) {
  TRecoveryContext& c = Run();
  ++c.Tally.NamesChanged;
  // Only a name every batch reads as text goes into a rename line; any other is noted as
  // hexadecimal digits, which no batch can misread.
  char Line[RecoveryPathMax * 3 + 16];
  char Hex[RecoveryPathMax * 2 + 1];
  const char* Slash = std::strrchr(Saved, '\\');
  const char* Own = Slash == nullptr ? Saved : Slash + 1;
  if (IsBatchSafeName(Name) && PathIsBatchSafe(Saved))
    std::snprintf(Line, sizeof Line, "ren \"%s\" \"%s\"", Saved, Name);
  else if (HexName(Name, Hex, int32_t(sizeof Hex) - 1))
    std::snprintf(Line, sizeof Line, "rem %s %s", PathIsBatchSafe(Saved) ? Saved : Own, Hex);
  else std::snprintf(Line, sizeof Line, "rem %s", Own);
  if (AddBatchLine(Line)) return true;
  ReportWithPath(MsgCouldNotWrite, FixedTexts[fxRenameBatch], nullptr);
  return false;
}

namespace {

// Asks for a folder to go on in; false when the run is to stop.
bool AskNextFolder() {
  TRecoveryContext& c = Run();
  for (;;) {
    char Path[RecoveryPathMax + 1];
    JoinText(Path, sizeof Path, c.DestFolder);
    if (!c.Prompts->AskFolder(Msg(MsgRecoveryTitle), Msg(MsgNextFolder), Path)) {
      if (AskBreakRecovery()) return false;
      continue;
    }
    size_t n = std::strlen(Path);
    if (n == 0) continue;
    if (Path[n - 1] == '/') Path[n - 1] = '\\';
    if (Path[n - 1] != ':' && Path[n - 1] != '\\' && n < size_t(RecoveryPathMax)) Path[n++] = '\\', Path[n] = 0;
    const bool HadBatch = c.BatchHandle != kNoDosHandle;
    if (HadBatch) CloseRenameBatch();
    JoinText(c.DestFolder, sizeof c.DestFolder, Path);
    if (HadBatch && !OpenRenameBatch()) continue;
    return true;
  }
}

void FinishOutput(uint16_t Handle, const char* Path) {
  const TFileEntry& e = Run().Entry;
  uint64_t Times[3] = {uint64_t(e.CreationTime), uint64_t(e.AccessTime), uint64_t(e.ModificationTime)};
  const uint8_t Mode = DosTimesMode;
  DosTimesMode = 1;
  for (uint64_t& t : Times) FileTimeToDosInPlace(t);
  SetFileTimes(Handle, &Times[0], &Times[1], &Times[2]);
  DosTimesMode = Mode;
  CloseFileHandle(Handle);
  const uint32_t Attr = uint32_t(e.Attributes) & 0xFF;
  if (Attr != 0x20) SetFileAttr(Path, TDosAttr(Attr & 0x27));
}

// The output file of the current item in the current DestFolder: its name into OutPath (and
// Full), the file created new. kNoDosHandle when none was made (reported).
uint16_t OpenOutput(char* Full, bool& TooLong) {
  TRecoveryContext& c = Run();
  TooLong = false;
  const char* Name = c.NameOverride[0] != 0 ? c.NameOverride : c.Entry.Name;
  const size_t Folder = std::strlen(c.OutPath);
  char Out[RecoveryPathMax + 1];
  bool Numbered = ChooseOutputName(Name, c.ShortNames, Out);
  for (int32_t Try = 0;; ++Try) {
    // A path that does not fit is refused whole: a cut one would land in another folder.
    if (std::strlen(c.DestFolder) + Folder + std::strlen(Out) > size_t(RecoveryPathMax)) {
      // A long name gives way to a numbered one, noted in the batch; only a path too long for
      // that fails.
      if (!Numbered) {
        Numbered = ChooseOutputName(Name, true, Out);
        continue;
      }
      TooLong = true;
      return kNoDosHandle;
    }
    JoinText(Full, RecoveryPathMax + 1, c.DestFolder, c.OutPath, Out);
    const uint16_t Handle = CreateOutputFile(Full, oaCreate);
    if (Handle != kNoDosHandle) {
      // The note follows the file, so that the batch never names a file that was not made.
      Append(c.OutPath, Out);
      if (Numbered && !NoteOutputName(Name, c.OutPath)) {
        CloseFileHandle(Handle);
        RemoveFile(Full, false);
        CutAt(c.OutPath, Folder);
        return kNoDosHandle;
      }
      CutAt(c.OutPath, Folder);
      return Handle;
    }
    if (LastDosError != deFileExists || Try >= NameRetries) break;
    if (Numbered) {
      // A numbered name left by an earlier run: the next number.
      ChooseOutputName(Name, true, Out);
      continue;
    }
    const char* Dot = std::strrchr(Name, '.');
    if (Dot == nullptr || Dot == Name) Dot = Name + std::strlen(Name);
    char Base[RecoveryPathMax + 1], Number[16];
    JoinText(Base, std::min(sizeof Base, size_t(Dot - Name) + 1), Name);
    std::snprintf(Number, sizeof Number, "(%ld)", long(Try + 1));
    JoinText(Out, sizeof Out, Base, Number, Dot);
  }
  ReportWithPath(MsgCouldNotCreate, Full, nullptr);
  return kNoDosHandle;
}

// A part file after Handle reached the size limit; kNoDosHandle when the run is to stop.
uint16_t OpenPart(char* Full, int32_t Part) {
  for (;;) {
    char Name[RecoveryPathMax + 1];
    const char* Slash = std::strrchr(Full, '\\');
    const size_t Folder = Slash == nullptr ? 0 : size_t(Slash - Full + 1);
    char Base[RecoveryPathMax + 1];
    JoinText(Base, sizeof Base, Full + Folder);
    if (Part > 1 && std::strlen(Base) > 4) Base[std::strlen(Base) - 4] = 0;
    if (!MakePartName(Base, Part, Name, RecoveryPathMax - int32_t(Folder))) return kNoDosHandle;
    char Path[RecoveryPathMax + 1];
    JoinText(Path, Folder + 1, Full);
    JoinText(Path + Folder, sizeof Path - Folder, Name);
    if (!Run().Prompts->AskName(Msg(MsgRecoveryTitle), Msg(MsgNextPart), Path)) {
      if (AskBreakRecovery()) return kNoDosHandle;
      continue;
    }
    const uint16_t Handle = CreateOutputFile(Path, oaCreate);
    if (Handle != kNoDosHandle) {
      JoinText(Full, RecoveryPathMax + 1, Path);
      return Handle;
    }
    ReportWithPath(MsgCouldNotCreate, Path, nullptr);
    if (Run().Aborted) return kNoDosHandle;
  }
}

void ShowCopyProgress(uint64_t Done, uint64_t Size, const char* Full) {
  TRecoveryContext& c = Run();
  const uint64_t All = Done + c.BytesDone;
  TFormatArgs Args;
  Args.AddLong(uint32_t(c.TotalBytes == 0 ? 100 : std::min<uint64_t>(100, All * 100 / c.TotalBytes)));
  Args.AddText(c.ShortNames ? c.LongPath : c.OutPath);
  Args.AddText(c.Entry.Name);
  Args.AddLong(uint32_t(Size == 0 ? 100 : Done * 100 / Size));
  Args.AddText(Full);
  c.Prompts->Progress(Msg(MsgCopyProgress), &Args);
}

}  // namespace

void CopyOutFile() {
  TRecoveryContext& c = Run();
  TObjectRef& Ref = *c.MainRef;
  const uint32_t d =
      Ref.Disk == nullptr || Ref.Disk->Geometry.BytesPerSector == 0 ? 512u : Ref.Disk->Geometry.BytesPerSector;
  const uint64_t Claimed = c.Entry.Size < 0 ? 0 : uint64_t(c.Entry.Size);
  uint64_t Size = HeldBytes(Ref, Claimed);
  bool Cut = Size < Claimed;
  const uint32_t n = std::max<uint32_t>(1, uint32_t(cfgBuffer) / d);
  auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(n * d)));
  if (Buffer == nullptr) {
    if (c.Prompts->Message(Msg(MsgOutOfMemory), nullptr, mbOkCancel) != cmdOk) AskBreakRecovery();
    ++c.Tally.FilesFailed;
    FreeObjectRef(Ref);
    return;
  }
  char Full[RecoveryPathMax + 1] = {};
  bool TooLong = false;
  uint16_t Handle = OpenOutput(Full, TooLong);
  if (TooLong) ++c.Tally.PathsTooLong;
  int32_t ReadError = 0;
  bool WriteError = Handle == kNoDosHandle && Size > 0;
  uint64_t Pos = 0, PartBytes = 0;
  int32_t Part = 0;
  while (Handle != kNoDosHandle && Pos < Size && !c.Aborted) {
    if (c.Prompts->CheckBreak() == 1) {
      c.Aborted = true;
      break;
    }
    ShowCopyProgress(Pos, Size, Full);
    const uint32_t Want = uint32_t(std::min<uint64_t>(uint64_t(n) * d, Size - Pos));
    uint32_t Got = 0;
    const int32_t Error = ReadObjectSectors(Ref, {uint32_t(Pos / d), uint32_t(Pos % d)}, Want, Buffer, Got);
    if (Error != 0 && ReadError == 0) ReadError = Error;
    // A read that fails with nothing (a value the engine cannot read, such as a sparse one)
    // would be asked again for ever: the file ends here, failed.
    if (Got == 0 && Error != 0) break;
    if (Got < Want && Error == 0) {
      // The reader has no more: the file ends here.
      Cut = true;
      Size = Pos + Got;
    }
    uint32_t Put = 0;
    while (Put < Got && Handle != kNoDosHandle) {
      uint32_t Written = 0;
      const bool Ok = WriteFileHandle(Handle, Buffer + Put, Got - Put, Written);
      Put += Written;
      PartBytes += Written;
      if (Ok && Put == Got) break;
      // Part of the chunk did not land: a full destination, or the size limit of one file.
      FinishOutput(Handle, Full);
      Handle = kNoDosHandle;
      // An output that got nothing would pass for an empty file of the volume.
      if (PartBytes == 0) RemoveFile(Full, false);
      if (PartBytes < RecoveryFileLimit) {
        c.Prompts->Message(Msg(MsgDestinationFull), nullptr, mbOk);
        if (!AskNextFolder()) break;
        Handle = OpenOutput(Full, TooLong);
        if (TooLong) ++c.Tally.PathsTooLong;
      } else {
        Handle = OpenPart(Full, ++Part);
      }
      PartBytes = 0;
      if (Handle == kNoDosHandle) WriteError = true;
    }
    Pos += Put;
    c.Tally.BytesWritten += Put;
  }
  if (Handle != kNoDosHandle) {
    FinishOutput(Handle, Full);
    // Nothing read of a file that has data: an empty output would pass for the file.
    if (Pos == 0 && Size > 0 && ReadError != 0 && Part == 0) RemoveFile(Full, false);
  }
  ReleaseBlock(Buffer);
  FreeObjectRef(Ref);
  // A file left short (a break included) is not counted as saved.
  const bool Short = Pos < Size;
  if (Short && !c.Aborted && ReadError == 0) WriteError = true;
  if (WriteError || ReadError != 0 || TooLong || Short) ++c.Tally.FilesFailed;
  else ++c.Tally.FilesWritten;
  if (Cut) ++c.Tally.FilesCut;
  if (c.Aborted) return;
  if (WriteError && !TooLong && Full[0] != 0) ReportWithPath(MsgWriteErrors, Full, "");
  else if (ReadError != 0) ReportWithPath(MsgReadErrors, c.ShortNames ? c.LongPath : c.OutPath, c.Entry.Name);
}

void RecoverOneFile() {
  TRecoveryContext& c = Run();
  ++c.FilesDone;
  CopyOutFile();
  c.BytesDone += c.Entry.Size < 0 ? 0 : uint64_t(c.Entry.Size);
  c.PercentDone = c.TotalBytes == 0 ? 100 : int32_t(std::min<uint64_t>(100, c.BytesDone * 100 / c.TotalBytes));
}
