#pragma once

// Test support for the disk stores: a fresh host folder with image files of known bytes,
// loop devices over them where the host allows, and a store that records its commands.

#include <ftw.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/stores/store.h"

namespace host {

// Bytes that differ from sector to sector and from byte to byte, so a misplaced sector shows.
inline std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed = 1) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = uint8_t(x >> 16);
  }
  return bytes;
}

inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void PutFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The output of a shell command, its last newline taken off; empty when it fails.
inline std::string CommandOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  if (pclose(pipe) != 0) return {};
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A fresh folder under /tmp, removed with everything in it.
class TStoreFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/salvage-stores-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Root = pattern;
  }
  void TearDown() override {
    for (const std::string& device : LoopDevices) CommandOutput("losetup -d " + device);
    nftw(
        Root.c_str(), [](const char* p, const struct stat*, int, FTW*) { return remove(p); }, 16, FTW_DEPTH | FTW_PHYS);
  }

  std::string PathOf(const std::string& name) const { return Root + "/" + name; }
  std::string MakeImage(const std::string& name, const std::vector<uint8_t>& bytes) {
    PutFile(PathOf(name), bytes);
    return PathOf(name);
  }

  // A loop device over Image (Options as losetup takes them), detached after the test; empty
  // when the host gives none (not root, no loop support).
  std::string AttachLoop(const std::string& image, const std::string& options = "") {
    if (geteuid() != 0) return {};
    const std::string device = CommandOutput("losetup --find --show " + options + " " + image + " 2>/dev/null");
    if (!device.empty()) LoopDevices.push_back(device);
    return device;
  }

  void DetachLoop(const std::string& device) {
    CommandOutput("losetup -d " + device);
    LoopDevices.erase(std::remove(LoopDevices.begin(), LoopDevices.end(), device), LoopDevices.end());
  }

  std::string Root;
  std::vector<std::string> LoopDevices;
};

// A store of numbered sectors that records each command it gets: the double under the
// slice and the fault decorator. Sector N holds N's pattern bytes; a write is kept.
class TRecordingStore : public TStore {
 public:
  struct TCommand {
    bool Write;
    uint64_t Lba;
    uint32_t Count;
  };

  explicit TRecordingStore(uint64_t count, bool readOnly = false)
      : Bytes(PatternBytes(size_t(count) * 512, 7)), Count(count), IsReadOnly(readOnly) {}

  uint32_t SectorSize() const override { return 512; }
  uint64_t SectorCount() const override { return Count; }
  bool ReadOnly() const override { return IsReadOnly; }
  TStoreResult Read(uint64_t lba, uint32_t count, uint8_t* buffer) override {
    Commands.push_back({false, lba, count});
    TStoreResult result;
    const uint32_t inside = SectorsInStore(*this, lba, count, buffer, result);
    if (inside > 0) std::copy_n(Bytes.begin() + std::ptrdiff_t(lba * 512), size_t(inside) * 512, buffer);
    return result;
  }
  TStoreResult Write(uint64_t lba, uint32_t count, const uint8_t* data) override {
    Commands.push_back({true, lba, count});
    if (IsReadOnly) return WriteProtectedResult(lba, count);
    TStoreResult result;
    const uint32_t inside = SectorsInStore(*this, lba, count, nullptr, result);
    if (inside > 0) std::copy_n(data, size_t(inside) * 512, Bytes.begin() + std::ptrdiff_t(lba * 512));
    return result;
  }
  bool Flush() override { return true; }

  // The stored bytes of sector Lba.
  std::vector<uint8_t> Sector(uint64_t lba) const {
    return std::vector<uint8_t>(Bytes.begin() + std::ptrdiff_t(lba * 512),
                                Bytes.begin() + std::ptrdiff_t(lba * 512 + 512));
  }

  std::vector<uint8_t> Bytes;
  std::vector<TCommand> Commands;

 private:
  uint64_t Count;
  bool IsReadOnly;
};

// "12:unreadable 13:not found": a result's failures, for comparisons that show what differs.
inline std::string FailureText(const TStoreResult& result) {
  std::string text;
  for (const TSectorFailure& f : result.Failures) {
    text += text.empty() ? "" : " ";
    text += std::to_string(f.Lba) + ":" + SectorOutcomeName(f.Outcome);
  }
  return text;
}

}  // namespace host
