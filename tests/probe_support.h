// What the test drivers share: their argument numbers, the DOS path of a host path, and whole
// writes to standard output.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline bool ParseNumber(const char* Text, uint32_t& Value) {
  const char* End = Text + std::strlen(Text);
  const auto [Rest, Error] = std::from_chars(Text, End, Value);
  return Error == std::errc() && Rest == End && Rest != Text;
}

// The DOS path of a host path: absolute ones on C: (the host's root), relative ones from the
// current folder (the host's).
inline std::string DosPath(const char* HostPath) {
  std::string Path = HostPath[0] == '/' ? std::string("C:") + HostPath : std::string(HostPath);
  for (char& C : Path)
    if (C == '/') C = '\\';
  return Path;
}

inline bool WriteAll(const uint8_t* Data, size_t Size) {
  while (Size > 0) {
    const ssize_t N = write(1, Data, Size);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    Data += N;
    Size -= size_t(N);
  }
  return true;
}

// The host's command line of a test driver: host options come before the driver's first
// argument, and what follows it (options beginning with "--" among it) is the driver's own.
inline std::vector<char*> DriverHostArgs(int argc, char** argv) {
  static char EndOfHostOptions[] = "--";
  std::vector<char*> Args(argv, argv + argc);
  size_t First = 1;
  while (First < Args.size() && std::strncmp(Args[First], "--", 2) == 0 && std::strcmp(Args[First], "--") != 0) First++;
  if (First < Args.size() && std::strcmp(Args[First], "--") != 0)
    Args.insert(Args.begin() + long(First), EndOfHostOptions);
  return Args;
}

// The same for a probe, headless, so that the terminal stays as it is and standard output
// carries nothing but what the probe writes.
inline std::vector<char*> ProbeHostArgs(int argc, char** argv) {
  static char Headless[] = "--headless";
  std::vector<char*> Args = DriverHostArgs(argc, argv);
  Args.insert(Args.begin() + 1, Headless);
  return Args;
}
