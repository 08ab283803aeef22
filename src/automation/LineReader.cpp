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
  while (true) {
    size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return Result::Line;
    }
    if (eof_) {
      if (buffer_.empty()) return Result::End;
      line.swap(buffer_);
      buffer_.clear();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return Result::Line;
    }
    if (!Fill(block) && !block) return Result::None;
  }
}

}  // namespace sf
