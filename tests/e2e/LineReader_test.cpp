// The automation's stdin reader on a real pipe: whole lines only, a last line without newline,
// and the end of input.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include "automation/LineReader.h"

namespace sf {
namespace {

TEST(LineReader, HandsOutWholeLinesThenTheEnd) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  LineReader reader(fds[0]);
  std::string line;

  // Nothing yet, or half a line: a polling reader gets nothing and does not wait.
  EXPECT_EQ(reader.Next(line, false), LineReader::Result::None);
  ASSERT_EQ(::write(fds[1], "fram", 4), 4);
  EXPECT_EQ(reader.Next(line, false), LineReader::Result::None);

  ASSERT_EQ(::write(fds[1], "es 3\r\nscene\nquit", 16), 16);
  ASSERT_EQ(reader.Next(line, false), LineReader::Result::Line);
  EXPECT_EQ(line, "frames 3");
  ASSERT_EQ(reader.Next(line, true), LineReader::Result::Line);
  EXPECT_EQ(line, "scene");
  EXPECT_EQ(reader.Next(line, false), LineReader::Result::None) << "'quit' has no newline yet";

  ::close(fds[1]);
  ASSERT_EQ(reader.Next(line, true), LineReader::Result::Line);
  EXPECT_EQ(line, "quit");
  EXPECT_EQ(reader.Next(line, true), LineReader::Result::End);
  EXPECT_EQ(reader.Next(line, false), LineReader::Result::End);
  ::close(fds[0]);
}

}  // namespace
}  // namespace sf
