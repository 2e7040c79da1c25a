// The NTFS scan's log: the whole state of a scan as one "[ntfsscan]" section of text lines, so
// that an hours-long scan can be stopped, saved and continued later. A log is outside input:
// every count is cut to its table and every loaded fragment is checked before the scan uses it.
#pragma once

#include <cstdint>

#include "disk/disk.h"
#include "partitions/scan/ntfs_scan.h"

constexpr uint32_t NtfsLogLineSize = 512;

class TLogWriter {
 public:
  virtual ~TLogWriter() = default;
  virtual bool WriteLine(const char* Text) = 0;
};

class TLogReader {
 public:
  virtual ~TLogReader() = default;
  // The next line into Line (NtfsLogLineSize + 1 bytes); false at the end.
  virtual bool ReadLine(char* Line) = 0;
};

// False at the first line that cannot be written.
bool WriteNtfsScanLog(const TNtfsScanState& State, TLogWriter& Writer);
// A fresh state for Disk from the log; false when the state cannot be made.
bool LoadNtfsScanLog(TNtfsScanState& State, TDisk& Disk, TLogReader& Reader);

// The same over a DOS file. The save is false (and LastDosError tells why) when the file cannot
// be made or a line does not go out.
bool SaveNtfsScanLogFile(const TNtfsScanState& State, const char* Path);
// False when the file cannot be opened (the state is left as it was) or memory runs out.
bool LoadNtfsScanLogFile(TNtfsScanState& State, TDisk& Disk, const char* Path);
