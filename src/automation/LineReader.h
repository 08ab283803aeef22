#pragma once
// Lines from a file descriptor (the automation's stdin), either waiting for one (headless) or
// taking only what has already arrived (the window polls it once per frame).
#include <string>

namespace sf {

class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  enum class Result {
    Line,  ///< `line` holds the next line, without its newline (and without a trailing '\r').
    None,  ///< No whole line has arrived yet (only when not blocking).
    End,   ///< The input is closed and every line was handed out.
  };
  /// The next line. `block`: wait for it. A last line without a newline is still a line.
  Result Next(std::string& line, bool block);

 private:
  bool Fill(bool block);
  int fd_;
  std::string buffer_;
  bool eof_ = false;
};

}  // namespace sf
