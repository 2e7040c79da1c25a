#pragma once

#include <cstdint>
#include <memory>

#include "host/read_ahead.h"
#include "host/stores/store.h"

namespace host {

// A store over an open host file: an image file or a block device, read and written with
// 64-bit pread/pwrite. Bytes is the size of the file; when it is not a whole number of
// sectors the last sector is partial: it reads with zeros after the end of the file, and a
// write keeps only its part inside the file, so the file never changes size. When the host
// fails a transfer, the sectors are tried one by one, so that the result names the ones
// that failed. A plain file is read ahead while it is read in order (host/read_ahead.h); a
// block device reads only what is asked.
class TFileStore : public TStore {
 public:
  // Takes Fd over: the store closes it.
  TFileStore(int fd, uint64_t bytes, uint32_t sectorSize, bool readOnly);
  ~TFileStore() override;
  TFileStore(const TFileStore&) = delete;
  TFileStore& operator=(const TFileStore&) = delete;

  uint32_t SectorSize() const override { return Size; }
  uint64_t SectorCount() const override { return Count; }
  bool ReadOnly() const override { return IsReadOnly; }
  TStoreResult Read(uint64_t lba, uint32_t count, uint8_t* buffer) override;
  TStoreResult Write(uint64_t lba, uint32_t count, const uint8_t* data) override;
  bool Flush() override;

 private:
  // The bytes of Count sectors from Lba that lie inside the file.
  size_t BytesInFile(uint64_t lba, uint32_t count) const;

  int Fd;
  uint64_t Bytes;
  uint32_t Size;
  uint64_t Count;
  bool IsReadOnly;
  std::unique_ptr<TReadAhead> Ahead;  // plain files only
};

// How a host error of a read or a write shows as a sector outcome.
TSectorOutcome OutcomeFromErrno(int error, bool write);

}  // namespace host
