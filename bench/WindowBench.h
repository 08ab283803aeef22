#pragma once
// What the window benchmarks share: the monotonic clock the programs' frame times are written
// in, their options, a virtual X server of their own, and the frame times file.
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

inline uint64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1'000'000'000ULL + static_cast<uint64_t>(t.tv_nsec);
}

inline std::string Arg(int argc, char** argv, const char* name, const char* fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  return fallback;
}

/// The environment both programs run in: the X display, no sound device, the renderer and vsync
/// the options ask for, and every `--env NAME=VALUE` of the command line.
inline std::vector<std::string> ProgramEnv(const std::string& display, const std::string& renderer,
                                           const std::string& vsync, int argc, char** argv) {
  std::vector<std::string> env = {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy"};
  if (renderer != "default") env.push_back("SDL_RENDER_DRIVER=" + renderer);
  if (vsync == "off") env.push_back("SDL_RENDER_VSYNC=0");
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--env") == 0) env.push_back(argv[i + 1]);
  return env;
}

/// Starts Xvfb with one screen of `screen` ("WxHxD") on a display it picks itself. The display
/// (":N") and Xvfb's process id, or an empty display when it did not start.
inline std::string StartXvfb(const std::string& screen, pid_t& pid) {
  int fds[2];
  if (::pipe(fds) != 0) return "";
  pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    const std::string fd = std::to_string(fds[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr);
    ::_exit(127);
  }
  ::close(fds[1]);
  // Xvfb writes its display number and a newline once it accepts clients.
  std::string number;
  char c = 0;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) {
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    return "";
  }
  return ":" + number;
}

/// Starts `args` (the program first) with `env` added and its frame times going to
/// `timesFile`, its output to /dev/null. The child's process id.
inline pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const std::string& timesFile) {
  pid_t pid = ::fork();
  if (pid == 0) {
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    ::setenv("STAIRFALL_FRAMETIMES", timesFile.c_str(), 1);
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    std::perror(argv[0]);
    ::_exit(127);
  }
  return pid;
}

/// One presented frame as the programs write it (STAIRFALL_FRAMETIMES): "<start> <presented>
/// [<draw calls> [<keys read> [<presenting>]]]" (the last, when the present was called: 0 when
/// the program does not write it).
struct FrameLine {
  uint64_t start = 0, presented = 0, calls = 0, keys = 0, presenting = 0;
  int fields = 0;
};

inline std::vector<FrameLine> ReadFrameTimes(const std::string& file) {
  std::vector<FrameLine> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    unsigned long long a = 0, b = 0, c = 0, d = 0, e = 0;
    const int n = std::sscanf(line.c_str(), "%llu %llu %llu %llu %llu", &a, &b, &c, &d, &e);
    if (n < 2) continue;
    out.push_back({a, b, c, d, e, n});
  }
  return out;
}

}  // namespace bench
