// The output side of a recovery: folders made along a path, output files created, and the
// rename batch.
#include <cstdio>
#include <cstring>

#include "app/recovery/recovery.h"
#include "app/recovery/recovery_names.h"
#include "app/recovery/recovery_prompts.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_folders.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "ui/message_box.h"

namespace {

constexpr int MsgCouldNotCreate = 280;
// The counter line takes at most 29 bytes with an eight-digit counter and its CR LF, so the tail
// holds it whole.
constexpr int32_t BatchTailMax = 600;

bool IsFolder(const char* Path) {
  TDosAttr Attr{};
  return GetFileAttr(Path, Attr) && (uint32_t(Attr) & 0x10) != 0;
}

// The place of the last backslash at which Path may be cut, leaving more than a drive or
// root; -1 when there is none.
int32_t CutPoint(const char* Path) {
  const char* Last = std::strrchr(Path, '\\');
  // The earlier tests keep Last[-1] inside the string. "D:\a\b" gives 4, while "D:\a" gives -1,
  // since a cut there would leave only "D:".
  if (Last == nullptr || Last == Path || Last[-1] == ':' || Last[-1] == '\\') return -1;
  return int32_t(Last - Path);
}

}  // namespace

bool CreateFolderPath(const char* Path, bool& Created) {
  Created = false;
  char Work[RecoveryPathMax + 1];
  JoinText(Work, sizeof Work, Path);
  size_t n = std::strlen(Work);
  while (n > 0 && Work[n - 1] == '\\' && CutPoint(Work) == int32_t(n - 1)) Work[--n] = 0;
  // Backwards to the first folder that exists or can be made, then forwards again.
  int32_t Cuts[RecoveryPathMax];
  int32_t CutCount = 0;
  while (!IsFolder(Work) && !MakeDosFolder(Work)) {
    const int32_t At = CutPoint(Work);
    // With a file f in the way, "D:\f\g" ends here: "D:\f" can be neither made nor cut further.
    if (At < 0) return false;
    Work[At] = 0;
    Cuts[CutCount++] = At;
  }
  if (CutCount == 0 && !IsFolder(Work)) return false;
  Created = CutCount > 0;
  while (CutCount > 0) {
    // The last cut belongs to the shortest path, so taking Cuts from its end makes each parent
    // before its child.
    Work[Cuts[--CutCount]] = '\\';
    if (!IsFolder(Work)) {
      if (!MakeDosFolder(Work)) return false;
      Created = true;
    }
  }
  return true;
}

uint16_t CreateOutputFile(const char* Path, uint16_t Action) {
  const uint16_t Mode = omReadWrite | omNoCriticalError;
  uint16_t Handle = OpenFileEx(Path, Mode, Action, TDosAttr(0x20), 0);
  // An existing file is no matter of missing folders, so that error goes straight back; other
  // failures get one more try once the parent is there.
  if (Handle != kNoDosHandle || LastDosError == deFileExists) return Handle;
  char Parent[RecoveryPathMax + 1];
  JoinText(Parent, sizeof Parent, Path);
  const int32_t At = CutPoint(Parent);
  if (At < 0) return kNoDosHandle;
  Parent[At] = 0;
  bool Created = false;
  if (!CreateFolderPath(Parent, Created)) return kNoDosHandle;
  return OpenFileEx(Path, Mode, Action, TDosAttr(0x20), 0);
}

bool OpenRenameBatch() {
  TRecoveryContext& c = *CurrentRecovery;
  char Path[RecoveryPathMax + 1];
  JoinText(Path, sizeof Path, c.DestFolder, FixedTexts[fxRenameBatch]);
  c.BatchHandle = CreateOutputFile(Path, oaOpenOrCreate);
  if (c.BatchHandle == kNoDosHandle) {
    TFormatArgs Args;
    Args.AddText(Path);
    c.Prompts->Message(Msg(MsgCouldNotCreate), &Args, mbError | mbOk);
    return false;
  }
  // The counter goes on from the last run's, so numbered names never repeat in one folder.
  const uint32_t Size = GetFileHandleSize(c.BatchHandle);
  if (Size != kNoDosPosition && Size > 0) {
    const uint32_t Tail = Size < uint32_t(BatchTailMax) ? Size : uint32_t(BatchTailMax);
    char Text[BatchTailMax];
    uint32_t Got = 0;
    int32_t Last = 0;
    // When a step fails the counter stays as it is and the batch is still used. A last line "rem
    // 41 - name counter" lifts a counter of 0 to 42 but leaves one of 50 alone.
    if (SeekFileHandle(c.BatchHandle, Size - Tail, 0) != kNoDosPosition &&
        ReadFileHandle(c.BatchHandle, Text, Tail, Got) && ScanBatchCounter(Text, Got, Last) && Last + 1 > RenameCounter)
      RenameCounter = Last + 1;
  }
  SeekFileHandle(c.BatchHandle, 0, 2);
  return true;
}

void CloseRenameBatch() {
  TRecoveryContext& c = *CurrentRecovery;
  if (c.BatchHandle == kNoDosHandle) return;
  char Line[40];
  // This has to be the last line written, because ScanBatchCounter looks at no other.
  std::snprintf(Line, sizeof Line, "rem %ld - name counter\r\n", long(RenameCounter));
  WriteFileWhole(c.BatchHandle, Line, uint32_t(std::strlen(Line)));
  CloseFileHandle(c.BatchHandle);
  // A second close now does nothing, and AddBatchLine opens the batch again when it needs it.
  c.BatchHandle = kNoDosHandle;
}

bool AddBatchLine(const char* Line) {
  TRecoveryContext& c = *CurrentRecovery;
  if (c.BatchHandle == kNoDosHandle && !OpenRenameBatch()) return false;
  char Text[RecoveryPathMax * 3 + 16];
  const int n = std::snprintf(Text, sizeof Text, "%s\r\n", Line);
  // snprintf returns the length the whole line needs, so a line too long for Text is refused
  // instead of written cut.
  return n > 0 && size_t(n) < sizeof Text && WriteFileWhole(c.BatchHandle, Text, uint32_t(n));
}
