// Reading a plain host file ahead of a reader that goes through it in order.
//
// A disk image is read in long runs: a scan, a copy, a sector-by-sector read of a drive. Each
// read then costs the kernel's copy from the page cache, done inside the read while the program
// waits. After a few reads that each start where the one before ended, TReadAhead asks the
// kernel for the next stretches of the file asynchronously (io_uring, its own workers), so that
// those copies run beside the program; a read in order, or one a little ahead (a reader that
// skips what it read before), then takes its bytes from a stretch that is already there. The program stays on its one thread: the kernel writes a stretch, and the
// stretch is read only after its read completed.
//
// A read elsewhere is served directly and leaves the stretches be (a scan looks into a few
// sectors off its run now and then). Any write through the host to any file drops what was read
// ahead, so that nothing read before a write is served after it. Where the kernel offers no
// io_uring, every read is a direct one. Only plain files get one: on a drive every sector read
// that was not asked for costs time and wear, and may meet a bad sector nobody wanted.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace host {

class TReadAhead {
 public:
  // Reads Fd, which stays the caller's and must outlive this object.
  explicit TReadAhead(int fd);
  ~TReadAhead();
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;

  // As pread over its short reads: Bytes from Offset into Buffer, fewer at the end of the file;
  // -1 with errno set on an error. The descriptor's own position does not move.
  ssize_t ReadAt(uint8_t* buffer, size_t bytes, uint64_t offset);

  // Bytes served from stretches read ahead so far (for tests and measurements).
  uint64_t BytesServedAhead() const { return ServedAhead; }

 private:
  friend bool HostReadsAhead();
  struct TRing;
  struct TStretch {
    uint8_t* Data = nullptr;
    uint64_t Offset = 0;
    int32_t Result = 0;  // bytes read, or -errno
    bool InFlight = false;
  };
  static constexpr uint32_t kStretches = 4;

  // Starts reading ahead from Offset; false when the ring or the buffers cannot be had.
  bool Start(uint64_t offset);
  // Waits until no read is in flight and forgets the stretches.
  void Drop();
  // Counts a direct read of Got bytes at Offset into the runs; true when its run is long enough
  // to be read ahead from End.
  bool CountRun(uint64_t offset, uint64_t got, uint64_t end);
  // Sends stretch Index to be read at Offset.
  bool Submit(uint32_t index, uint64_t offset);
  // Waits for stretch Index's read; false when the ring failed (the stretches are then lost).
  bool Await(uint32_t index);
  // Takes one completion, waiting for it when Wait; false when none came or the ring failed.
  bool Reap(bool wait);
  // The bytes from Offset on that the stream holds, up to Bytes, copied into Buffer, the
  // stretches the reader passed sent further ahead.
  size_t ServeAhead(uint8_t* buffer, size_t bytes, uint64_t offset);
  // The same without moving the stream.
  size_t PeekAhead(uint8_t* buffer, size_t bytes, uint64_t offset);

  int Fd;
  TRing* Ring = nullptr;
  bool Unavailable = false;  // no ring on this host, or it failed: read directly from then on
  TStretch Stretches[kStretches];
  bool Streaming = false;
  uint32_t Head = 0;      // the stretch holding the reader's next byte
  uint64_t Tail = 0;      // where the next stretch sent goes
  uint64_t Next = 0;      // where a read in order starts
  uint64_t SkipNext = 0;  // where the last look ahead ended
  // Runs of direct reads, each read starting where the run's last ended: two, so that a run
  // with looks elsewhere between its reads is still seen as one.
  struct TRun {
    uint64_t Next = 0;
    uint64_t Bytes = 0;
    uint32_t Reads = 0;
    uint64_t Used = 0;  // when it last grew, to pick the one to replace
  };
  TRun Runs[2];
  uint64_t Clock = 0;
  uint64_t Generation = 0;
  uint64_t ServedAhead = 0;
};

// pread over its short reads: Bytes at Offset into Buffer, fewer only at the end of the file;
// -1 with errno set on an error.
ssize_t ReadHostFileAt(int fd, uint8_t* buffer, size_t bytes, uint64_t offset);

// Every write by the host to a file calls this: stretches read before it are not served.
void NoteHostFileWrite();

// Whether this host reads ahead at all (io_uring can be set up); tests look at it.
bool HostReadsAhead();

}  // namespace host
