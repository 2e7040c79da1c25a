// fsprobe's write commands on an NTFS volume, through the routines the write tools run.
#include <cstdio>
#include <string>

#include "fs/fs_errors.h"
#include "fs/ntfs/ntfs_write_tools.h"
#include "tests/fsprobe/probe_common.h"

namespace {

// Carries out one volume-changing command per call: RunNtfsWrite picks the routine by name, and
// put streams a host file into NtfsCopyIn through ReadHostFile. That callback returns the bytes
// read, 0 at the end of the file, and -1 only when nothing was read and the stream's error flag is
// set.
int64_t ReadHostFile(void* Context, uint8_t* Data, uint32_t Count) {
  const size_t Got = std::fread(Data, 1, Count, static_cast<std::FILE*>(Context));
  return Got == 0 && std::ferror(static_cast<std::FILE*>(Context)) ? -1 : int64_t(Got);
}

int Put(TNtfsFs& Fs, const char* HostFile, const char* Path) {
  std::FILE* In = std::fopen(Utf8(HostFile).c_str(), "rb");
  if (In == nullptr) return Fail((std::string(HostFile) + ": cannot be read").c_str());
  std::fseek(In, 0, SEEK_END);
  const long Size = std::ftell(In);
  std::fseek(In, 0, SEEK_SET);
  TNtfsSource Source{In, ReadHostFile, Size};
  // ftell gives -1 on failure; nothing is copied then, but the file is still closed.
  const int32_t Error = Size < 0 ? fseIoError : NtfsCopyIn(Fs, Path, Source);
  std::fclose(In);
  return Error == 0 ? 0 : EngineFail(Error);
}

}  // namespace

bool IsNtfsWriteCommand(const std::string& Name) {
  return Name == "put" || Name == "mkdir" || Name == "rm" || Name == "reindex";
}

int RunNtfsWrite(TNtfsFs& Fs, const TProbeCommand& Command) {
  const std::string& Name = Command.Name;
  if (Name == "put") return Put(Fs, Command.Rest[0], Command.Rest[1]);
  const char* Path = Command.Rest[0];
  // Any name but put, mkdir and rm lands in the reindex, so the name must have passed
  // IsNtfsWriteCommand.
  const int32_t Error = Name == "mkdir" ? NtfsMakeFolder(Fs, Path)
                        : Name == "rm"  ? NtfsRemove(Fs, Path)
                                        : NtfsReindexFolder(Fs, Path);
  return Error == 0 ? 0 : EngineFail(Error);
}
