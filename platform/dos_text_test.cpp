#include <vector>

#include "platform/dos_testing.h"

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
      {"a\nb\r\n", 16, {"a\nb"}},                 // a lone LF belongs to the line
      {"a\rb\r", 16, {"a", "b"}},                 // CR alone ends lines
      {std::string("a\0b\0\nc", 6), 16, {"a", "b", "c"}},
      {"ab\x1A" "cd\r\n", 16, {"ab"}},            // 1Ah ends the data
      {"\x1A" "rest", 16, {}},
      {"\r\n\r\n", 16, {"", ""}},
      {"ab\r\n", 4, {"ab"}},                      // sizes that are exact multiples of Size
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

INSTANTIATE_TEST_SUITE_P(Profiles, DosText, ::testing::Bool(), dostest::ProfileName);

}  // namespace
