#include "host/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "host/stores/stores_testing.h"

namespace host {
namespace {

using HostTextFile = TStoreFolder;

TEST_F(HostTextFile, AFileAndAFifoAreReadToTheirEnd) {
  const std::vector<uint8_t> bytes = PatternBytes(200000);  // more than one read's worth
  const std::string expected(bytes.begin(), bytes.end());
  std::string text, error;
  ASSERT_TRUE(ReadHostTextFile(MakeImage("file.txt", bytes), "script", text, error)) << error;
  EXPECT_EQ(text, expected);

  // The writer comes late and writes in two pieces: the read waits for it, then for its end.
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    usleep(100000);
    FILE* out = std::fopen(fifo.c_str(), "wb");
    if (!out) _exit(1);
    std::fwrite(bytes.data(), 1, 1000, out);
    std::fflush(out);
    usleep(50000);
    std::fwrite(bytes.data() + 1000, 1, bytes.size() - 1000, out);
    _exit(std::fclose(out) == 0 ? 0 : 1);
  }
  ASSERT_TRUE(ReadHostTextFile(fifo, "script", text, error)) << error;
  EXPECT_EQ(text, expected);
  int status = 0;
  waitpid(writer, &status, 0);
}

TEST_F(HostTextFile, TheBoundHoldsForAFileAndForAStream) {
  std::string text, error;
  const std::string file = MakeImage("file.txt", PatternBytes(101));
  EXPECT_FALSE(ReadHostTextFile(file, "script", text, error, 100));
  EXPECT_EQ(error, "script \"" + file + "\" is larger than 0 KiB, not a script");
  EXPECT_TRUE(ReadHostTextFile(file, "script", text, error, 101));
  // A pipe has no size to look at first: the bytes are counted.
  int pipes[2];
  ASSERT_EQ(pipe(pipes), 0);
  ASSERT_EQ(write(pipes[1], "0123456789", 10), 10);
  close(pipes[1]);
  EXPECT_FALSE(ReadHostTextFile("/dev/fd/" + std::to_string(pipes[0]), "script", text, error, 9));
  EXPECT_NE(error.find("is larger than"), std::string::npos) << error;
  EXPECT_EQ(text, "");
  close(pipes[0]);
}

TEST(HostVisibleText, ControlBytesAndBrokenUtf8AreShownAsHex) {
  const struct {
    std::string Text, Shown;
  } kCases[] = {
      {"plain C:\\dir", "plain C:\\dir"},
      {"\x1b]0;X\a\x1b[2J", "\\x1b]0;X\\x07\\x1b[2J"},
      {"tab\there\nnext\r\x7f", "tab\\x09here\\x0anext\\x0d\\x7f"},
      {"\xc3\xa9 \xd0\xaf \xf0\x9f\x98\x80", "\xc3\xa9 \xd0\xaf \xf0\x9f\x98\x80"},  // é, Я and an emoji stay
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},  // CSI as a C1 control
      {"\x9b"
       "31m \xff \xc3",
       "\\x9b31m \\xff \\xc3"},  // not UTF-8
  };
  for (const auto& c : kCases) EXPECT_EQ(VisibleText(c.Text), c.Shown) << c.Shown;
}

}  // namespace
}  // namespace host
