// The automation's stdin reader on a real pipe: whole lines only, a last line without newline,
// and the end of input.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "automation/LineReader.h"

namespace sf {
namespace {

// One thread plays both ends of the pipe, so a blocking call is made only where a line is already
// waiting or the write end is closed; anywhere else it would hang the test.
TEST(LineReader, HandsOutWholeLinesThenTheEnd) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  LineReader reader(fds[0]);
  std::string line;

  // Nothing yet, or half a line: a polling reader gets nothing and does not wait.
  EXPECT_EQ(reader.Next(line, false), LineReader::Result::None);
  ASSERT_EQ(::write(fds[1], "fram", 4), 4);
  EXPECT_EQ(reader.Next(line, false), LineReader::Result::None);

  // Completes the earlier "fram" to "frames 3", ends that line with \r\n, and leaves "quit"
  // unfinished behind "scene".
  ASSERT_EQ(::write(fds[1], "es 3\r\nscene\nquit", 16), 16);
  ASSERT_EQ(reader.Next(line, false), LineReader::Result::Line);
  EXPECT_EQ(line, "frames 3");
  ASSERT_EQ(reader.Next(line, true), LineReader::Result::Line);
  EXPECT_EQ(line, "scene");
  EXPECT_EQ(reader.Next(line, false), LineReader::Result::None) << "'quit' has no newline yet";

  ::close(fds[1]);
  // Closing the write end is what releases the unfinished "quit" as a line.
  ASSERT_EQ(reader.Next(line, true), LineReader::Result::Line);
  EXPECT_EQ(line, "quit");
  // The end is lasting: asking again, blocking or not, gives End once more.
  EXPECT_EQ(reader.Next(line, true), LineReader::Result::End);
  EXPECT_EQ(reader.Next(line, false), LineReader::Result::End);
  ::close(fds[0]);
}

// A final \r is dropped even when no newline follows it, and a lone "\r" still counts as one empty
// line.
TEST(LineReader, ALastLineWithoutNewlineIsReadLikeAnyOther) {
  struct Case {
    std::string input;  // all of the input, then its end
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"quit\n", {"quit"}},
      {"quit", {"quit"}},
      {"quit\r\n", {"quit"}},
      {"quit\r", {"quit"}},
      {"scene\r\nquit\r", {"scene", "quit"}},
      {"\r", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
    ::close(fds[1]);
    LineReader reader(fds[0]);
    std::vector<std::string> lines;
    // The blocking loop ends because the write end is already closed.
    std::string line;
    while (reader.Next(line, true) == LineReader::Result::Line) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    ::close(fds[0]);
  }
}

// The limit counts the line's own bytes, not its newline: with 16, the line ending in f passes and
// the one ending in g, 17 bytes, does not.
TEST(LineReader, ALineOverTheLimitIsReportedOnceAndSkippedToItsNewline) {
  struct Case {
    const char* what;
    std::vector<std::string> writes;  // one write() each, the reader polled after each
    std::vector<std::string> seen;    // what it hands out: lines, or "<too long>"
  };
  const Case cases[] = {
      {"exactly the limit", {"0123456789abcdef\nok\n"}, {"0123456789abcdef", "ok"}},
      {"one byte over", {"0123456789abcdefg\nok\n"}, {"<too long>", "ok"}},
      {"over the limit in pieces", {"0123456789", "abcdefghij", "klmnop", "q\nok\n"}, {"<too long>", "ok"}},
      {"two long lines in a row", {"0123456789abcdefghij\n0123456789abcdefghij\nok\n"},
       {"<too long>", "<too long>", "ok"}},
      {"a long last line without newline", {"ok\n0123456789abcdefghijklmnop"}, {"ok", "<too long>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    LineReader reader(fds[0], 16);
    std::vector<std::string> seen;
    std::string line;
    // Collects results until None or End. Without blocking it stops when the pipe has no more to
    // give; with blocking it relies on End, so the write end must be closed first.
    auto drain = [&](bool block) {
      for (LineReader::Result r; (r = reader.Next(line, block)) != LineReader::Result::None;) {
        if (r == LineReader::Result::End) break;
        seen.push_back(r == LineReader::Result::TooLong ? "<too long>" : line);
      }
    };
    for (const std::string& w : c.writes) {
      ASSERT_EQ(::write(fds[1], w.data(), w.size()), static_cast<ssize_t>(w.size()));
      // Polling between writes makes the reader meet the line half-written, so it has to remember
      // across calls that it is skipping.
      drain(false);
    }
    ::close(fds[1]);
    // Picks up what only the end of input settles, such as a last line without newline.
    drain(true);
    EXPECT_EQ(seen, c.seen);
    ::close(fds[0]);
  }
}

}  // namespace
}  // namespace sf
