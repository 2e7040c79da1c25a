// The walks of a recovery: counting what is to be saved, then saving it folder by folder,
// and the recovery of a files panel's selection that drives both.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/panels/recovery_options.h"
#include "app/recovery/recovery.h"
#include "app/recovery/recovery_names.h"
#include "app/recovery/recovery_prompts.h"
#include "app/volumes/volume_commands.h"
#include "disk/size_text.h"
#include "fs/volume.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_folders.h"
#include "platform/dos/paths.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "platform/text/format.h"
#include "ui/message_box.h"

// RecoverSelection points this at its context and clears it again just before deleting that
// context. The walks reach all their state through it without a null check, so they may run only
// in between.
TRecoveryContext* CurrentRecovery = nullptr;
char RecoveryDestination[RecoveryPathMax + 1] = {};
bool RecoveryShortNames = false;
int32_t RenameCounter = 0;
uint64_t RecoveryFileLimit = OutputFileLimit;

namespace {

constexpr int MsgRecoveryTitle = 281;
constexpr int MsgScanning = 286;
constexpr int MsgNothing = 288;
constexpr int MsgSaveSeveral = 289;
constexpr int MsgSaveFolder = 290;
constexpr int MsgSaveFile = 291;
constexpr int MsgRecovery = 292;

TRecoveryContext& Run() { return *CurrentRecovery; }

bool IsFolderEntry(const TFileEntry& Entry) { return (Entry.Attributes & faEntryFolder) != 0; }

// A negative size counts as 0; cast directly, it would become an enormous unsigned number and
// spoil the total.
uint64_t EntrySize(const TFileEntry& Entry) { return Entry.Size < 0 ? 0 : uint64_t(Entry.Size); }

// Opens the walk over the current folder item into Iterator (the outer one kept in Outer).
bool RecoveryEnterFolder(TVolumeIterator*& Outer) {
  TRecoveryContext& c = Run();
  Outer = c.Iterator;
  TVolumeIterator* Inner =
      c.Volume->OpenSubIterator(Outer, uint32_t(RecoveryOptions.OptionBits), RecoveryOptions.MaskFilter, c.Entry);
  // A failed open leaves c.Iterator on the outer walk. On success c.Entry has to hold the folder's
  // first item, because WalkItems handles c.Entry before it asks for the next one.
  if (Inner == nullptr) return false;
  c.Iterator = Inner;
  return true;
}

void ShowCountProgress() {
  TRecoveryContext& c = Run();
  // Setting Aborted is enough to stop the whole count: the loop of each nested WalkItems tests it
  // before moving to another item.
  if (c.Prompts->CheckBreak() == 1) {
    c.Aborted = true;
    return;
  }
  char Path[RecoveryPathMax * 2 + 2];
  JoinText(Path, sizeof Path, c.OutPath, c.Entry.Name);
  TFormatArgs Args;
  Args.AddQWord(c.TotalBytes);
  Args.AddText(Path);
  c.Prompts->Progress(Msg(MsgScanning), &Args);
}

// The folder's part of OutPath (and LongPath): its output name and a backslash. False when
// the folder is not to be entered (reported in the tally).
bool AppendFolderName(bool Create) {
  TRecoveryContext& c = Run();
  char Out[RecoveryPathMax + 1];
  bool Numbered = ChooseOutputName(c.Entry.Name, false, Out);
  const size_t n = std::strlen(c.OutPath);
  // Room is what RecoveryPathMax leaves after the destination, the path so far and the new
  // backslash. With a destination of 3 characters and an OutPath of 2, that is RecoveryPathMax -
  // 6. The min keeps the unsigned subtraction from wrapping when nothing is left, so Room becomes
  // 0.
  const size_t Room = size_t(RecoveryPathMax) - std::min<size_t>(RecoveryPathMax, std::strlen(c.DestFolder) + n + 1);
  // A name that does not fit gets a second try as a numbered one before the folder is given up.
  if (!Numbered && std::strlen(Out) > Room) Numbered = ChooseOutputName(c.Entry.Name, true, Out);
  if (std::strlen(Out) > Room) {
    ++c.Tally.FoldersSkipped;
    ++c.Tally.PathsTooLong;
    // The numbered name is not used after all, so its number is given back.
    if (Numbered) --RenameCounter;
    return false;
  }
  JoinText(c.OutPath + n, sizeof c.OutPath - n, Out, "\\");
  const size_t l = std::strlen(c.LongPath);
  // The two paths grow in step but differ in content: OutPath takes the name chosen for the
  // output, LongPath the entry's own name.
  JoinText(c.LongPath + l, sizeof c.LongPath - l, c.Entry.Name, "\\");
  if (!Create) {
    // Counting only needs the path for its progress text. Giving the number back leaves
    // RenameCounter as it was, so the copying pass numbers from the same point.
    if (Numbered) --RenameCounter;
    return true;
  }
  char Full[RecoveryPathMax + 1];
  JoinText(Full, sizeof Full, c.DestFolder, c.OutPath);
  bool Created = false;
  if (!CreateFolderPath(Full, Created)) {
    ++c.Tally.FoldersSkipped;
    c.OutPath[n] = 0;
    c.LongPath[l] = 0;
    return false;
  }
  if (Numbered) {
    // NoteOutputName gets the folder's path without its closing backslash, which is put back
    // straight after because the items below are appended to it.
    c.OutPath[std::strlen(c.OutPath) - 1] = 0;
    NoteOutputName(c.Entry.Name, c.OutPath);
    std::strcat(c.OutPath, "\\");
  }
  return true;
}

void WalkItems(bool Copy);

// Into the current item, a folder accepted on the path: its part of the paths (the output
// folder made when Copy), its walk by the pass, and back.
void WalkFolder(bool Copy) {
  TRecoveryContext& c = Run();
  TVolumeIterator* It = c.Iterator;
  const size_t n = std::strlen(c.OutPath), l = std::strlen(c.LongPath);
  TVolumeIterator* Outer = nullptr;
  // When the name is refused the folder is not opened, and the walk carries on with the next item
  // of the outer folder.
  if (AppendFolderName(Copy) && RecoveryEnterFolder(Outer)) {
    // The raised Depth keeps this folder's number among those NoteFolderOnPath compares with, and
    // makes the nested walk write its own folders into the next slot.
    ++c.Depth;
    if (Copy) RecoverItems();
    else CountItems();
    --c.Depth;
  }
  // The nested walk leaves c.Iterator null, so the outer one is restored here. Cutting both paths
  // at their saved lengths undoes AppendFolderName whether or not the folder was entered.
  c.Iterator = It;
  c.OutPath[n] = 0;
  c.LongPath[l] = 0;
}

// The walk both passes share: each item of Iterator, counted or copied, folders entered.
void WalkItems(bool Copy) {
  TRecoveryContext& c = Run();
  TVolumeIterator* It = c.Iterator;
  // The body runs before NextItem because whoever opened the iterator has already put the first
  // item into c.Entry.
  do {
    c.Iterator = It;
    if (Copy) {
      RecoverCurrentItem();
    } else if (!IsFolderEntry(c.Entry)) {
      c.TotalBytes += EntrySize(c.Entry);
      ++c.TotalFiles;
    } else if (RecoveryOptions.ProcessFolders && NoteFolderOnPath(It)) {
      ++c.TotalFolders;
      WalkFolder(false);
    }
    if (!Copy) ShowCountProgress();
  } while (!c.Aborted && c.Volume->NextItem(It, c.Entry));
  // The walk closes the iterator it was given, also after an abort. A caller that wants another
  // pass has to open a new one, as RecoverSelection does between counting and copying.
  c.Volume->CloseIterator(It);
  c.Iterator = nullptr;
}

}  // namespace

void InitRecoveryContext(TRecoveryContext& Context, TVolumeCommands& Commands, TRecoveryPrompts& Prompts) {
  std::memset(static_cast<void*>(&Context), 0, sizeof Context);
  Context.Commands = &Commands;
  Context.Volume = Commands.Volume;
  Context.MainRef = Commands.ObjectRef;
  Context.Prompts = &Prompts;
  // EndRecoveryRun closes the rename batch unless the handle equals kNoDosHandle, so this is set
  // explicitly after the zero fill.
  Context.BatchHandle = kNoDosHandle;
}

// Refuses a folder that is already open above the current item, so a damaged folder that contains
// itself cannot be walked forever. With folders 5 and 9 open at Depth 2, item 9 is refused and
// item 12 is stored in slot 2. Only the open path is compared: a folder met again in another
// branch is accepted.
bool NoteFolderOnPath(TVolumeIterator* It) {
  TRecoveryContext& c = Run();
  if (c.Depth >= RecoveryDepthMax) return false;
  const uint32_t Id = uint32_t(c.Volume->GetItemNumber(It));
  for (int32_t i = 0; i < c.Depth; ++i)
    if (c.FolderIds[i] == Id) return false;
  c.FolderIds[c.Depth] = Id;
  return true;
}

void CountItems() { WalkItems(false); }

void RecoverItems() {
  Run().NameOverride[0] = 0;
  WalkItems(true);
}

void RecoverCurrentItem() {
  TRecoveryContext& c = Run();
  TVolumeIterator* It = c.Iterator;
  if (!IsFolderEntry(c.Entry)) {
    if (c.Commands->SelectItem(It)) {
      RecoverOneFile();
    } else {
      // A file that cannot be selected still counts as done as well as failed.
      ++c.FilesDone;
      ++c.Tally.FilesFailed;
    }
    return;
  }
  if (!RecoveryOptions.ProcessFolders) return;
  // Only the copying pass tallies a refused folder; the counting pass steps over it silently, so
  // it is not reported twice.
  if (!NoteFolderOnPath(It)) {
    ++c.Tally.FoldersSkipped;
    return;
  }
  WalkFolder(true);
}

void SetRecoveryDestination(TRecoveryContext& Context, const char* Chosen, bool SeveralOrFolder) {
  // This copy outlives the run, and RecoverSelection offers it as the destination next time.
  JoinText(RecoveryDestination, sizeof RecoveryDestination, Chosen);
  CutFileName(RecoveryDestination);
  JoinText(Context.DestFolder, sizeof Context.DestFolder, Chosen);
  Context.NameOverride[0] = 0;
  char* d = Context.DestFolder;
  size_t n = std::strlen(d);
  if (n > 0 && d[n - 1] == '/') d[n - 1] = '\\';
  // An empty path, or one ending in a colon or backslash, is already a folder prefix that names
  // can be appended to.
  if (n == 0 || d[n - 1] == ':' || d[n - 1] == '\\') return;
  TDosAttr Attr{};
  // A typed name for several items or a folder is a folder to make: the files go into it.
  const bool Folder = GetFileAttr(d, Attr) && (uint32_t(Attr) & 0x10) != 0;
  if (Folder || SeveralOrFolder) {
    if (n < size_t(RecoveryPathMax)) d[n] = '\\', d[n + 1] = 0;
    if (!Folder) JoinText(RecoveryDestination, sizeof RecoveryDestination, d);
    return;
  }
  // Splits the path after its last backslash, or after the drive's colon if there is none:
  // "C:\OUT\A.TXT" leaves "C:\OUT\" in DestFolder and "A.TXT" in NameOverride.
  char* Last = std::strrchr(d, '\\');
  if (Last == nullptr) Last = std::strrchr(d, ':');
  char* Name = Last == nullptr ? d : Last + 1;
  JoinText(Context.NameOverride, sizeof Context.NameOverride, Name);
  *Name = 0;
}

void FormatRecoverySummary(const TRecoveryTally& t, char* Text, int32_t Max) {
  // Max leaves out the terminator, so Text needs Max + 1 bytes. snprintf returns the length it
  // wanted to write, which can exceed Max; the loop tests n before using it as an offset.
  int n = std::snprintf(Text, size_t(Max) + 1, "\003Saved %ld file(s), %llu bytes", long(t.FilesWritten),
                        (unsigned long long)t.BytesWritten);
  const struct {
    const char* Text;
    long Value;
  } Lines[] = {
      {"cut where their data ends", long(t.FilesCut)},
      {"saved under numbered names (lrename.bat)", long(t.NamesChanged)},
      {"failed", long(t.FilesFailed)},
      {"with a path too long", long(t.PathsTooLong)},
      {"folder(s) not entered", long(t.FoldersSkipped)},
  };
  for (const auto& Line : Lines)
    if (Line.Value != 0 && n >= 0 && n < Max)
      n += std::snprintf(Text + n, size_t(Max + 1 - n), "\r\003%ld %s", Line.Value, Line.Text);
}

void EndRecoveryRun(TRecoveryContext& Context) {
  if (Context.BatchHandle != kNoDosHandle) CloseRenameBatch();
  Context.Prompts->Progress(nullptr, nullptr);
  char Text[MessageTextMax + 1];
  FormatRecoverySummary(Context.Tally, Text, MessageTextMax);
  Context.Prompts->Summary(Text);
}

void RecoverSelection(TVolumeCommands& Commands, TRecoveryPrompts& Prompts) {
  if (Commands.Volume == nullptr || Commands.ObjectRef == nullptr) return;
  TRecoveryContext* Context = new (std::nothrow) TRecoveryContext;
  if (Context == nullptr) return;
  InitRecoveryContext(*Context, Commands, Prompts);
  TRecoveryContext& c = *Context;
  CurrentRecovery = Context;
  bool Several = false;
  c.Iterator = Commands.OpenPanelIterator(Several, &RecoveryOptions, c.Entry);
  const bool Folder = !Several && c.Iterator != nullptr && IsFolderEntry(c.Entry);
  bool Go = c.Iterator != nullptr;
  if (Go && (Several || Folder)) {
    RecoveryOptions.EnabledItems = 0x1F;
    RecoveryOptions.MaskAvailable = true;
    // A single folder starts with its subfolders included, several rows without; this is set
    // before the dialog, where the options can still be changed.
    RecoveryOptions.ProcessFolders = Folder;
    Go = Prompts.AskOptions(Msg(MsgRecoveryTitle), RecoveryOptions);
    if (!Go) {
      c.Volume->CloseIterator(c.Iterator);
    } else if (Several && !c.Volume->RestartIterator(c.Iterator, &RecoveryOptions, c.Entry)) {
      // The walk closed itself: nothing of the rows passes the options.
      Prompts.Message(Msg(MsgNothing), nullptr, mbOk);
      Go = false;
    }
    if (Go) {
      CountItems();
      Prompts.Progress(nullptr, nullptr);
      Go = !c.Aborted;
      // Folders without files are still worth a run when no mask is set, since the copying pass
      // creates them. With a mask, no matching file means nothing to do.
      if (Go && c.TotalFiles == 0 && (RecoveryOptions.MaskFilter != nullptr || c.TotalFolders == 0)) {
        Prompts.Message(Msg(MsgNothing), nullptr, mbOk);
        Go = false;
      }
      if (Go) {
        // Counting closed its iterator, so copying starts from a new one, which also puts the
        // first item back into c.Entry.
        c.Iterator = Commands.OpenPanelIterator(Several, nullptr, c.Entry);
        Go = c.Iterator != nullptr && (!Several || c.Volume->RestartIterator(c.Iterator, &RecoveryOptions, c.Entry));
      }
    }
  } else if (Go) {
    RecoveryOptions.ProcessFolders = false;
    c.TotalBytes = EntrySize(c.Entry);
    c.TotalFiles = 1;
  }
  if (Go) {
    if (RecoveryDestination[0] == 0 && GetCurrentFolder(0, RecoveryDestination)) AppendBackslash(RecoveryDestination);
    char Size[32];
    // Up to 10240 bytes the size is given in bytes, above that in whole units of 1024: 20480 is
    // passed as 20.
    const bool Small = c.TotalBytes <= 10240;
    FormatSize(Size, Small ? c.TotalBytes : c.TotalBytes / 1024, Small ? 1 : 1024, 9);
    TFormatArgs Args;
    // The arguments go in the order the chosen message takes them: size and count for several
    // rows; name, size and count for a folder; name and size for a file.
    if (Several) {
      Args.AddText(Size);
      Args.AddLong(uint32_t(c.TotalFiles));
    } else {
      Args.AddText(c.Entry.Name);
      Args.AddText(Size);
      if (Folder) Args.AddLong(uint32_t(c.TotalFiles));
    }
    char Prompt[192];
    FormatText(Prompt, Msg(Several ? MsgSaveSeveral : Folder ? MsgSaveFolder : MsgSaveFile), Args, 191);
    char Chosen[RecoveryPathMax + 1];
    JoinText(Chosen, sizeof Chosen, RecoveryDestination);
    Go = Prompts.AskDestination(Msg(MsgRecovery), Prompt, Chosen, RecoveryShortNames);
    if (Go) {
      SetRecoveryDestination(c, Chosen, Several || Folder);
      c.ShortNames = RecoveryShortNames;
      c.LongPath[0] = 0;
      if (c.ShortNames && !OpenRenameBatch()) {
        c.Aborted = true;
        Go = false;
      }
    }
    // RecoverItems will not run to close the iterator, so it is closed here.
    if (!Go) c.Volume->CloseIterator(c.Iterator);
  }
  if (Go) {
    RecoverItems();
    EndRecoveryRun(c);
  }
  Prompts.Progress(nullptr, nullptr);
  CurrentRecovery = nullptr;
  delete Context;
}
