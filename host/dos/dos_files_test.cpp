// File handles through int 21h against real host files.
#include <gtest/gtest.h>

#include <random>

#include "host/dos/dos_testing.h"
#include "host/options.h"

namespace host {
namespace {

using DosFilesTest = TDosTest;

TEST_F(DosFilesTest, ExtendedOpenActions) {
  struct TCase {
    uint16_t Action;
    bool Exists;
    uint16_t Error;     // 0: opened
    uint16_t Taken;     // CX on success: 1 opened, 2 created, 3 replaced
    std::string After;  // the host file afterwards; "-" when there is none
  };
  const TCase cases[] = {
      {0x01, true, 0, 1, "old"}, {0x01, false, 2, 0, "-"}, {0x10, false, 0, 2, ""}, {0x10, true, 0x50, 0, "old"},
      {0x11, true, 0, 1, "old"}, {0x11, false, 0, 2, ""},  {0x12, true, 0, 3, ""},  {0x12, false, 0, 2, ""},
  };
  for (const bool longCall : {true, false}) {
    for (const TCase& c : cases) {
      const std::string what = (longCall ? "716Ch action " : "6C00h action ") + std::to_string(c.Action);
      unlink(HostPath("f.txt").c_str());
      if (c.Exists) WriteHostFile("f.txt", "old");
      const uint16_t h = Open("D:\\f.txt", 0x2002, c.Action, longCall);
      EXPECT_EQ(Error, c.Error) << what;
      if (c.Error == 0) {
        EXPECT_GE(h, 5) << what;
        EXPECT_EQ(Taken, c.Taken) << what;
        Close(h);
      }
      EXPECT_EQ(HostExists("f.txt") ? ReadHostFile("f.txt") : "-", c.After) << what;
      // Whatever the action, a missing folder is 3.
      Open("D:\\No Such Folder\\F.TXT", 0x2002, c.Action, longCall);
      EXPECT_EQ(Error, 3) << what;
    }
  }
}

// Opens for reading take the names as they stand where those lead to the file, and the
// name-by-name way otherwise: both give the same answers, by 3Dh and 6Ch alike.
TEST_F(DosFilesTest, ReadOpensAnswerAlikeForEveryKindOfName) {
  ASSERT_EQ(mkdir(HostPath("Sub").c_str(), 0777), 0);
  WriteHostFile("Sub/Inner File.txt", "inner");
  WriteHostFile("plain", "plain");
  ASSERT_EQ(mkfifo(HostPath("pipe").c_str(), 0666), 0);
  const struct {
    std::string Path, Contents;
  } cases[] = {
      {"D:\\Sub\\Inner File.txt", "inner"},               // exact names
      {"D:\\SUB\\INNER FILE.TXT", "inner"},               // another case
      {"D:\\Sub\\INNERF~1.TXT", "inner"},                 // the 8.3 name
      {"D:\\plain\\..\\Sub\\Inner File.txt", "error 3"},  // ".." after a file
      {"D:\\Gone\\..\\plain", "error 3"},                 // ".." after a missing folder
      {"D:\\Sub\\..\\plain", "plain"},
      {"D:\\plain\\x", "error 3"},  // a file on the way
      {"D:\\Sub", "error 5"},       // a folder
      {"D:\\pipe", "error 5"},      // nothing DOS can open
      {"D:\\Sub\\missing", "error 2"},
  };
  for (const bool longCall : {true, false}) {
    for (const auto& c : cases) EXPECT_EQ(Contents(c.Path, longCall), c.Contents) << c.Path << " " << longCall;
  }
  PutText(0, "D:\\plain");
  TRmRegs r = Regs(0x3D00);
  r.EDX = Tb.RmOffset;
  r = Call(r);
  ASSERT_FALSE(r.Carry());
  EXPECT_EQ(Transfer(0x3F, r.AX(), 100), 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(TbBytes(0)), 5), "plain");
  EXPECT_TRUE(Close(r.AX()));
  EXPECT_EQ(ReadHostFile("plain"), "plain");
}

// A file made with the read-only attribute is read-only on the host at once.
TEST_F(DosFilesTest, AFileMadeReadOnlyIsReadOnly) {
  const uint16_t h = Open("D:\\made.txt", 0x2002, 0x10, true, 1);
  ASSERT_EQ(Error, 0);
  EXPECT_EQ(Transfer(0x40, h, 0), 0);
  EXPECT_TRUE(Close(h));
  struct stat info;
  ASSERT_EQ(stat(HostPath("made.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0222, 0u);
  Open("D:\\made.txt", 0x2002, 0x01);
  EXPECT_EQ(Error, 5);
}

TEST_F(DosFilesTest, AccessModesAreKept) {
  WriteHostFile("f.txt", "0123456789");
  const uint16_t reader = Open("D:\\f.txt", 0x2000, 0x01);
  ASSERT_NE(reader, 0);
  EXPECT_EQ(Transfer(0x40, reader, 1), -1);
  EXPECT_EQ(Error, 5);
  EXPECT_EQ(Transfer(0x3F, reader, 4), 4);
  Close(reader);
  const uint16_t writer = Open("D:\\f.txt", 0x2001, 0x01);
  ASSERT_NE(writer, 0);
  EXPECT_EQ(Transfer(0x3F, writer, 1), -1);
  EXPECT_EQ(Error, 5);
  Close(writer);
  Open("D:\\f.txt", 0x2003, 0x01);
  EXPECT_EQ(Error, 12);
  TRmRegs r = Regs(0x3D03);
  PutText(0, "D:\\f.txt");
  r.EDX = Tb.RmOffset;
  EXPECT_EQ(Call(r).AX(), 12);
  Open("D:\\", 0x2000, 0x01);
  EXPECT_EQ(Error, 5) << "a folder is no file";
}

TEST_F(DosFilesTest, StandardHandlesAreNoFiles) {
  for (uint16_t h = 0; h < 5; ++h) {
    EXPECT_FALSE(Close(h)) << h;
    EXPECT_EQ(ExtendedError(), 6);
    EXPECT_EQ(Transfer(0x40, h, 1), -1) << h;
    EXPECT_EQ(Error, 6);
  }
}

TEST_F(DosFilesTest, HandleTableLimitAndItsRaise) {
  Machine.Dos.Handles = 8;
  Build();
  WriteHostFile("f", "x");
  std::vector<uint16_t> handles;
  for (int i = 0; i < 3; ++i) handles.push_back(Open("D:\\f", 0x2000, 0x01));
  EXPECT_EQ(handles, (std::vector<uint16_t>{5, 6, 7}));
  EXPECT_EQ(Open("D:\\f", 0x2000, 0x01), 0);
  EXPECT_EQ(Error, 4);
  EXPECT_EQ(Open("D:\\missing", 0x2000, 0x01), 0);
  EXPECT_EQ(Error, 4) << "the handle comes before the name";
  TRmRegs raise = Regs(0x6700);
  raise.EBX = 10;
  EXPECT_FALSE(Call(raise).Carry());
  EXPECT_EQ(Open("D:\\f", 0x2000, 0x01), 8);
  EXPECT_EQ(Open("D:\\f", 0x2000, 0x01), 9);
  EXPECT_EQ(Open("D:\\f", 0x2000, 0x01), 0);
  EXPECT_EQ(Error, 4);
  Close(6);
  EXPECT_EQ(Open("D:\\f", 0x2000, 0x01), 6) << "the lowest free handle";
  // The system's file table is a limit of its own.
  SetDosSystemFiles(5);
  raise.EBX = 30;
  EXPECT_FALSE(Call(raise).Carry());
  EXPECT_EQ(Open("D:\\f", 0x2000, 0x01), 0);
  EXPECT_EQ(Error, 4);
}

TEST_F(DosFilesTest, CopyInTransferBufferPiecesIsByteIdentical) {
  std::string data(200000 + 123, '\0');
  std::mt19937 random(42);
  for (char& c : data) c = char(random());
  WriteHostFile("source.bin", data);
  for (const uint16_t piece : {uint16_t(Tb.Size), uint16_t(1000), uint16_t(4097)}) {
    const uint16_t in = Open("D:\\SOURCE.BIN", 0x2000, 0x01);
    const uint16_t out = Open("D:\\Copy Of Source.bin", 0x2002, 0x12);
    ASSERT_TRUE(in && out);
    for (;;) {
      const int got = Transfer(0x3F, in, piece);
      ASSERT_GE(got, 0);
      if (got == 0) break;
      ASSERT_EQ(Transfer(0x40, out, uint16_t(got)), got);
    }
    Close(in);
    Close(out);
    const std::string command = "cmp -s '" + HostPath("source.bin") + "' '" + HostPath("Copy Of Source.bin") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << "piece " << piece;
  }
}

TEST_F(DosFilesTest, TransfersStayInsideTheirBufferAndConventionalMemory) {
  WriteHostFile("f", std::string(100, 'x'));
  const uint16_t h = Open("D:\\f", 0x2002, 0x01);
  std::memset(ConventionalMemory() + TbAddress(0), 0xAA, 64);
  EXPECT_EQ(Transfer(0x3F, h, 10), 10);
  EXPECT_EQ(TbBytes(0)[9], 'x');
  EXPECT_EQ(TbBytes(0)[10], 0xAA) << "no byte past CX";
  // FFFFh:FFF0h is 32 bytes below the end: a larger count moves those 32 only.
  TRmRegs r = Regs(0x3F00);
  r.EBX = h;
  r.ECX = 80;
  r.DS = 0xFFFF;
  r.EDX = 0xFFF0;
  r = Call(r);
  EXPECT_FALSE(r.Carry());
  EXPECT_EQ(r.AX(), 32);
  r.EAX = 0x4000;
  r.ECX = 80;
  EXPECT_EQ(Call(r).AX(), 32);
  Close(h);
  EXPECT_EQ(ReadHostFile("f").size(), 100u);
}

TEST_F(DosFilesTest, WriteOfNothingSetsTheEndAtThePosition) {
  WriteHostFile("f", "0123456789");
  const uint16_t h = Open("D:\\f", 0x2002, 0x01);
  TRmRegs seek = Regs(0x4200);
  seek.EBX = h;
  seek.EDX = 4;
  Call(seek);
  EXPECT_EQ(Transfer(0x40, h, 0), 0);
  EXPECT_EQ(ReadHostFile("f"), "0123");
  seek.EDX = 6;
  Call(seek);
  EXPECT_EQ(Transfer(0x40, h, 0), 0);
  EXPECT_EQ(ReadHostFile("f"), std::string("0123\0\0", 6));
  Close(h);
}

TEST_F(DosFilesTest, FullDeviceGivesAShortCountWithoutCarry) {
  Machine.Storage.Writable = true;  // devices are written on a writable machine only
  Build();
  const uint16_t full = Open("C:\\dev\\full", 0x2001, 0x01);
  ASSERT_NE(full, 0);
  EXPECT_EQ(Transfer(0x40, full, 512), 0);
  EXPECT_EQ(Error, 0);
  Close(full);
}

TEST_F(DosFilesTest, FullDiskGivesAShortCountWithoutCarry) {
  AddDosFault({TDosFaultKind::DiskFull, 2, true, 100});
  const uint16_t h = Open("D:\\f", 0x2002, 0x12);
  EXPECT_EQ(Transfer(0x40, h, 1000), 1000);
  EXPECT_EQ(Transfer(0x40, h, 1000), 100);
  EXPECT_EQ(Error, 0);
  EXPECT_EQ(Transfer(0x40, h, 1000), 0);
  EXPECT_EQ(Error, 0);
  Close(h);
  EXPECT_EQ(ReadHostFile("f").size(), 1100u);
}

TEST_F(DosFilesTest, TransferErrorsAnswerTheirExtendedError) {
  WriteHostFile("f", "data");
  SetDosFaults({{TDosFaultKind::WriteError, 2, false, 0}, {TDosFaultKind::ReadError, 1, false, 0}});
  const uint16_t h = Open("D:\\f", 0x2002, 0x01);
  EXPECT_EQ(Transfer(0x3F, h, 4), -1);
  EXPECT_EQ(ExtendedError(), 30);
  EXPECT_EQ(Transfer(0x3F, h, 4), 4);
  EXPECT_EQ(Transfer(0x40, h, 4), 4);
  EXPECT_EQ(Transfer(0x40, h, 4), -1);
  EXPECT_EQ(Error, 29);
  EXPECT_EQ(ExtendedError(), 29);
  EXPECT_EQ(Transfer(0x40, h, 4), 4);
  EXPECT_EQ(ExtendedError(), 29) << "a success leaves the last failure";
  const TRmRegs r = Call(Regs(0x5900));
  EXPECT_EQ(r.BH(), 11);  // media
  EXPECT_EQ(r.CH(), 2);   // block device
  Close(h);
  Open("D:\\missing", 0x2000, 0x01);
  EXPECT_EQ(ExtendedError(), 2);
}

TEST_F(DosFilesTest, MachineFileFaults) {
  TDosFault f;
  std::string error;
  ASSERT_TRUE(ParseDosFault("enospc@write3+:100", f, error)) << error;
  EXPECT_TRUE(f.Kind == TDosFaultKind::DiskFull && f.Nth == 3 && f.EveryLater && f.Room == 100);
  ASSERT_TRUE(ParseDosFault("eio@write", f, error)) << error;
  EXPECT_TRUE(f.Kind == TDosFaultKind::WriteError && f.Nth == 1 && f.EveryLater);
  ASSERT_TRUE(ParseDosFault("EIO@read2", f, error)) << error;
  EXPECT_TRUE(f.Kind == TDosFaultKind::ReadError && f.Nth == 2 && !f.EveryLater);
  for (const char* bad : {"enospc@read1", "eio@write1:5", "eio@seek", "eio@write0", "full@write1", "eio"})
    EXPECT_FALSE(ParseDosFault(bad, f, error)) << bad;
  // Through the machine description into the built machine.
  ASSERT_TRUE(ParseMachineText("dosfail=eio@write2\n", "m", "", Machine, error)) << error;
  Build();
  const uint16_t h = Open("D:\\f", 0x2002, 0x12);
  EXPECT_EQ(Transfer(0x40, h, 4), 4);
  EXPECT_EQ(Transfer(0x40, h, 4), -1);
  EXPECT_EQ(Error, 29);
  Close(h);
}

struct TSeek {
  uint8_t Origin;
  uint32_t Offset;
  int64_t Position;  // -1: error 25, position kept
};

// Reads and writes move the position they start from (the host keeps it rather than asking
// the file each time); a duplicate shares one position with its original.
TEST_F(DosFilesTest, TransfersAndDuplicatesMoveOnePosition) {
  WriteHostFile("f", "0123456789abcdefghij");
  const uint16_t h = Open("D:\\f", 0x2002, 0x01);
  ASSERT_NE(h, 0);
  auto Text = [&](int n) { return std::string(reinterpret_cast<const char*>(TbBytes(0)), size_t(n)); };
  auto Where = [&](uint16_t handle) {
    TRmRegs r = Regs(0x4201);
    r.EBX = handle;
    r = Call(r);
    return uint32_t(r.DX()) << 16 | r.AX();
  };
  EXPECT_EQ(Text(Transfer(0x3F, h, 4)), "0123");
  EXPECT_EQ(Where(h), 4u);
  std::memcpy(ConventionalMemory() + TbAddress(0), "XY", 2);
  EXPECT_EQ(Transfer(0x40, h, 2), 2);
  EXPECT_EQ(Where(h), 6u);
  TRmRegs dup = Regs(0x4500);
  dup.EBX = h;
  const uint16_t d = Call(dup).AX();
  ASSERT_NE(d, h);
  EXPECT_EQ(Text(Transfer(0x3F, d, 3)), "678");  // the duplicate goes on where the original stands
  EXPECT_EQ(Text(Transfer(0x3F, h, 2)), "9a");   // and the original where the duplicate left it
  EXPECT_EQ(Where(d), 11u);
  EXPECT_EQ(Where(h), 11u);
  EXPECT_EQ(Text(Transfer(0x3F, h, 20)), "bcdefghij");
  EXPECT_EQ(Transfer(0x3F, h, 5), 0);
  Close(d);
  Close(h);
  EXPECT_EQ(ReadHostFile("f"), "0123XY6789abcdefghij");
}

// The same on a file long enough to be read ahead: what follows a run of reads (a write, a
// duplicate, a seek from the position) finds the position where the reads left it.
TEST_F(DosFilesTest, AfterReadsAheadThePositionIsWhereTheReadsLeftIt) {
  std::string data(3 << 20, '\0');
  std::mt19937 random(7);
  for (char& c : data) c = char(random());
  WriteHostFile("long.bin", data);
  const uint16_t h = Open("D:\\long.bin", 0x2002, 0x01);
  ASSERT_NE(h, 0);
  auto Where = [&](uint16_t handle) {
    TRmRegs r = Regs(0x4201);
    r.EBX = handle;
    r = Call(r);
    return uint32_t(r.DX()) << 16 | r.AX();
  };
  auto Bytes = [&](int n) { return std::string(reinterpret_cast<const char*>(TbBytes(0)), size_t(n)); };
  uint32_t at = 0;
  while (at < (5u << 19)) {
    const int got = Transfer(0x3F, h, uint16_t(Tb.Size));
    ASSERT_EQ(got, int(Tb.Size));
    ASSERT_EQ(Bytes(got), data.substr(at, size_t(got))) << at;
    at += uint32_t(got);
  }
  // No seek between: it would put the position right by itself.
  std::memcpy(ConventionalMemory() + TbAddress(0), "XY", 2);
  ASSERT_EQ(Transfer(0x40, h, 2), 2);
  data.replace(at, 2, "XY");
  at += 2;
  EXPECT_EQ(Where(h), at);
  // Read on past the write: the bytes read ahead before it are not what comes back.
  ASSERT_EQ(Transfer(0x3F, h, 100), 100);
  EXPECT_EQ(Bytes(100), data.substr(at, 100));
  at += 100;
  TRmRegs dup = Regs(0x4500);
  dup.EBX = h;
  const uint16_t d = Call(dup).AX();
  ASSERT_NE(d, h);
  ASSERT_EQ(Transfer(0x3F, d, 10), 10);
  EXPECT_EQ(Bytes(10), data.substr(at, 10)) << "the duplicate goes on where the original stands";
  Close(d);
  Close(h);
  EXPECT_EQ(ReadHostFile("long.bin"), data);
}

TEST_F(DosFilesTest, SeeksStayInsideThe32BitRange) {
  // A sparse file past 4 GiB: DOS sees it FFFFFFFEh bytes long.
  const int fd = open(HostPath("big.img").c_str(), O_CREAT | O_WRONLY, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t(5) << 30), 0);
  close(fd);
  const uint16_t h = Open("D:\\big.img", 0x2000, 0x01);
  ASSERT_NE(h, 0);
  const TSeek cases[] = {
      {0, 100, 100},
      {1, 50, 150},
      {1, uint32_t(-150), 0},
      {1, uint32_t(-1), -1},
      {2, 0, 0xFFFFFFFE},
      {1, 1, -1},
      {0, 0xFFFFFFFF, -1},
      {2, uint32_t(-0xFE), 0xFFFFFF00},
      {0, 0x7FFFFFFF, 0x7FFFFFFF},
  };
  int64_t position = 0;
  for (const TSeek& c : cases) {
    TRmRegs r = Regs(uint16_t(0x4200 | c.Origin));
    r.EBX = h;
    r.ECX = c.Offset >> 16;
    r.EDX = c.Offset & 0xFFFF;
    r = Call(r);
    const std::string what = std::to_string(c.Origin) + "/" + std::to_string(c.Offset);
    if (c.Position < 0) {
      EXPECT_TRUE(r.Carry()) << what;
      EXPECT_EQ(r.AX(), 25) << what;
    } else {
      EXPECT_FALSE(r.Carry()) << what;
      EXPECT_EQ(uint32_t(r.DX()) << 16 | r.AX(), uint32_t(c.Position)) << what;
      position = c.Position;
    }
    TRmRegs here = Regs(0x4201);
    here.EBX = h;
    here = Call(here);
    EXPECT_EQ(uint32_t(here.DX()) << 16 | here.AX(), uint32_t(position)) << what;
  }
  TRmRegs bad = Regs(0x4203);
  bad.EBX = h;
  EXPECT_EQ(Call(bad).AX(), 1);
  Close(h);
}

TEST_F(DosFilesTest, SetTimesOutlastLaterWrites) {
  const uint16_t h = Open("D:\\stamped.txt", 0x2002, 0x12);
  TRmRegs r = Regs(0x5701);
  r.EBX = h;
  r.ECX = 10 << 11 | 20 << 5 | 15;          // 10:20:30
  r.EDX = (2021 - 1980) << 9 | 3 << 5 | 4;  // 2021-03-04
  EXPECT_FALSE(Call(r).Carry());
  r.EAX = 0x5705;
  r.ECX = 0;
  r.EDX = (2022 - 1980) << 9 | 5 << 5 | 6;
  EXPECT_FALSE(Call(r).Carry());
  r.EAX = 0x5707;
  EXPECT_FALSE(Call(r).Carry());
  EXPECT_EQ(Transfer(0x40, h, 10), 10);
  Close(h);
  struct tm want = {};
  want.tm_year = 121, want.tm_mon = 2, want.tm_mday = 4, want.tm_hour = 10, want.tm_min = 20, want.tm_sec = 30;
  want.tm_isdst = -1;
  struct tm access = {};
  access.tm_year = 122, access.tm_mon = 4, access.tm_mday = 6, access.tm_isdst = -1;
  struct stat info;
  ASSERT_EQ(stat(HostPath("stamped.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, mktime(&want));
  EXPECT_EQ(info.st_atime, mktime(&access));
  r = Regs(0x5701);
  r.EBX = 3;
  EXPECT_EQ(Call(r).AX(), 6);
}

TEST_F(DosFilesTest, ReadOnlyFilesStayAsOnDos) {
  WriteHostFile("ro.txt", "keep");
  PutText(0, "D:\\ro.txt");
  TRmRegs set = Regs(0x4301);
  set.EDX = Tb.RmOffset;
  set.ECX = 0x21;
  EXPECT_FALSE(Call(set).Carry());
  EXPECT_EQ(PathCall(0x4300, "D:\\ro.txt").CX(), 0x21);
  Open("D:\\ro.txt", 0x2002, 0x01);
  EXPECT_EQ(Error, 5);
  Open("D:\\ro.txt", 0x2000, 0x12);
  EXPECT_EQ(Error, 5) << "no replacing either";
  EXPECT_EQ(PathCall(0x4100, "D:\\ro.txt").AX(), 5);
  EXPECT_EQ(Contents("D:\\ro.txt"), "keep");
  PutText(0, "D:\\ro.txt");
  set.ECX = 0x20;
  EXPECT_FALSE(Call(set).Carry());
  EXPECT_FALSE(PathCall(0x4100, "D:\\ro.txt").Carry());
  EXPECT_FALSE(HostExists("ro.txt"));
}

// A loop device over an image of the test folder, detached at the end; empty without root
// and losetup.
class TLoopDevice {
 public:
  explicit TLoopDevice(const std::string& image) {
    if (geteuid() != 0) return;
    FILE* pipe = popen(("losetup --find --show " + image + " 2>/dev/null").c_str(), "r");
    if (!pipe) return;
    char line[256] = {};
    if (fgets(line, sizeof line, pipe)) Path = line;
    if (pclose(pipe) != 0) Path.clear();
    while (!Path.empty() && Path.back() == '\n') Path.pop_back();
  }
  ~TLoopDevice() {
    if (!Path.empty()) std::system(("losetup -d " + Path).c_str());
  }
  std::string Path;
};

// A device reached by its name is a disk as --disk= reaches one: read-only unless the machine
// is writable, and a block device then only when nobody holds it (a mount holds it exclusively).
TEST_F(DosFilesTest, DevicesAreWrittenOnlyOnAWritableMachine) {
  WriteHostFile("disk.img", std::string(65536, 'x'));
  const TLoopDevice loop(HostPath("disk.img"));
  std::vector<std::string> devices = {"C:\\dev\\null"};
  if (!loop.Path.empty()) devices.push_back("C:" + loop.Path);
  struct {
    bool Writable;
    uint16_t Mode, Action, Error;
  } cases[] = {
      {false, 0x2000, 0x01, 0}, {false, 0x2001, 0x01, 5}, {false, 0x2002, 0x01, 5},
      {false, 0x2000, 0x12, 5}, {true, 0x2000, 0x01, 0},  {true, 0x2002, 0x01, 0},
  };
  for (const auto& c : cases) {
    Machine.Storage.Writable = c.Writable;
    Build();
    for (const std::string& device : devices) {
      const std::string what = device + (c.Writable ? " writable" : "") + " mode " + std::to_string(c.Mode);
      const uint16_t h = Open(device, c.Mode, c.Action);
      EXPECT_EQ(Error, c.Error) << what;
      if (h != 0) Close(h);
    }
  }
  EXPECT_EQ(ReadHostFile("disk.img"), std::string(65536, 'x'));
  if (loop.Path.empty()) GTEST_SKIP() << "no loop device (needs root and losetup): /dev/null only";
}

TEST_F(DosFilesTest, ABlockDeviceInUseIsNotOpenedForWriting) {
  WriteHostFile("disk.img", std::string(65536, 'x'));
  const TLoopDevice loop(HostPath("disk.img"));
  if (loop.Path.empty()) GTEST_SKIP() << "no loop device (needs root and losetup)";
  Machine.Storage.Writable = true;
  Build();
  const int holder = open(loop.Path.c_str(), O_RDONLY | O_EXCL);
  ASSERT_GE(holder, 0);
  Open("C:" + loop.Path, 0x2002, 0x01);
  EXPECT_EQ(Error, 32);
  // Reading needs no exclusive hold.
  const uint16_t reader = Open("C:" + loop.Path, 0x2000, 0x01);
  EXPECT_NE(reader, 0);
  EXPECT_EQ(Transfer(0x3F, reader, 4), 4);
  EXPECT_EQ(GetText(0).substr(0, 4), "xxxx");
  Close(reader);
  close(holder);
}

// The bytes of sector Lba of a pattern image, as a string.
std::string PatternSector(const std::string& image, uint64_t lba, size_t offset = 0, size_t count = 512) {
  return image.substr(size_t(lba) * 512 + offset, count);
}

// A configured disk's image opened as a DOS file is served through the disk's store: its
// faults and its read-only setting are the program's too, whichever way it reaches the disk.
class DosDiskFilesTest : public TDosTest {
 protected:
  void SetUp() override {
    TDosTest::SetUp();
    std::mt19937 random(7);
    for (int i = 0; i < 16 * 512 + 100; ++i) Image += char(random());  // a partial last sector
    WriteHostFile("disk.img", Image);
    symlink("disk.img", HostPath("link.img").c_str());
    Machine.Storage.Disks = {HostPath("disk.img")};
  }
  void BuildWith(const TDiskOptions& options) {
    Machine.Storage.DiskOptions = {options};
    Build();
  }
  // Reads Count bytes at Offset of an open handle: the bytes, or "error N".
  std::string ReadAt(uint16_t h, uint32_t offset, uint16_t count) {
    TRmRegs r = Regs(0x4200);
    r.EBX = h;
    r.ECX = offset >> 16;
    r.EDX = offset & 0xFFFF;
    if (Call(r).Carry()) return "seek error";
    const int n = Transfer(0x3F, h, count);
    return n < 0 ? "error " + std::to_string(Error) : std::string(reinterpret_cast<const char*>(TbBytes(0)), size_t(n));
  }
  int WriteAt(uint16_t h, uint32_t offset, const std::string& data) {
    TRmRegs r = Regs(0x4200);
    r.EBX = h;
    r.ECX = offset >> 16;
    r.EDX = offset & 0xFFFF;
    Call(r);
    std::memcpy(ConventionalMemory() + TbAddress(0), data.data(), data.size());
    return Transfer(0x40, h, uint16_t(data.size()));
  }
  std::string Image;
};

TEST_F(DosDiskFilesTest, TheDisksFaultsReachItsDosFile) {
  TDiskOptions options;
  options.Faults.Rules.push_back({TFaultOp::Read, 5, 7, TSectorOutcome::Unreadable});
  options.Faults.Rules.push_back({TFaultOp::Write, 12, 12, TSectorOutcome::Unreadable});
  BuildWith(options);
  for (const char* name : {"D:\\disk.img", "D:\\link.img"}) {
    const uint16_t h = Open(name, 0x2002, 0x01);
    ASSERT_NE(h, 0) << name;
    struct {
      uint32_t Offset;
      uint16_t Count;
      std::string Expected;
    } reads[] = {
        {4 * 512, 512, PatternSector(Image, 4)},
        {4 * 512, 1024, "error 30"},  // one failed sector fails the call
        {6 * 512 + 7, 10, "error 30"},
        {9 * 512, 512, PatternSector(Image, 9)},
        {9 * 512 + 100, 1000, Image.substr(9 * 512 + 100, 1000)},  // across sectors, not on their bounds
        {16 * 512, 512, Image.substr(16 * 512)},                   // the partial last sector ends with the file
        {16 * 512 + 100, 512, ""},
    };
    for (const auto& r : reads) EXPECT_EQ(ReadAt(h, r.Offset, r.Count), r.Expected) << name << " at " << r.Offset;
    // A failed read leaves the position where it was.
    ReadAt(h, 5 * 512, 512);
    EXPECT_EQ(Transfer(0x3F, h, 16), -1);
    EXPECT_EQ(Error, 30);
    EXPECT_EQ(WriteAt(h, 12 * 512, std::string(512, 'w')), -1) << name;
    EXPECT_EQ(Error, 29);
    Close(h);
  }
  EXPECT_EQ(ReadHostFile("disk.img"), Image);
  // Another file is no disk.
  WriteHostFile("copy.img", Image);
  const uint16_t h = Open("D:\\copy.img", 0x2000, 0x01);
  EXPECT_EQ(ReadAt(h, 5 * 512, 512), PatternSector(Image, 5));
  Close(h);
}

TEST_F(DosDiskFilesTest, WritesGoThroughTheStoreAndNeverGrowTheDisk) {
  BuildWith({});
  const uint16_t h = Open("D:\\disk.img", 0x2002, 0x01);
  ASSERT_NE(h, 0);
  EXPECT_EQ(WriteAt(h, 3 * 512 + 510, "abcd"), 4);   // the end of one sector and the start of the next
  EXPECT_EQ(WriteAt(h, 8 * 512 + 5, "e"), 1);        // inside one sector
  EXPECT_EQ(WriteAt(h, 16 * 512 + 98, "fghij"), 2);  // the file's end stops the count
  EXPECT_EQ(ReadAt(h, 3 * 512 + 508, 8), Image.substr(3 * 512 + 508, 2) + "abcd" + Image.substr(4 * 512 + 2, 2));
  Close(h);
  std::string expected = Image;
  expected.replace(3 * 512 + 510, 4, "abcd");
  expected.replace(8 * 512 + 5, 1, "e");
  expected.replace(16 * 512 + 98, 2, "fg");
  EXPECT_EQ(ReadHostFile("disk.img"), expected);
  // A disk keeps its size: no truncation, by the open or by a write of nothing.
  Open("D:\\disk.img", 0x2002, 0x12);
  EXPECT_EQ(Error, 5);
  const uint16_t again = Open("D:\\disk.img", 0x2002, 0x01);
  EXPECT_EQ(WriteAt(again, 100, ""), -1);
  EXPECT_EQ(Error, 5);
  Close(again);
  EXPECT_EQ(ReadHostFile("disk.img"), expected);
}

TEST_F(DosDiskFilesTest, AReadOnlyDiskAndAMediaChange) {
  TDiskOptions options;
  options.ReadOnly = true;
  options.Faults.MediaChanges = {2};
  BuildWith(options);
  Open("D:\\disk.img", 0x2002, 0x01);
  EXPECT_EQ(Error, 5);
  Open("D:\\disk.img", 0x2001, 0x01);
  EXPECT_EQ(Error, 5);
  const uint16_t h = Open("D:\\disk.img", 0x2000, 0x01);
  ASSERT_NE(h, 0);
  EXPECT_EQ(ReadAt(h, 0, 512), PatternSector(Image, 0));
  EXPECT_EQ(ReadAt(h, 0, 512), "error 34");  // the second command meets the change
  EXPECT_EQ(ReadAt(h, 0, 512), PatternSector(Image, 0));
  Close(h);
}

}  // namespace
}  // namespace host
