#pragma once

// Test support for the DOS service: a machine with drive D: on a fresh host folder, and calls
// of int 21h with their texts in the extender's transfer buffer.

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <iconv.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/cpu/extender.h"
#include "host/cpu/memory.h"
#include "host/cpu/services.h"
#include "host/dos/dos.h"
#include "host/machine.h"

namespace host {

class TDosTest : public ::testing::Test {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/salvage-dos-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Root = pattern;
    Machine.Dos.Drives.push_back({'D', Root});
    Build();
  }
  void TearDown() override {
    nftw(
        Root.c_str(), [](const char* p, const struct stat*, int, FTW*) { return remove(p); }, 16, FTW_DEPTH | FTW_PHYS);
  }

  // Builds the machine again after Machine was changed.
  void Build() {
    BuildMachine(Machine);
    Tb = ExtenderTransferBuffer();
  }

  uint32_t TbAddress(uint16_t offset) const { return Physical(Tb.Segment, uint16_t(Tb.RmOffset + offset)); }
  void PutText(uint16_t offset, const std::string& text) {
    std::memcpy(ConventionalMemory() + TbAddress(offset), text.c_str(), text.size() + 1);
  }
  std::string GetText(uint16_t offset) const {
    return reinterpret_cast<const char*>(ConventionalMemory() + TbAddress(offset));
  }
  const uint8_t* TbBytes(uint16_t offset) const { return ConventionalMemory() + TbAddress(offset); }

  TRmRegs Regs(uint16_t ax) const {
    TRmRegs r = {};
    r.EAX = ax;
    r.DS = r.ES = Tb.Segment;
    return r;
  }
  TRmRegs Call(TRmRegs r) {
    EXPECT_TRUE(DispatchRealModeInt(0x21, r).Ok);
    return r;
  }
  // A path call: the path at TB+0 in DS:DX (and DS:SI for the calls that take it there).
  TRmRegs PathCall(uint16_t ax, const std::string& path) {
    PutText(0, path);
    TRmRegs r = Regs(ax);
    r.EDX = r.ESI = Tb.RmOffset;
    return Call(r);
  }
  // 6C00h or 716Ch; the handle, or 0 with Error set.
  uint16_t Open(const std::string& path, uint16_t mode, uint16_t action, bool longCall = true,
                uint16_t attributes = 0) {
    PutText(0, path);
    TRmRegs r = Regs(longCall ? 0x716C : 0x6C00);
    r.EBX = mode;
    r.ECX = attributes;
    r.EDX = action;
    r.ESI = Tb.RmOffset;
    r = Call(r);
    Error = r.Carry() ? r.AX() : 0;
    Taken = r.CX();
    return r.Carry() ? 0 : r.AX();
  }
  // 3Fh or 40h of Count bytes at TB+Offset: the count, or -1 with Error set.
  int Transfer(uint8_t ah, uint16_t handle, uint16_t count, uint16_t offset = 0) {
    TRmRegs r = Regs(uint16_t(ah << 8));
    r.EBX = handle;
    r.ECX = count;
    r.EDX = uint16_t(Tb.RmOffset + offset);
    r = Call(r);
    Error = r.Carry() ? r.AX() : 0;
    return r.Carry() ? -1 : r.AX();
  }
  bool Close(uint16_t handle) {
    TRmRegs r = Regs(0x3E00);
    r.EBX = handle;
    return !Call(r).Carry();
  }
  uint16_t ExtendedError() { return Call(Regs(0x5900)).AX(); }

  // Opens Path for reading and gives its first 4096 bytes, or "error N".
  std::string Contents(const std::string& path, bool longCall = true) {
    const uint16_t h = Open(path, 0x2000, 0x01, longCall);
    if (h == 0) return "error " + std::to_string(Error);
    const int n = Transfer(0x3F, h, 4096);
    Close(h);
    return n < 0 ? "error " + std::to_string(Error) : std::string(reinterpret_cast<const char*>(TbBytes(0)), size_t(n));
  }
  // A long search (714Eh, then closed): the long name of the first match, or "error N".
  std::string FirstLongMatch(const std::string& mask) {
    PutText(0x140, mask);
    TRmRegs r = Regs(0x714E);
    r.ECX = 0x16;
    r.ESI = 1;
    r.EDX = uint16_t(Tb.RmOffset + 0x140);
    r.EDI = Tb.RmOffset;
    r = Call(r);
    if (r.Carry()) return "error " + std::to_string(r.AX());
    TRmRegs close = Regs(0x71A1);
    close.EBX = r.AX();
    Call(close);
    return reinterpret_cast<const char*>(TbBytes(0x2C));
  }
  // Creates or replaces Path with Data (at most the transfer buffer): 0 or the DOS error.
  uint16_t CreateWith(const std::string& path, const std::string& data) {
    const uint16_t h = Open(path, 0x2002, 0x12);
    if (h == 0) return Error;
    std::memcpy(ConventionalMemory() + TbAddress(0), data.data(), data.size());
    const int n = Transfer(0x40, h, uint16_t(data.size()));
    Close(h);
    return n == int(data.size()) ? 0 : 0xFFFF;
  }

  std::string HostPath(const std::string& relative) const { return Root + "/" + relative; }
  void WriteHostFile(const std::string& relative, const std::string& data) {
    std::ofstream(HostPath(relative), std::ios::binary) << data;
  }
  std::string ReadHostFile(const std::string& relative) const {
    std::ifstream in(HostPath(relative), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // The host names in a folder, sorted, a blank between.
  std::string FolderEntries(const std::string& relative) const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(HostPath(relative).c_str())) {
      while (const dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
      }
      closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : " ") + n;
    return text;
  }
  bool HostExists(const std::string& relative) const {
    struct stat info;
    return lstat(HostPath(relative).c_str(), &info) == 0;
  }

  std::string Root;
  TMachine Machine;
  TTransferBuffer Tb = {};
  uint16_t Error = 0, Taken = 0;
};

// Code page 866 texts for tests, written as UTF-8 and converted by glibc, an outside reference.
inline std::string Iconv(const char* to, const char* from, const std::string& text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == iconv_t(-1)) return {};
  std::string out(text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  char* o = out.data();
  size_t inLeft = text.size(), outLeft = out.size();
  const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == size_t(-1)) return {};
  out.resize(out.size() - outLeft);
  return out;
}
inline std::string Oem(const std::string& utf8) { return Iconv("CP866", "UTF-8", utf8); }

}  // namespace host
