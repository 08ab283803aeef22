#pragma once
// Lines from a file descriptor (the automation's stdin), either waiting for one (headless) or
// taking only what has already arrived (the window polls it once per frame). A line is at most
// `maxLine` bytes: a longer one is reported once and skipped to its newline, so the buffer never
// holds more than that and a chunk, whatever comes in.
#include <cstddef>
#include <string>

namespace sf {

class LineReader {
 public:
  /// The longest line handed out, in bytes without its newline.
  static constexpr size_t kMaxLine = 64 * 1024;

  explicit LineReader(int fd, size_t maxLine = kMaxLine) : fd_(fd), maxLine_(maxLine) {}

  enum class Result {
    Line,     ///< `line` holds the next line, without its newline (and without a trailing '\r').
    TooLong,  ///< A line longer than maxLine() began: it is skipped up to its newline.
    None,     ///< No whole line has arrived yet (only when not blocking).
    End,      ///< The input is closed and every line was handed out.
  };
  /// The next line. `block`: wait for it. A last line without a newline is still a line.
  Result Next(std::string& line, bool block);
  size_t maxLine() const { return maxLine_; }

 private:
  bool Fill(bool block);
  int fd_;
  size_t maxLine_;
  std::string buffer_;
  /// Bytes of buffer_ already searched for a newline: each byte is looked at once.
  size_t scanned_ = 0;
  /// Dropping the rest of a line that was too long, up to its newline.
  bool skipping_ = false;
  bool eof_ = false;
};

}  // namespace sf
