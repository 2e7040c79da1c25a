// The NTFS scan's log over DOS files.
#include <cstdint>
#include <new>

#include "partitions/scan/ntfs_scan_log.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_text.h"

namespace {

// Borrows the handle: the function that opened the file closes it.
class TFileWriter : public TLogWriter {
 public:
  explicit TFileWriter(uint16_t File) : Handle(File) {}
  bool WriteLine(const char* Text) override { return WriteTextLine(Handle, Text); }

 private:
  uint16_t Handle;
};

class TFileReader : public TLogReader {
 public:
  explicit TFileReader(uint16_t File) : Handle(File) {}
  // Buffer and Remaining carry over from call to call, so one reader must serve the whole file.
  bool ReadLine(char* Line) override { return ReadTextLine(Handle, Line, int32_t(NtfsLogLineSize), Buffer, Remaining); }

 private:
  uint16_t Handle;
  uint8_t Buffer[NtfsLogLineSize]{};
  int32_t Remaining = 0;
};

}  // namespace

bool SaveNtfsScanLogFile(const TNtfsScanState& State, const char* Path) {
  const uint16_t Handle = CreateOrTruncateFile(Path, TDosAttr(0), 0);
  if (Handle == kNoDosHandle) return false;
  TFileWriter Writer(Handle);
  const bool Written = WriteNtfsScanLog(State, Writer);
  // The close comes first in the expression, so the handle is released even after a failed write;
  // a failing close fails the save too.
  return CloseFileHandle(Handle) && Written;
}

bool LoadNtfsScanLogFile(TNtfsScanState& State, TDisk& Disk, const char* Path) {
  const uint16_t Handle = OpenExistingFile(Path, omRead);
  if (Handle == kNoDosHandle) return false;
  // If this allocation fails, LoadNtfsScanLog is not called and State keeps its content. The
  // handle is closed on either path.
  auto* Reader = new (std::nothrow) TFileReader(Handle);
  const bool Loaded = Reader != nullptr && LoadNtfsScanLog(State, Disk, *Reader);
  delete Reader;
  CloseFileHandle(Handle);
  return Loaded;
}
