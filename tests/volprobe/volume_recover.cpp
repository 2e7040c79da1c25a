// volprobe's recover command: the recovery routine of the program over the root's items or
// the items given by path, its questions answered with their defaults, its report printed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/panels/recovery_options.h"
#include "app/recovery/recovery.h"
#include "app/recovery/recovery_names.h"
#include "app/recovery/recovery_prompts.h"
#include "app/volumes/volume_commands.h"
#include "editor/object_ref.h"
#include "fs/file_entry.h"
#include "platform/text/cp866.h"
#include "platform/text/format.h"
#include "tests/probe_support.h"
#include "tests/volprobe/volprobe.h"
#include "ui/message_box.h"

namespace {

// A text of the program's boxes as lines: CR breaks a line, 03h (centring) is dropped.
std::string Lines(const char* Text) {
  // The two control characters are picked out while the text is still in code page 866, one byte
  // to a character; Utf8 then converts the finished string in one go.
  std::string Out;
  for (const char* p = Text; *p != 0; ++p)
    if (*p == '\r') Out += '\n';
    else if (*p != '\003') Out += *p;
  return Utf8(Out.c_str());
}

// Answers the recovery's questions from values RecoverVolume sets out of the command line, so a
// run needs nobody at the keyboard. An empty Next means there is no further folder to offer.
class TProbePrompts : public TRecoveryPrompts {
 public:
  std::string Dest, Next;
  bool ShortNames = false;

  bool AskOptions(const char*, TRecoveryOptions&) override { return true; }
  bool AskDestination(const char*, const char*, char* Path, bool& Short) override {
    // Path must have room for RecoveryPathMax + 1 characters, the bound JoinText gets here and in
    // AskFolder.
    JoinText(Path, RecoveryPathMax + 1, Dest.c_str());
    Short = ShortNames;
    return true;
  }
  // The folder given with -n, once; then the question is cancelled.
  bool AskFolder(const char*, const char* Prompt, char* Path) override {
    std::printf("question: %s\n", Lines(Prompt).c_str());
    if (Next.empty()) return false;
    JoinText(Path, RecoveryPathMax + 1, Next.c_str());
    // Cleared once used, so a second question gets false instead of the same folder again.
    Next.clear();
    return true;
  }
  bool AskName(const char*, const char* Prompt, char* Path) override {
    // Path comes in holding the proposed name and is left as it is, which accepts that name.
    std::printf("question: %s %s\n", Lines(Prompt).c_str(), Utf8(Path).c_str());
    return true;
  }
  // OK where there is one; Yes to "Break process?", so that a run never waits on a question.
  uint32_t Message(const char* Format, const TFormatArgs* Args, uint16_t Flags) override {
    char Text[MessageTextMax + 1];
    PrepareMessageText(Text, Format, Args);
    std::printf("message: %s\n", Lines(Text).c_str());
    // OK is tested first, so a box that offers OK along with other buttons is answered with OK.
    return (Flags & mbOk) != 0 ? cmdOk : cmdYes;
  }
  int32_t CheckBreak() override { return 0; }
  void Progress(const char*, const TFormatArgs*) override {}
  void Summary(const char* Text) override { std::printf("%s\n", Lines(Text).c_str()); }
};

// The walk standing on the item at Path ("/"-separated UTF-8 names from the root); the walks
// above it are closed. nullptr when there is none.
TVolumeIterator* FindItem(TVolume& Volume, const TRootWalk& OpenRoot, uint32_t Flags, const std::string& Path,
                          TFileEntry& Entry) {
  // Goes down one name per round. For "a/b" the first round has From 0 and Slash 1 and looks for
  // "a"; the second has From 2 and no slash, looks for "b" and returns that walk, which the caller
  // must close. A slash at the end asks for an empty name inside the last folder.
  TVolumeIterator* It = OpenRoot(Flags, Entry);
  size_t From = 0;
  while (It != nullptr) {
    const size_t Slash = Path.find('/', From);
    const std::string Name = Path.substr(From, Slash == std::string::npos ? std::string::npos : Slash - From);
    bool Found = false;
    // Entry already holds the walk's first item, so it is compared before NextItem moves on. Names
    // must match exactly, case included, and the first of several equal names wins.
    do {
      if (Utf8(Entry.Name) == Name) {
        Found = true;
        break;
      }
    } while (Volume.NextItem(It, Entry));
    if (!Found) {
      Volume.CloseIterator(It);
      return nullptr;
    }
    if (Slash == std::string::npos) return It;
    // The inner walk starts from the item that It stands on, so It is closed only afterwards.
    // Entry now holds the inner folder's first item. If no inner walk opens, the loop ends and the
    // result is nullptr.
    TVolumeIterator* Inner = Volume.OpenSubIterator(It, Flags, nullptr, Entry);
    Volume.CloseIterator(It);
    It = Inner;
    From = Slash + 1;
  }
  return nullptr;
}

}  // namespace

int RecoverVolume(TVolumeCommands* Adapter, const std::vector<char*>& Args, const TRootWalk& OpenRoot) {
  std::unique_ptr<TVolumeCommands> Commands(Adapter);
  TVolume* Served = Commands->Volume;
  TProbePrompts Prompts;
  bool Deleted = false;
  std::vector<std::string> Paths;
  // Args[0] is DEST and must be there. Options and paths may come in any order; a -n or -l with no
  // value after it is taken as a path.
  for (size_t i = 1; i < Args.size(); ++i) {
    if (std::strcmp(Args[i], "-d") == 0) Deleted = true;
    else if (std::strcmp(Args[i], "-s") == 0) Prompts.ShortNames = true;
    else if (std::strcmp(Args[i], "-n") == 0 && i + 1 < Args.size()) Prompts.Next = DosPath(Args[++i]) + "\\";
    else if (std::strcmp(Args[i], "-l") == 0 && i + 1 < Args.size())
      RecoveryFileLimit = std::strtoull(Args[++i], nullptr, 0);
    else Paths.emplace_back(Args[i]);
  }
  Prompts.Dest = DosPath(Args[0]) + "\\";
  RecoveryOptions.ProcessFolders = true;
  RecoveryOptions.MaskFilter = nullptr;
  RecoveryOptions.OptionBits = roInUse | (Deleted ? roDeleted : 0);
  // The option bits go to the walks unchanged, so roInUse and roDeleted must agree with the flags
  // the volumes' iterators test.
  const uint32_t Flags = uint32_t(RecoveryOptions.OptionBits);

  TRecoveryContext Context;
  InitRecoveryContext(Context, *Commands, Prompts);
  // The calls below that take no context depend on this global. It points at a local variable, so
  // each way out has to pass the reset at the end; that is why failures set Status instead of
  // returning.
  CurrentRecovery = &Context;
  char Chosen[RecoveryPathMax + 1];
  JoinText(Chosen, sizeof Chosen, Prompts.Dest.c_str());
  SetRecoveryDestination(Context, Chosen, true);
  Context.ShortNames = Prompts.ShortNames;
  int Status = 0;
  if (Context.ShortNames && !OpenRenameBatch()) {
    Status = Fail("the rename batch cannot be made", 1);
  } else if (Paths.empty()) {
    // Counting moves its walk along, so the root is opened afresh for the recovery to begin at the
    // first item again.
    Context.Iterator = OpenRoot(Flags, Context.Entry);
    if (Context.Iterator != nullptr) CountItems();
    Context.Iterator = OpenRoot(Flags, Context.Entry);
    if (Context.Iterator != nullptr) RecoverItems();
  } else {
    for (const std::string& Path : Paths) {
      // Items named by path are recovered one by one without a count beforehand. The first path
      // not found ends the run with status 1; items before it have already been processed.
      Context.Iterator = FindItem(*Served, OpenRoot, Flags, Path, Context.Entry);
      if (Context.Iterator == nullptr) {
        Status = Fail((Path + ": no such item").c_str(), 1);
        break;
      }
      // Kept apart from the context, so the close below gets the walk FindItem opened, whatever
      // Context.Iterator holds by then.
      TVolumeIterator* It = Context.Iterator;
      RecoverCurrentItem();
      Served->CloseIterator(It);
      // An abort skips the remaining paths but leaves Status at 0, so the run is still ended
      // through EndRecoveryRun.
      if (Context.Aborted) break;
    }
  }
  // After a failure the run is not ended in the normal way, so a rename batch still open is closed
  // here, while CurrentRecovery is still set.
  if (Status == 0) EndRecoveryRun(Context);
  else if (Context.BatchHandle != 0xFFFF) CloseRenameBatch();
  CurrentRecovery = nullptr;
  std::fflush(stdout);
  return Status;
}
