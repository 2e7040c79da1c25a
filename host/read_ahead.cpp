#include "host/read_ahead.h"

#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace host {
namespace {

// One asynchronous read. Four of them in flight keep the kernel's workers ahead of a reader that
// takes a few hundred megabytes a second, and four megabytes stay well inside memory.
constexpr size_t kStretchBytes = size_t(1) << 20;
// A run must be this long before it is read ahead: short files (a configuration, a table saved
// to a file) are read directly, without a ring or buffers, and a reader that takes a megabyte
// elsewhere now and then (a scan's block ahead of its run) leaves the stream where it is.
constexpr uint64_t kRunBeforeAhead = uint64_t(2) << 20;
constexpr uint32_t kReadsBeforeAhead = 2;

uint64_t WriteGeneration = 0;

int Enter(int ring, unsigned submit, unsigned complete, unsigned flags) {
  return int(syscall(__NR_io_uring_enter, ring, submit, complete, flags, nullptr, 0));
}

}  // namespace

// The submission and completion rings shared with the kernel.
struct TReadAhead::TRing {
  int Fd = -1;
  void* Rings = MAP_FAILED;
  size_t RingsSize = 0;
  void* Completions = MAP_FAILED;  // the same mapping as Rings when the kernel offers one
  size_t CompletionsSize = 0;
  io_uring_sqe* Sqes = static_cast<io_uring_sqe*>(MAP_FAILED);
  size_t SqesSize = 0;
  unsigned *SqTail = nullptr, *SqMask = nullptr, *SqArray = nullptr;
  unsigned *CqHead = nullptr, *CqTail = nullptr, *CqMask = nullptr;
  io_uring_cqe* Cqes = nullptr;

  ~TRing() {
    if (Sqes != MAP_FAILED) munmap(Sqes, SqesSize);
    if (Completions != MAP_FAILED && Completions != Rings) munmap(Completions, CompletionsSize);
    if (Rings != MAP_FAILED) munmap(Rings, RingsSize);
    if (Fd >= 0) close(Fd);
  }

  // A ring for a few reads in flight; nullptr when the host has none to give.
  static TRing* Open() {
    auto* r = new (std::nothrow) TRing;
    if (r == nullptr) return nullptr;
    io_uring_params p{};
    r->Fd = int(syscall(__NR_io_uring_setup, 8, &p));
    if (r->Fd < 0) return delete r, nullptr;
    r->RingsSize = p.sq_off.array + p.sq_entries * sizeof(unsigned);
    r->CompletionsSize = p.cq_off.cqes + p.cq_entries * sizeof(io_uring_cqe);
    const bool single = (p.features & IORING_FEAT_SINGLE_MMAP) != 0;
    if (single && r->CompletionsSize > r->RingsSize) r->RingsSize = r->CompletionsSize;
    r->Rings =
        mmap(nullptr, r->RingsSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, r->Fd, IORING_OFF_SQ_RING);
    if (r->Rings == MAP_FAILED) return delete r, nullptr;
    r->Completions = single ? r->Rings
                            : mmap(nullptr, r->CompletionsSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE,
                                   r->Fd, IORING_OFF_CQ_RING);
    if (r->Completions == MAP_FAILED) return delete r, nullptr;
    r->SqesSize = p.sq_entries * sizeof(io_uring_sqe);
    r->Sqes = static_cast<io_uring_sqe*>(
        mmap(nullptr, r->SqesSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, r->Fd, IORING_OFF_SQES));
    if (r->Sqes == MAP_FAILED) return delete r, nullptr;
    auto* sq = static_cast<uint8_t*>(r->Rings);
    auto* cq = static_cast<uint8_t*>(r->Completions);
    r->SqTail = reinterpret_cast<unsigned*>(sq + p.sq_off.tail);
    r->SqMask = reinterpret_cast<unsigned*>(sq + p.sq_off.ring_mask);
    r->SqArray = reinterpret_cast<unsigned*>(sq + p.sq_off.array);
    r->CqHead = reinterpret_cast<unsigned*>(cq + p.cq_off.head);
    r->CqTail = reinterpret_cast<unsigned*>(cq + p.cq_off.tail);
    r->CqMask = reinterpret_cast<unsigned*>(cq + p.cq_off.ring_mask);
    r->Cqes = reinterpret_cast<io_uring_cqe*>(cq + p.cq_off.cqes);
    return r;
  }
};

TReadAhead::TReadAhead(int fd) : Fd(fd), Generation(WriteGeneration) {}

TReadAhead::~TReadAhead() {
  Drop();
  // A stretch the kernel may still write into after a failed ring is never given back.
  bool lost = false;
  for (const TStretch& s : Stretches) lost |= s.InFlight;
  if (!lost) {
    for (TStretch& s : Stretches) std::free(s.Data);
  }
  delete Ring;
}

ssize_t TReadAhead::ReadAt(uint8_t* buffer, size_t bytes, uint64_t offset) {
  if (Generation != WriteGeneration) {
    Drop();
    Generation = WriteGeneration;
  }
  size_t done = 0;
  if (Streaming && offset >= Next && offset < Tail) {
    // In order, or on from where a look ahead ended (the reader skipped what it had read):
    // the stream follows it. A look ahead alone is served but moves nothing, as the reader
    // may come back to where it was.
    if (offset < Stretches[Head].Offset + kStretchBytes || offset == SkipNext) {
      done = ServeAhead(buffer, bytes, offset);
      if (done == bytes) {
        Next = offset + done;
        return ssize_t(done);
      }
    } else {
      done = PeekAhead(buffer, bytes, offset);
      SkipNext = offset + done;
      if (done == bytes) return ssize_t(done);
      const ssize_t rest = ReadHostFileAt(Fd, buffer + done, bytes - done, offset + done);
      return rest < 0 ? -1 : ssize_t(done) + rest;
    }
  }
  const ssize_t got = ReadHostFileAt(Fd, buffer + done, bytes - done, offset + done);
  if (got < 0) return -1;
  const uint64_t end = offset + done + uint64_t(got);
  if (done > 0) {
    // The stream ended inside this read (the end of the file, an error past it): a new one
    // may start once the reader goes on in order.
    Runs[0] = {end, done + uint64_t(got), 1, ++Clock};
    return ssize_t(done) + got;
  }
  if (size_t(got) == bytes && CountRun(offset, uint64_t(got), end) && !Unavailable) {
    Drop();
    if (Start(end)) Next = end;
  }
  return got;
}

bool TReadAhead::CountRun(uint64_t offset, uint64_t got, uint64_t end) {
  TRun* run = nullptr;
  for (TRun& r : Runs) {
    if (r.Reads > 0 && r.Next == offset) run = &r;
  }
  if (run == nullptr) {
    run = Runs[0].Used <= Runs[1].Used ? &Runs[0] : &Runs[1];
    *run = {};
  }
  run->Next = end;
  run->Bytes += got;
  run->Used = ++Clock;
  if (++run->Reads < kReadsBeforeAhead || run->Bytes < kRunBeforeAhead) return false;
  *run = {};
  return true;
}

bool TReadAhead::Start(uint64_t offset) {
  if (Ring == nullptr && (Ring = TRing::Open()) == nullptr) {
    Unavailable = true;
    return false;
  }
  for (TStretch& s : Stretches) {
    if (s.Data == nullptr) s.Data = static_cast<uint8_t*>(std::aligned_alloc(4096, kStretchBytes));
    if (s.Data == nullptr) return false;
  }
  for (uint32_t i = 0; i < kStretches; ++i) {
    if (!Submit(i, offset + i * kStretchBytes)) {
      Drop();
      return false;
    }
  }
  Head = 0;
  Tail = offset + kStretches * kStretchBytes;
  Streaming = true;
  return true;
}

bool TReadAhead::Submit(uint32_t index, uint64_t offset) {
  if (Unavailable) return false;
  TStretch& s = Stretches[index];
  const unsigned tail = *Ring->SqTail;
  const unsigned slot = tail & *Ring->SqMask;
  io_uring_sqe& e = Ring->Sqes[slot];
  std::memset(&e, 0, sizeof e);
  e.opcode = IORING_OP_READ;
  // Handed to the kernel's workers: a read done inside the submission would be the copy this is
  // meant to move off the reader.
  e.flags = IOSQE_ASYNC;
  e.fd = Fd;
  e.addr = uint64_t(uintptr_t(s.Data));
  e.len = uint32_t(kStretchBytes);
  e.off = offset;
  e.user_data = index;
  Ring->SqArray[slot] = slot;
  __atomic_store_n(Ring->SqTail, tail + 1, __ATOMIC_RELEASE);
  int n;
  do n = Enter(Ring->Fd, 1, 0, 0);
  while (n < 0 && errno == EINTR);
  if (n != 1) {
    // Whether the kernel took it is not known: the ring is not used again.
    Unavailable = true;
    s.InFlight = true;
    return false;
  }
  s.Offset = offset;
  s.Result = 0;
  s.InFlight = true;
  return true;
}

bool TReadAhead::Reap(bool wait) {
  for (;;) {
    const unsigned head = *Ring->CqHead;
    if (head != __atomic_load_n(Ring->CqTail, __ATOMIC_ACQUIRE)) {
      const io_uring_cqe& c = Ring->Cqes[head & *Ring->CqMask];
      if (c.user_data < kStretches) {
        Stretches[c.user_data].Result = c.res;
        Stretches[c.user_data].InFlight = false;
      }
      __atomic_store_n(Ring->CqHead, head + 1, __ATOMIC_RELEASE);
      return true;
    }
    if (!wait) return false;
    if (Enter(Ring->Fd, 0, 1, IORING_ENTER_GETEVENTS) < 0 && errno != EINTR && errno != EAGAIN) {
      Unavailable = true;
      return false;
    }
  }
}

bool TReadAhead::Await(uint32_t index) {
  while (Stretches[index].InFlight) {
    if (Unavailable || !Reap(true)) return false;
  }
  return true;
}

void TReadAhead::Drop() {
  for (uint32_t i = 0; i < kStretches; ++i) Await(i);
  Streaming = false;
}

size_t TReadAhead::PeekAhead(uint8_t* buffer, size_t bytes, uint64_t offset) {
  size_t done = 0;
  for (uint32_t k = 0; k < kStretches && done < bytes; ++k) {
    const uint32_t index = (Head + k) % kStretches;
    TStretch& s = Stretches[index];
    if (offset + done >= s.Offset + kStretchBytes) continue;
    if (!Await(index)) break;
    const uint64_t at = offset + done - s.Offset;
    if (s.Result < 0 || at >= uint64_t(s.Result)) break;
    const size_t n = bytes - done < uint64_t(s.Result) - at ? bytes - done : size_t(uint64_t(s.Result) - at);
    std::memcpy(buffer + done, s.Data + at, n);
    done += n;
  }
  ServedAhead += done;
  return done;
}

size_t TReadAhead::ServeAhead(uint8_t* buffer, size_t bytes, uint64_t offset) {
  size_t done = 0;
  while (done < bytes) {
    TStretch& s = Stretches[Head];
    if (!Await(Head)) {
      Streaming = false;
      break;
    }
    if (offset + done >= s.Offset + kStretchBytes) {
      // The reader went past it (it skipped what it had read already): on to the next.
      if (!Submit(Head, Tail)) {
        Drop();
        break;
      }
      Tail += kStretchBytes;
      Head = (Head + 1) % kStretches;
      continue;
    }
    const uint64_t at = offset + done - s.Offset;
    // An error, or the end of what the kernel gave: the rest is read directly, which reports
    // the error or the end of the file as the reader would have met it.
    if (s.Result < 0 || at >= uint64_t(s.Result)) {
      Drop();
      break;
    }
    const size_t n = bytes - done < uint64_t(s.Result) - at ? bytes - done : size_t(uint64_t(s.Result) - at);
    std::memcpy(buffer + done, s.Data + at, n);
    done += n;
    if (at + n == kStretchBytes) {
      // Used up: it goes on reading at the far end of the stream.
      if (!Submit(Head, Tail)) {
        Drop();
        break;
      }
      Tail += kStretchBytes;
      Head = (Head + 1) % kStretches;
    }
  }
  ServedAhead += done;
  return done;
}

void NoteHostFileWrite() { ++WriteGeneration; }

ssize_t ReadHostFileAt(int fd, uint8_t* buffer, size_t bytes, uint64_t offset) {
  size_t done = 0;
  while (done < bytes) {
    const ssize_t n = pread(fd, buffer + done, bytes - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += size_t(n);
  }
  return ssize_t(done);
}

bool HostReadsAhead() {
  static const bool Available = [] {
    TReadAhead::TRing* r = TReadAhead::TRing::Open();
    const bool opened = r != nullptr;
    delete r;
    return opened;
  }();
  return Available;
}

}  // namespace host
