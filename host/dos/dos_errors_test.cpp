/*
 * Checks how host errno values become DOS codes, and that a failure's code outlives a later
 * successful call. Expected codes are plain numbers, so a changed constant fails here too.
 */
#include "host/dos/dos_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace host {
namespace {

TEST(DosErrorsTest, HostErrorsAsDosCodes) {
  struct TCase {
    int Errno;
    TDosOp Op;
    uint16_t Code;
  };
  // EIO depends on the operation: 29 writing, 30 reading, 31 otherwise.
  const TCase cases[] = {
      {ENOENT, TDosOp::Other, 2},   {ENOTDIR, TDosOp::Other, 3},   {ENAMETOOLONG, TDosOp::Other, 3},
      {EMFILE, TDosOp::Other, 4},   {ENFILE, TDosOp::Other, 4},    {EACCES, TDosOp::Other, 5},
      {EPERM, TDosOp::Other, 5},    {EISDIR, TDosOp::Other, 5},    {EBADF, TDosOp::Read, 6},
      {EROFS, TDosOp::Write, 19},   {ENOMEDIUM, TDosOp::Read, 21}, {EBUSY, TDosOp::Other, 32},
      {ETXTBSY, TDosOp::Write, 32}, {EIO, TDosOp::Write, 29},      {EIO, TDosOp::Read, 30},
      {EIO, TDosOp::Other, 31},     {ENOSPC, TDosOp::Other, 5},    {EXDEV, TDosOp::Other, 17},
  };
  for (const TCase& c : cases) EXPECT_EQ(DosErrorFromErrno(c.Errno, c.Op), c.Code) << c.Errno;
}

TEST(DosErrorsTest, ExtendedErrorIsTheLastFailure) {
  TRmRegs r = {};
  // The last error is shared by the whole process, so an earlier test's code is cleared first.
  SetExtendedError(0);
  DosFail(r, 19);
  EXPECT_TRUE(r.Carry());
  // Success clears only the carry, so 19 must still be reported below.
  DosSucceed(r);
  ServeExtendedError(r);
  EXPECT_EQ(r.AX(), 19);
  EXPECT_EQ(r.BH(), 11);  // media
  EXPECT_EQ(r.BL(), 7);   // retry after the user acts
  EXPECT_FALSE(r.Carry());
}

}  // namespace
}  // namespace host
