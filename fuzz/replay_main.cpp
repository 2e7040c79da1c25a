// Runs a fuzz target over saved inputs, without libFuzzer: each argument is a file or a folder
// of files. The ordinary builds (and their sanitizers) run the regressions and seeds this way.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

int main(int argc, char** argv) {
  size_t Runs = 0;
  for (int i = 1; i < argc; i++) {
    std::vector<std::filesystem::path> Files;
    if (std::filesystem::is_directory(argv[i])) {
      for (const auto& Entry : std::filesystem::directory_iterator(argv[i]))
        if (Entry.is_regular_file()) Files.push_back(Entry.path());
    } else {
      Files.push_back(argv[i]);
    }
    for (const auto& File : Files) {
      std::ifstream In(File, std::ios::binary);
      const std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(Bytes.data(), Bytes.size());
      Runs++;
    }
  }
  std::printf("%zu inputs run\n", Runs);
  return Runs > 0 ? 0 : 1;
}
