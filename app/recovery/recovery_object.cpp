// The recovery of the one object an editor view shows (Ctrl+U there).
#include <cstdio>
#include <cstring>
#include <new>

#include "app/recovery/recovery.h"
#include "app/recovery/recovery_names.h"
#include "app/recovery/recovery_prompts.h"
#include "app/volumes/volume_commands.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_folders.h"
#include "platform/dos/paths.h"
#include "platform/text/format.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"

namespace {

constexpr int MsgRecoveryTitle = 281;
constexpr int MsgSaveObject = 302;

}  // namespace

// Asks for a destination, sets up a context for a single file and runs it. Ref is freed here on
// each path that ends before RecoverOneFile, so a new early return must free it too.
void RecoverObject(TVolumeCommands& Commands, TObjectRef& Ref, TRecoveryPrompts& Prompts) {
  if (RecoveryDestination[0] == 0 && GetCurrentFolder(0, RecoveryDestination)) AppendBackslash(RecoveryDestination);
  TFileEntry Entry{};
  if (Commands.Volume == nullptr || !Commands.GetObjectEntry(Ref, Entry) || (Entry.Attributes & faEntryFolder) != 0) {
    FreeObjectRef(Ref);
    return;
  }
  TFormatArgs Args;
  Args.AddText(Entry.Name);
  char Prompt[192];
  FormatText(Prompt, Msg(MsgSaveObject), Args, 191);
  char Chosen[RecoveryPathMax + 1];
  // The dialog edits this copy, so cancelling leaves RecoveryDestination as it was.
  JoinText(Chosen, sizeof Chosen, RecoveryDestination);
  if (!Prompts.AskDestination(Msg(MsgRecoveryTitle), Prompt, Chosen, RecoveryShortNames)) {
    FreeObjectRef(Ref);
    return;
  }
  TRecoveryContext* Context = new (std::nothrow) TRecoveryContext;
  if (Context == nullptr) {
    FreeObjectRef(Ref);
    return;
  }
  InitRecoveryContext(*Context, Commands, Prompts);
  TRecoveryContext& c = *Context;
  // Must be set before OpenRenameBatch, which finds its context only through CurrentRecovery and
  // needs the destination folder filled in as well.
  CurrentRecovery = Context;
  // A typed file name is the output's name here.
  SetRecoveryDestination(c, Chosen, false);
  c.MainRef = &Ref;
  c.Entry = Entry;
  // A negative size would turn into a huge total in the cast: -1 would become
  // 18446744073709551615.
  c.TotalBytes = Entry.Size < 0 ? 0 : uint64_t(Entry.Size);
  c.TotalFiles = 1;
  c.ShortNames = RecoveryShortNames;
  if (c.ShortNames && !OpenRenameBatch()) {
    FreeObjectRef(Ref);
  } else {
    RecoverOneFile();
    EndRecoveryRun(c);
  }
  Prompts.Progress(nullptr, nullptr);
  // Cleared before the delete so that it never points at a freed context.
  CurrentRecovery = nullptr;
  delete Context;
}
