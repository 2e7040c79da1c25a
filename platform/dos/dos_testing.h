// Test support for the DOS file layer: a fresh virtual PC whose drive D: is a temporary host
// folder, in the long-name profile or the one without long names (the test's parameter).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/cpu/faults.h"
#include "host/dos/dos.h"
#include "host/machine.h"
#include "platform/dos/dos_call.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_find.h"
#include "platform/dos/dos_folders.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/dos_text.h"
#include "platform/dos/dos_times.h"
#include "platform/dos/dos_vectors.h"
#include "platform/text/cp866.h"

namespace dostest {

inline std::string Oem(const std::string& utf8) {
  std::string out(utf8.size(), '\0');
  out.resize(Utf8ToCp866(utf8.data(), utf8.size(), out.data(), out.size()).Length);
  return out;
}

inline std::string Utf8(const std::string& oem) {
  std::string out(oem.size() * 3, '\0');
  out.resize(Cp866ToUtf8(oem.data(), oem.size(), out.data(), out.size()));
  return out;
}

inline void ResetDosLayer() {
  LastDosError = 0;
  LongNamesAvailable = 1;
  LongNameFlags = lnfLongFirst | lnfShortRetry | lnfLastResort;
  DosTimesMode = 1;
  DosHandleCount = 0;
}

inline const char* ProfileName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "LongNames" : "ShortNames";
}

class TDosSandbox : public ::testing::TestWithParam<bool> {
 protected:
  std::filesystem::path Root;

  bool LongNames() const { return GetParam(); }
  // A test's own machine settings, before the machine is built.
  virtual void Adjust(host::TMachine&) {}

  void SetUp() override {
    char folder[] = "/tmp/salvage-dos-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Root = folder;
    host::TMachine machine;
    machine.Dos.LongNames = LongNames();
    machine.Dos.Drives.push_back({'D', Root.string()});
    Adjust(machine);
    host::BuildMachine(machine);
    host::InstallDos(machine.Dos);
    InitRealModeUnit();
    ResetDosLayer();
  }

  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(Root, ignored);
  }

  // "D:\" and Relative (UTF-8, '/' between folders) in code page 866.
  static std::string Dos(const std::string& relative) {
    std::string path = "D:\\" + Oem(relative);
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }

  std::filesystem::path HostPath(const std::string& relative) const { return Root / relative; }

  void WriteHostFile(const std::string& relative, const std::string& bytes) const {
    std::ofstream out(HostPath(relative), std::ios::binary);
    out << bytes;
  }

  std::string ReadHostFile(const std::string& relative) const {
    std::ifstream in(HostPath(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Real-mode int 21h calls made so far (each CallDos is one).
  static uint32_t RealModeCalls() { return host::DpmiCallCount(0x0300); }
};

}  // namespace dostest
