// Creating, then opening, many long-named files in one folder: through the program's DOS layer
// on the virtual PC (drive D: on a host folder), and by a plain loop on another host folder.
// Then single calls in the full folder, where a lookup must not cost a listing.
//
// Usage: dos_folder_bench COUNT FOLDER (FOLDER empty; the two folders are made inside it)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/machine.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_find.h"
#include "platform/dos/realmode.h"

namespace {

using TClock = std::chrono::steady_clock;

double MillisecondsSince(TClock::time_point start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// Six padded digits keep the names equally long, 42 characters, for numbers below a million, and
// even the largest int fits the buffer.
std::string LongName(int i) {
  char name[64];
  std::snprintf(name, sizeof name, "Recovered file with a long name %06d.dat", i);
  return name;
}

// Each file is closed before the next is created, so handles do not pile up. The first failure
// prints its index and DOS error and ends the loop; the comma expression then yields false.
bool CreateThroughDos(int count) {
  for (int i = 0; i < count; ++i) {
    const uint16_t h = CreateNewFile(("D:\\" + LongName(i)).c_str(), faArchive, LongNameFlags);
    if (h == kNoDosHandle || !CloseFileHandle(h))
      return std::fprintf(stderr, "create %d: %u\n", i, LastDosError), false;
  }
  return true;
}

bool OpenThroughDos(int count) {
  for (int i = 0; i < count; ++i) {
    const uint16_t h = OpenExistingFile(("D:\\" + LongName(i)).c_str(), omRead);
    if (h == kNoDosHandle || !CloseFileHandle(h)) return std::fprintf(stderr, "open %d: %u\n", i, LastDosError), false;
  }
  return true;
}

bool CreateOnHost(const std::string& folder, int count) {
  for (int i = 0; i < count; ++i) {
    // O_EXCL turns a name that already exists into an error, so every call that succeeds has made
    // a new file.
    const int fd = open((folder + "/" + LongName(i)).c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0 || close(fd) != 0) return std::perror("create"), false;
  }
  return true;
}

bool OpenOnHost(const std::string& folder, int count) {
  for (int i = 0; i < count; ++i) {
    const int fd = open((folder + "/" + LongName(i)).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || close(fd) != 0) return std::perror("open"), false;
  }
  return true;
}

void Row(const char* what, double dos, double host) {
  // The ratio is DOS time over host time: 300 ms against 200 ms prints 1.50, and above 1 the DOS
  // layer is the slower. A host time of zero prints 0.00 instead of dividing.
  std::printf("%-8s %10.1f ms %10.1f ms %8.2f\n", what, dos, host, host > 0 ? dos / host : 0.0);
}

// One call in the full folder, timed; Call gives whether it answered as it should.
template <class F>
void Single(const char* what, F call) {
  const TClock::time_point start = TClock::now();
  const bool ok = call();
  // The clock is read while the arguments are evaluated, so the printing itself is not timed.
  std::printf("  %-44s %9.3f ms%s\n", what, MillisecondsSince(start), ok ? "" : "  (unexpected answer)");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return std::fprintf(stderr, "usage: %s COUNT FOLDER\n", argv[0]), 2;
  // Text that is no number gives 0, which the next check refuses before any folder is made.
  const int count = std::atoi(argv[1]);
  const std::string dosFolder = std::string(argv[2]) + "/dos", hostFolder = std::string(argv[2]) + "/host";
  // mkdir fails on a folder that exists, so a second run in the same FOLDER stops here rather than
  // meeting the files of the first.
  if (count <= 0 || mkdir(dosFolder.c_str(), 0777) != 0 || mkdir(hostFolder.c_str(), 0777) != 0)
    return std::perror("folders"), 2;

  host::TMachine machine;
  machine.Dos.Drives.push_back({'D', dosFolder});
  // E: shows the plain loop's folder to the DOS layer; only the first single call below uses it.
  machine.Dos.Drives.push_back({'E', hostFolder});
  host::BuildMachine(machine);
  InitRealModeUnit();

  TClock::time_point start = TClock::now();
  if (!CreateThroughDos(count)) return 1;
  const double dosCreate = MillisecondsSince(start);
  start = TClock::now();
  if (!OpenThroughDos(count)) return 1;
  const double dosOpen = MillisecondsSince(start);
  start = TClock::now();
  if (!CreateOnHost(hostFolder, count)) return 1;
  const double hostCreate = MillisecondsSince(start);
  start = TClock::now();
  if (!OpenOnHost(hostFolder, count)) return 1;
  const double hostOpen = MillisecondsSince(start);

  std::printf("%d long-named files in one folder\n", count);
  std::printf("%-8s %13s %13s %8s\n", "", "DOS layer", "plain loop", "ratio");
  Row("create", dosCreate, hostCreate);
  Row("open", dosOpen, hostOpen);
  Row("both", dosCreate + dosOpen, hostCreate + hostOpen);

  std::printf("single calls in the full folder through the DOS layer:\n");
  // The middle file, so COUNT 1000 picks number 000500; the index is below COUNT even when COUNT
  // is 1.
  std::string upper = LongName(count / 2);
  // The cast keeps the argument in the range toupper accepts, as a plain char may be negative.
  for (char& c : upper) c = char(std::toupper(uint8_t(c)));
  const auto openOther = [&upper](const char* drive) {
    const uint16_t h = OpenExistingFile((drive + upper).c_str(), omRead);
    return h != kNoDosHandle && CloseFileHandle(h);
  };
  // The plain loop filled this folder, so this is the DOS layer's first access to it, while D: has
  // been through both loops already.
  Single("open by a name in another case, first listing", [&] { return openOther("E:\\"); });
  Single("open by a name in another case", [&] { return openOther("D:\\"); });
  Single("open of a missing name",
         [] { return OpenExistingFile("D:\\No such file here.dat", omRead) == kNoDosHandle; });
  // This also sets up the searches below: it changes the folder and makes the name they look for.
  Single("create of one more", [] {
    const uint16_t h = CreateNewFile("D:\\One more recovered file.dat", faArchive, LongNameFlags);
    return h != kNoDosHandle && CloseFileHandle(h);
  });
  TFindRecord rec{};
  // Run twice with no change to the folder in between, so the two rows differ only in what the
  // first search left behind. Here 0 means no search, unlike kNoDosHandle for files.
  const auto find = [&rec] {
    const uint16_t search = FindFirstEntry("D:\\One more*", FindEntriesMask, rec, false);
    return search != 0 && CloseFindEntry(search, rec);
  };
  Single("search after the folder changed (names given)", find);
  Single("search again", find);
  // The alias ends in ~2, so it needs at least two of the long names: a COUNT of 1 is too small
  // for this row.
  Single("open by an 8.3 name", [] {
    const uint16_t h = OpenExistingFile("D:\\RECOVE~2.DAT", omRead);
    return h != kNoDosHandle && CloseFileHandle(h);
  });
  // Unexpected answers of the single calls are only printed and still end with 0; a failed loop
  // gives 1, and bad arguments or folders give 2.
  return 0;
}
