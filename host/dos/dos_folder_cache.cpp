#include "host/dos/dos_folder_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace host {
namespace {

constexpr size_t kViewsKept = 16;
// The coarsest time stamps of a host file system (FAT's two seconds): a folder written less
// than this before its listing could change again without its times showing it.
constexpr time_t kStampGrain = 2;
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;

using TKey = std::pair<dev_t, ino_t>;

struct TKept {
  TFolderView View;
  int Watch = -1;
  bool Settled = false;   // the times can show every change after the listing
  bool Followed = false;  // the watch reported a change since the times were taken
  struct timespec Mtime = {}, Ctime = {};
  uint64_t LastUse = 0;
};

std::map<TKey, TKept> Kept;
int Notify = -1;  // the inotify descriptor, opened with the first watch
bool NoNotify = false;
bool Watching = true;
uint64_t Listings = 0, Uses = 0;

TKey KeyOf(const struct stat& s) { return {s.st_dev, s.st_ino}; }

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameTimes(const TKept& k, const struct stat& s) {
  return SameTime(k.Mtime, s.st_mtim) && SameTime(k.Ctime, s.st_ctim);
}

bool LongBefore(const struct timespec& t, const struct timespec& start) {
  return t.tv_sec < start.tv_sec - kStampGrain;
}

void Drop(std::map<TKey, TKept>::iterator it, bool unwatch = true) {
  if (unwatch && it->second.Watch >= 0) inotify_rm_watch(Notify, it->second.Watch);
  Kept.erase(it);
}

void DropAll() {
  while (!Kept.empty()) Drop(Kept.begin());
}

std::map<TKey, TKept>::iterator WatchedBy(int watch) {
  for (auto it = Kept.begin(); it != Kept.end(); ++it) {
    if (it->second.Watch == watch) return it;
  }
  return Kept.end();
}

void ApplyEvent(const struct inotify_event& e) {
  if (e.mask & IN_Q_OVERFLOW) return DropAll();  // changes were lost
  const auto it = WatchedBy(e.wd);
  if (it == Kept.end()) return;
  if (e.mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) return Drop(it, (e.mask & IN_IGNORED) == 0);
  if (e.len == 0) return;
  const std::string name(e.name);
  if (e.mask & (IN_CREATE | IN_MOVED_TO)) it->second.View.Add(name);
  else if (e.mask & (IN_DELETE | IN_MOVED_FROM)) it->second.View.Remove(name);
  it->second.Followed = true;
}

void DrainEvents() {
  if (Notify < 0) return;
  alignas(struct inotify_event) char buffer[16384];
  // A read gives every event queued that fits: one that left room for the largest event took
  // them all, and needs no second read to find the queue empty.
  constexpr ssize_t kRoomForAll = ssize_t(sizeof buffer - sizeof(struct inotify_event) - NAME_MAX - 1);
  for (;;) {
    const ssize_t n = read(Notify, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= n;) {
      const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
      ApplyEvent(*e);
      at += ssize_t(sizeof(struct inotify_event) + e->len);
    }
    if (n <= kRoomForAll) return;
  }
}

// A watch on the folder open as Fd (S its status), or -1. Through /proc the watch is on the
// very folder being read; without it, on the path, kept only while that still leads there.
int WatchFolder(const std::string& path, int fd, const struct stat& s) {
  if (!Watching || NoNotify) return -1;
  if (Notify < 0 && (Notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) < 0) {
    NoNotify = true;
    return -1;
  }
  int watch = inotify_add_watch(Notify, ("/proc/self/fd/" + std::to_string(fd)).c_str(), kWatchMask);
  if (watch >= 0) return watch;
  if ((watch = inotify_add_watch(Notify, path.c_str(), kWatchMask)) < 0) return -1;
  struct stat now;
  if (stat(path.c_str(), &now) == 0 && KeyOf(now) == KeyOf(s)) return watch;
  if (WatchedBy(watch) == Kept.end()) inotify_rm_watch(Notify, watch);
  return -1;
}

TFolderView* List(const std::string& hostFolder, int& error) {
  struct timespec start;
  clock_gettime(CLOCK_REALTIME, &start);
  const int fd = open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return error = errno, nullptr;
  struct stat s;
  if (fstat(fd, &s) != 0) {
    error = errno;
    close(fd);
    return nullptr;
  }
  if (const auto old = Kept.find(KeyOf(s)); old != Kept.end()) Drop(old);
  // The watch comes first, so that a change made while the folder is read is reported.
  const int watch = WatchFolder(hostFolder, fd, s);
  DIR* dir = fdopendir(fd);
  if (!dir) {
    error = errno;
    close(fd);
    if (watch >= 0) inotify_rm_watch(Notify, watch);
    return nullptr;
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    errno = 0;
  }
  error = errno;
  closedir(dir);
  ++Listings;
  if (error != 0) {
    if (watch >= 0) inotify_rm_watch(Notify, watch);
    return nullptr;
  }
  while (Kept.size() >= kViewsKept) {
    auto oldest = Kept.begin();
    for (auto it = Kept.begin(); it != Kept.end(); ++it) {
      if (it->second.LastUse < oldest->second.LastUse) oldest = it;
    }
    Drop(oldest);
  }
  TKept& k = Kept[KeyOf(s)];
  k.View.Assign(names);
  k.Watch = watch;
  k.Mtime = s.st_mtim;
  k.Ctime = s.st_ctim;
  k.Settled = LongBefore(s.st_mtim, start) && LongBefore(s.st_ctim, start);
  k.LastUse = Uses;
  return &k.View;
}

}  // namespace

namespace {

// The kept view of HostFolder (S its status) while it still holds, or nullptr.
TKept* StillKept(const struct stat& s) {
  const auto it = Kept.find(KeyOf(s));
  if (it == Kept.end()) return nullptr;
  TKept& k = it->second;
  // Times that moved with no change reported mean one the watch cannot see (a network
  // file system's other clients); a view without a watch has only its times to go by.
  const bool valid = SameTimes(k, s) ? k.Watch >= 0 || k.Settled : k.Watch >= 0 && k.Followed;
  if (!valid) return nullptr;
  k.Mtime = s.st_mtim;
  k.Ctime = s.st_ctim;
  k.Followed = false;
  k.LastUse = Uses;
  return &k;
}

}  // namespace

TFolderView* FolderView(const std::string& hostFolder, int& error) {
  DrainEvents();
  ++Uses;
  struct stat s;
  if (stat(hostFolder.c_str(), &s) != 0) return error = errno, nullptr;
  if (!S_ISDIR(s.st_mode)) return error = ENOTDIR, nullptr;
  if (TKept* k = StillKept(s)) return &k->View;
  return List(hostFolder, error);
}

TFolderView* FollowedFolderView(const std::string& hostFolder) {
  if (Notify < 0) return nullptr;  // no folder is watched
  struct stat s;
  if (stat(hostFolder.c_str(), &s) != 0 || !S_ISDIR(s.st_mode)) return nullptr;
  // The events can only drop a view or follow it: a folder not kept now is not kept after them.
  if (const auto it = Kept.find(KeyOf(s)); it == Kept.end() || it->second.Watch < 0) return nullptr;
  DrainEvents();
  ++Uses;
  TKept* k = StillKept(s);
  return k && k->Watch >= 0 ? &k->View : nullptr;
}

void NoteFolderChange(const std::string& hostFolder) {
  // A watched view hears of the change from its watch; only unwatched ones need dropping.
  bool unwatched = false;
  for (const auto& [key, kept] : Kept) unwatched = unwatched || kept.Watch < 0;
  if (!unwatched) return;
  DrainEvents();
  struct stat s;
  if (stat(hostFolder.c_str(), &s) != 0) return;
  if (const auto it = Kept.find(KeyOf(s)); it != Kept.end() && it->second.Watch < 0) Drop(it);
}

void ResetFolderViews() {
  DropAll();
  if (Notify >= 0) close(Notify);
  Notify = -1;
  NoNotify = false;
  Watching = true;
}

uint64_t FolderListings() { return Listings; }

void UseFolderWatches(bool use) {
  ResetFolderViews();
  Watching = use;
}

}  // namespace host
