#include <vector>

#include "platform/dos/dos_testing.h"

namespace {

class DosText : public dostest::TDosSandbox {};

// Every line ReadTextLine gives for a file, and a check that it keeps saying false.
std::vector<std::string> ReadLines(uint16_t handle, int32_t size) {
  std::vector<std::string> lines;
  std::vector<uint8_t> buffer(size_t(size) + 8, 0xCC);
  std::vector<char> line(size_t(size) + 1);
  int32_t remaining = 0;
  while (ReadTextLine(handle, line.data(), size, buffer.data(), remaining)) {
    lines.emplace_back(line.data());
    if (lines.size() > 100) break;
  }
  EXPECT_FALSE(ReadTextLine(handle, line.data(), size, buffer.data(), remaining)) << "false stays false";
  for (size_t i = size_t(size); i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xCC) << "written past the buffer";
  return lines;
}

TEST_P(DosText, LinesOfAFile) {
  using TLines = std::vector<std::string>;
  struct {
    std::string Data;
    int32_t Size;
    TLines Lines;
  } kCases[] = {
      {"a\r\nb", 16, {"a", "b"}},
      {"", 16, {}},
      {"a\nb\r\n", 16, {"a\nb"}},  // a lone LF belongs to the line
      {"a\rb\r", 16, {"a", "b"}},  // CR alone ends lines
      {std::string("a\0b\0\nc", 6), 16, {"a", "b", "c"}},
      {"ab\x1A"
       "cd\r\n",
       16,
       {"ab"}},  // 1Ah ends the data
      {"\x1A"
       "rest",
       16,
       {}},
      {"\r\n\r\n", 16, {"", ""}},
      {"ab\r\n", 4, {"ab"}},  // sizes that are exact multiples of Size
      {"ab\r\ncd\r\n", 4, {"ab", "cd"}},
      {"abcd", 4, {"abcd"}},
      {"ab\r\ncd", 3, {"ab", "cd"}},              // LF at the start of the next buffer
      {"abcdefg\r\nh", 4, {"abcd", "efg", "h"}},  // a long line is cut at Size
      {"abcdefgh\r\n", 4, {"abcd", "efgh"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.Data) + " size " + std::to_string(c.Size));
    WriteHostFile("lines.txt", c.Data);
    const uint16_t h = OpenExistingFile(Dos("lines.txt").c_str(), omRead);
    ASSERT_NE(h, kNoDosHandle);
    EXPECT_EQ(ReadLines(h, c.Size), c.Lines);
    CloseFileHandle(h);
  }
}

TEST_P(DosText, WrittenLinesEndInCrLf) {
  const uint16_t h = CreateOrTruncateFile(Dos("out.txt").c_str(), faArchive, LongNameFlags);
  ASSERT_NE(h, kNoDosHandle);
  EXPECT_TRUE(WriteTextLine(h, "first"));
  EXPECT_TRUE(WriteTextLine(h, ""));
  EXPECT_TRUE(WriteTextLine(h, "last"));
  // Writes count from the start: five went before; the sixth has room for two bytes.
  host::SetDosFaults({{host::TDosFaultKind::DiskFull, 6, false, 2}});
  EXPECT_FALSE(WriteTextLine(h, "cut")) << "a line that did not go out whole";
  CloseFileHandle(h);
  EXPECT_EQ(ReadHostFile("out.txt"), "first\r\n\r\nlast\r\ncu");
}

// Length-prefixed lines follow the same rules and end after 255 characters at most.
TEST_P(DosText, ShortLinesCarryTheirLength) {
  using TLines = std::vector<std::string>;
  const std::string longLine(300, 'x');
  struct {
    std::string Data;
    int32_t Size;
    TLines Lines;
  } kCases[] = {
      {"a\r\nb", 512, {"a", "b"}},
      {"", 512, {}},
      {"a\nb\r\n\r\n", 512, {"a\nb", ""}},
      {longLine + "\r\nz", 512, {longLine.substr(0, 255), longLine.substr(255), "z"}},
      {"abcdef\r\n", 4, {"abcd", "ef"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Data.substr(0, 20) + " size " + std::to_string(c.Size));
    WriteHostFile("short.txt", c.Data);
    const uint16_t h = OpenExistingFile(Dos("short.txt").c_str(), omRead);
    ASSERT_NE(h, kNoDosHandle);
    std::vector<uint8_t> buffer(size_t(c.Size));
    uint8_t line[257];
    line[256] = 0xCC;
    int32_t remaining = 0;
    TLines lines;
    while (ReadTextLineShort(h, line, c.Size, buffer.data(), remaining) && lines.size() < 10)
      lines.emplace_back(reinterpret_cast<const char*>(line + 1), line[0]);
    EXPECT_EQ(lines, c.Lines);
    EXPECT_EQ(line[256], 0xCC) << "written past the 256-byte line";
    CloseFileHandle(h);
  }

  const uint16_t h = CreateOrTruncateFile(Dos("out.txt").c_str(), faArchive, LongNameFlags);
  ASSERT_NE(h, kNoDosHandle);
  const uint8_t first[] = {3, 'o', 'n', 'e', 'X'};  // the length, not a NUL, ends the text
  const uint8_t empty[] = {0};
  EXPECT_TRUE(WriteTextLineShort(h, first));
  EXPECT_TRUE(WriteTextLineShort(h, empty));
  CloseFileHandle(h);
  EXPECT_EQ(ReadHostFile("out.txt"), "one\r\n\r\n");
}

INSTANTIATE_TEST_SUITE_P(Profiles, DosText, ::testing::Bool(), dostest::ProfileName);

}  // namespace
