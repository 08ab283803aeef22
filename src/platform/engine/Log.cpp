/*
 * Hands each line to stderr, the log file and a bounded buffer that TakeLines drains.
 */
#include "platform/engine/Log.h"

#include <cstdio>
#include <vector>

#include "platform/engine/LogFile.h"
#include "platform/engine/RingBuffer.h"

namespace sf {
namespace {
constexpr size_t kKeepLines = Log::kKeepLines;
RingBuffer<std::string>& Lines() {
  // Built on first use, so logging during static initialisation still finds it constructed.
  static RingBuffer<std::string> lines(kKeepLines);
  return lines;
}
bool g_echo = true;
}  // namespace

void Log::Write(const std::string& line) {
  if (g_echo) {
    // Written by length, so an embedded null byte does not cut the line.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  LogFile::Append(line);
  Lines().Push(line);
}

std::vector<std::string> Log::TakeLines() { return Lines().Take(); }

void Log::SetEcho(bool echo) { g_echo = echo; }

}  // namespace sf
