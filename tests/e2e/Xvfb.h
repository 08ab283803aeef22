#pragma once
// A virtual X server of the test's own for the window build. Xvfb picks a free display number
// itself and writes it to a pipe (-displayfd), so tests and other programs that start X servers
// at the same moment never race for a number. Every wait is bounded; the server is stopped with
// the object.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace sf::test {

class VirtualDisplay {
 public:
  /// The Xvfb program, or "" when it is not installed.
  static std::string Program() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
      std::string path = std::string(dir) + "/Xvfb";
      if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
  }

  /// Starts Xvfb with one screen of this size ("WIDTHxHEIGHTxDEPTH") and waits up to `limitMs`
  /// for it to name its display.
  explicit VirtualDisplay(const std::string& screen = "1280x1024x24", int limitMs = 20000) {
    const std::string program = Program();
    if (program.empty()) {
      error_ = "Xvfb is not installed";
      return;
    }
    std::string errPattern = (std::filesystem::temp_directory_path() / "stairfall-xvfb-XXXXXX").string();
    int errFd = ::mkstemp(errPattern.data());
    if (errFd < 0) {
      error_ = "cannot make a file for Xvfb's messages";
      return;
    }
    errPath_ = errPattern;
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
      ::close(errFd);
      error_ = "no pipe for Xvfb's display number";
      return;
    }
    // The display number comes on descriptor 3 of the server.
    constexpr int kReadyFd = 3;
    if (ready[1] == kReadyFd) ::fcntl(ready[1], F_SETFD, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    if (ready[1] != kReadyFd) posix_spawn_file_actions_adddup2(&actions, ready[1], kReadyFd);
    std::vector<std::string> args{program, "-displayfd", std::to_string(kReadyFd), "-screen", "0", screen,
                                  "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(errFd);
    ::close(ready[1]);
    if (pid_ <= 0) {
      ::close(ready[0]);
      error_ = "cannot start " + program;
      return;
    }

    // The number and a newline once the server listens; end of file if it gave up.
    std::string number;
    for (bool done = false; !done;) {
      pollfd p{ready[0], POLLIN, 0};
      if (::poll(&p, 1, limitMs) <= 0) {
        error_ = "Xvfb named no display within " + std::to_string(limitMs) + " ms";
        break;
      }
      char c = 0;
      if (::read(ready[0], &c, 1) != 1) {
        error_ = "Xvfb ended before naming a display";
        break;
      }
      if (c == '\n') done = true;
      else number += c;
    }
    ::close(ready[0]);
    if (error_.empty() && number.empty()) error_ = "Xvfb named an empty display";
    if (error_.empty()) {
      display_ = ":" + number;
    } else {
      error_ += ": " + Messages();
      Stop();
    }
  }

  ~VirtualDisplay() {
    Stop();
    if (!errPath_.empty()) std::remove(errPath_.c_str());
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool ok() const { return !display_.empty(); }
  /// The value for DISPLAY (":N").
  const std::string& display() const { return display_; }
  /// Why there is no display.
  const std::string& error() const { return error_; }

 private:
  std::string Messages() const {
    std::ifstream f(errPath_);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  /// Asks the server to end, and after 5 s makes it.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int waitedMs = 0; waitedMs < 5000; waitedMs += 10) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      ::usleep(10000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  std::string display_, error_, errPath_;
};

}  // namespace sf::test
