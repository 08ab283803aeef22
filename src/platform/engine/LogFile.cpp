#include "platform/engine/LogFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/engine/RingBuffer.h"
#include "platform/storage/File.h"

namespace sf {
namespace {
constexpr size_t kHeldLines = 400;

struct State {
  int fd = -1;
  std::string path;
  size_t written = 0;
  size_t maxBytes = LogFile::kMaxBytes;
  bool full = false;
  RingBuffer<std::string> held{kHeldLines};  // the latest lines logged while no file is open
  bool guest = false;                         // the file is this game's own stairfall.<pid>.log
};
State& S() {
  static State s;
  return s;
}

// One line into the open file, or, when it would pass the bound, one last line saying so.
void WriteLine(State& s, const std::string& line) {
  if (s.fd < 0 || s.full) return;
  static const std::string kFull = "(the log file is full; the rest of this run's log is on the terminal only)\n";
  std::string text = line + "\n";
  if (s.written + text.size() + kFull.size() > s.maxBytes) {
    text = kFull;
    s.full = true;
  }
  if (!WriteAll(s.fd, text.data(), text.size())) {
    // A full disk or a vanished directory: stop writing, quietly; the terminal has the line.
    ::close(s.fd);
    s.fd = -1;
    return;
  }
  s.written += text.size();
}


// "stairfall.<pid>.log": the log of a game that did not hold the directory.
constexpr const char* kGuestPrefix = "stairfall.";
constexpr const char* kGuestSuffix = ".log";

std::string GuestName(long pid) { return kGuestPrefix + std::to_string(pid) + kGuestSuffix; }

// The last run's file becomes the previous one. Only a regular file is moved: rename() works on
// the name itself, so a symlink put in its place is neither followed nor kept.
std::string KeepAsPrevious(const std::string& path) {
  std::string why;
  switch (KindOf(path, &why)) {
    case NameKind::Missing:
    case NameKind::Unknown: return "";  // a folder that cannot be looked in: the new file says why
    case NameKind::File:
      if (FileResult moved = RenameOver(path, path + ".1"); !moved) return moved.error;
      return "";
    default: return path + " is not a regular file; no log file this run";
  }
}
}  // namespace

bool LogFile::IsLeftover(const std::string& name) {
  const size_t prefix = std::strlen(kGuestPrefix), suffix = std::strlen(kGuestSuffix);
  if (name.size() <= prefix + suffix || name.size() > prefix + suffix + 10) return false;
  if (name.compare(0, prefix, kGuestPrefix) != 0 || name.compare(name.size() - suffix, suffix, kGuestSuffix) != 0)
    return false;
  long long pid = 0;
  for (size_t i = prefix; i < name.size() - suffix; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    pid = pid * 10 + (name[i] - '0');
  }
  // A game still running keeps its file.
  return pid > 0 && pid <= INT32_MAX && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::string LogFile::Open(const std::string& dir, size_t maxBytes, bool holdsDirectory) {
  Close();
  State& s = S();
  const std::string folder = dir.empty() ? std::string(".") : dir;
  // A game beside the holder never touches the holder's files.
  const std::string path = folder + "/" + (holdsDirectory ? std::string(kName) : GuestName(::getpid()));
  if (holdsDirectory) {
    if (std::string why = KeepAsPrevious(path); !why.empty()) return why;
  }

  // A new file only (O_EXCL): whatever appears at that name in between is not ours to write.
  std::string why;
  int fd = CreateNewFile(path, O_APPEND, why);
  if (fd < 0) return why;
  s.fd = fd;
  s.path = path;
  s.guest = !holdsDirectory;
  s.written = 0;
  s.maxBytes = maxBytes;
  s.full = false;
  for (const std::string& line : s.held.Take()) WriteLine(s, line);
  return s.fd >= 0 ? "" : "cannot write " + path;
}

void LogFile::Append(const std::string& line) {
  State& s = S();
  if (s.fd >= 0) {
    WriteLine(s, line);
    return;
  }
  if (!s.path.empty()) return;  // the open file failed while writing: the terminal has it all
  s.held.Push(line);
}

void LogFile::Close() {
  State& s = S();
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.path.clear();
  s.written = 0;
  s.full = false;
  s.guest = false;
}

std::string LogFile::Finish(bool failed) {
  State& s = S();
  if (s.fd < 0 || !s.guest) return "";
  const std::string path = s.path;
  if (failed) {
    const std::string line = "stairfall: this game's log is kept in " + path;
    WriteLine(s, line);
    Close();
    return line;
  }
  Close();
  RemoveFile(path);
  return "";
}

std::string LogFile::Path() {
  State& s = S();
  return s.fd >= 0 ? s.path : std::string();
}

}  // namespace sf
