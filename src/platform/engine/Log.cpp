#include "platform/engine/Log.h"

#include <cstdio>

#include "platform/engine/LogFile.h"

namespace sf {
namespace {
constexpr size_t kKeepLines = 5000;
std::deque<std::string>& Lines() {
  static std::deque<std::string> lines;
  return lines;
}
bool g_echo = true;
}  // namespace

void Log::Write(const std::string& line) {
  if (g_echo) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  LogFile::Append(line);
  auto& lines = Lines();
  if (lines.size() >= kKeepLines) lines.pop_front();
  lines.push_back(line);
}

std::deque<std::string> Log::TakeLines() {
  std::deque<std::string> out;
  out.swap(Lines());
  return out;
}

void Log::SetEcho(bool echo) { g_echo = echo; }

}  // namespace sf
