#include "automation/LineReader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace sf {

bool LineReader::Fill(bool block) {
  // poll() first, so the window's frame never waits on a quiet pipe.
  pollfd p{fd_, POLLIN, 0};
  int ready = ::poll(&p, 1, block ? -1 : 0);
  if (ready < 0) {
    if (errno != EINTR) eof_ = true;  // a broken descriptor: nothing more will come
    return true;
  }
  if (ready == 0) return false;
  char chunk[4096];
  ssize_t n = ::read(fd_, chunk, sizeof chunk);
  if (n > 0) {
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  eof_ = true;  // closed, or an error that no retry will fix
  return true;
}

LineReader::Result LineReader::Next(std::string& line, bool block) {
  auto strip = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  };
  while (true) {
    size_t nl = buffer_.find('\n', scanned_);
    if (nl != std::string::npos) {
      if (skipping_) {
        // The end of the line that was too long: what follows is a new line.
        skipping_ = false;
        buffer_.erase(0, nl + 1);
        scanned_ = 0;
        continue;
      }
      const bool tooLong = nl > maxLine_;  // the whole line arrived at once
      if (!tooLong) line.assign(buffer_, 0, nl);
      buffer_.erase(0, nl + 1);
      scanned_ = 0;
      if (tooLong) return Result::TooLong;
      strip();
      return Result::Line;
    }
    scanned_ = buffer_.size();
    if (skipping_) {
      buffer_.clear();
      scanned_ = 0;
    } else if (buffer_.size() > maxLine_) {
      skipping_ = true;
      buffer_.clear();
      scanned_ = 0;
      return Result::TooLong;
    }
    if (eof_) {
      skipping_ = false;
      if (buffer_.empty()) return Result::End;
      // (A last line over the limit was already reported above.)
      line.swap(buffer_);
      buffer_.clear();
      scanned_ = 0;
      strip();
      return Result::Line;
    }
    if (!Fill(block) && !block) return Result::None;
  }
}

}  // namespace sf
