#pragma once
// Runs the built game as a child process: a pipe to its stdin, a pipe from its stdout (read line
// by line), its stderr in a file. The time limits only stop a hung child from hanging the suite.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace sf::test {

/// Environment changes for a child: "NAME=value" sets, "-NAME" removes.
using EnvChanges = std::vector<std::string>;

class Child {
 public:
  Child(const std::vector<std::string>& args, const EnvChanges& env = {}) {
    ::signal(SIGPIPE, SIG_IGN);  // writing to a child that already ended must not end the test
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    errPath_ = (std::filesystem::temp_directory_path() / ("stairfall-stderr-" + std::to_string(::getpid()) + "-" +
                                                          std::to_string(counter_++)))
                   .string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    for (const std::string& change : env) {
      bool remove = change[0] == '-';
      std::string name = remove ? change.substr(1) : change.substr(0, change.find('='));
      for (size_t i = 0; i < envStrings.size();)
        if (envStrings[i].compare(0, name.size() + 1, name + "=") == 0) envStrings.erase(envStrings.begin() + i);
        else ++i;
      if (!remove) envStrings.push_back(change);
    }
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
  }
  ~Child() {
    CloseInput();
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fromChild_ >= 0) ::close(fromChild_);
    if (!errPath_.empty()) std::remove(errPath_.c_str());
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }

  /// Writes one line (the newline is added).
  bool Send(const std::string& line) {
    std::string data = line + "\n";
    return toChild_ >= 0 && ::write(toChild_, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  }
  void CloseInput() {
    if (toChild_ >= 0) ::close(toChild_);
    toChild_ = -1;
  }

  /// The next stdout line; false at the end of output (or when nothing came for `limitMs`).
  bool ReadLine(std::string& line, int limitMs = 60000) {
    while (true) {
      size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return true;
      }
      if (fromChild_ < 0) return false;
      pollfd p{fromChild_, POLLIN, 0};
      if (::poll(&p, 1, limitMs) <= 0) return false;
      char chunk[4096];
      ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
      if (n <= 0) {
        ::close(fromChild_);
        fromChild_ = -1;
        if (!buffer_.empty()) {  // a last line without newline
          line.swap(buffer_);
          buffer_.clear();
          return true;
        }
        return false;
      }
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  /// Everything left on stdout until the child closes it: at most `limitMs` of silence and
  /// `totalMs` in all, so that a child that never stops writing cannot hold the test.
  std::string ReadRest(int limitMs = 60000, int totalMs = 180000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs);
    std::string all, line;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadLine(line, static_cast<int>(std::min<long long>(limitMs, left.count())))) break;
      all += line + "\n";
    }
    return all;
  }

  /// The exit status (a signal as 128 + its number); -1 when the child has not ended in time.
  int Wait(int limitMs = 60000) {
    if (pid_ <= 0) return -1;
    for (int waitedMs = 0;; waitedMs += 10) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        waited_ = true;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        return -1;
      }
      if (waitedMs >= limitMs) return -1;
      ::usleep(10000);
    }
  }

  /// What the child wrote on stderr so far.
  std::string Stderr() const {
    std::ifstream f(errPath_);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

 private:
  static inline int counter_ = 0;
  pid_t pid_ = -1;
  int toChild_ = -1, fromChild_ = -1;
  bool waited_ = false;
  std::string buffer_;
  std::string errPath_;
};

struct RunResult {
  int status = -1;
  std::string out, err;
};

/// Runs the game to its end with this stdin text.
/// Runs the game through a launcher (`launcher` then the game and its arguments), e.g. one
/// that drops root's privileges.
inline RunResult RunGameThrough(const std::vector<std::string>& launcher, const std::vector<std::string>& args,
                                const EnvChanges& env = {}, const std::string& input = "") {
  std::vector<std::string> full = launcher;
  full.push_back(STAIRFALL_BINARY);
  full.insert(full.end(), args.begin(), args.end());
  Child child(full, env);
  RunResult r;
  if (!child.started()) return r;
  std::istringstream lines(input);
  for (std::string line; std::getline(lines, line);) child.Send(line);
  child.CloseInput();
  r.out = child.ReadRest();
  r.status = child.Wait();
  r.err = child.Stderr();
  return r;
}

inline RunResult RunGame(const std::vector<std::string>& args, const EnvChanges& env = {},
                         const std::string& input = "") {
  return RunGameThrough({}, args, env, input);
}

}  // namespace sf::test
