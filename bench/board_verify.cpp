// What one verification costs the board: recordings of the bot's play, 1, 5 and 10 minutes
// long, each checked as the board checks a received run (`stairfall-board --verify`, a process
// of its own reading the recording on stdin), side by side with the headless game playing the
// same run again (`stairfall --headless --replay`) and with the bot's headless play that made it.
// Processor time (user + system, from wait4) of each process, so that the figure is per core.
//
//   board_verify --game build/stairfall --board build/stairfall-board [--runs N] [--minutes 1,5,10]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Cost {
  double cpu = 0, wall = 0;
  int status = -1;
};

// Runs a program to its end, stdin from `in` (or /dev/null), stdout to `out` (or /dev/null).
Cost Run(const std::vector<std::string>& args, const std::string& in = "", const std::string& out = "") {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, in.empty() ? "/dev/null" : in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Cost c;
  pid_t pid;
  const auto t0 = std::chrono::steady_clock::now();
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) return c;
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  c.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  c.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
          static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return c;
}

struct Stats {
  double median, best, worst;
};
Stats Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}

std::string Slurp(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  std::string s;
  if (!f) return s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::string game, board, minutesList = "1,5,10";
  int runs = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string f = argv[i], v = argv[i + 1];
    if (f == "--game") game = v;
    else if (f == "--board") board = v;
    else if (f == "--runs") runs = std::max(1, std::atoi(v.c_str()));
    else if (f == "--minutes") minutesList = v;
  }
  if (game.empty() || board.empty()) {
    std::fprintf(stderr, "usage: board_verify --game STAIRFALL --board STAIRFALL_BOARD [--runs N] [--minutes 1,5,10]\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("board-verify-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::printf("| run | N | recording, KiB (median) | bot's headless play, CPU s | headless replay, CPU s | board verification, CPU s | verified per second per core |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
  std::stringstream list(minutesList);
  for (std::string m; std::getline(list, m, ',');) {
    const int minutes = std::atoi(m.c_str());
    std::vector<double> play, replay, verify, kib;
    for (int r = 0; r < runs; ++r) {
      const fs::path data = dir / ("m" + m + "-" + std::to_string(r));
      // The menu takes a few frames before the bot's run begins; the run is then `minutes` long.
      const std::string frames = std::to_string(minutes * 3600 + 30);
      Cost p = Run({game, "--headless", "--scene", "MenuScene", "--autoplay", "--seed", std::to_string(100 + r),
                    "--frames", frames, "--data-dir", data.string()});
      const std::string rec = (data / "runs/last.run").string();
      if (p.status != 0 || !fs::exists(rec)) {
        std::fprintf(stderr, "board_verify: the bot's run of %d min left no recording\n", minutes);
        return 1;
      }
      kib.push_back(static_cast<double>(fs::file_size(rec)) / 1024);
      Cost g = Run({game, "--headless", "--replay", rec, "--data-dir", (data / "replay").string()});
      const std::string answer = (data / "verdict.json").string();
      Cost b = Run({board, "--verify", "--max-frames", "216000", "--max-game-time", "7200"}, rec, answer);
      if (g.status != 0 || Slurp(answer).find("\"matched\"") == std::string::npos) {
        std::fprintf(stderr, "board_verify: a run of %d min did not replay as recorded: %s\n", minutes,
                     Slurp(answer).c_str());
        return 1;
      }
      play.push_back(p.cpu);
      replay.push_back(g.cpu);
      verify.push_back(b.cpu);
    }
    auto cell = [](const Stats& s) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.3f (%.3f..%.3f)", s.median, s.best, s.worst);
      return std::string(buf);
    };
    const Stats v = Of(verify);
    std::printf("| %d min | %d | %.1f | %s | %s | %s | %.1f (%.1f..%.1f) |\n", minutes, runs, Of(kib).median,
                cell(Of(play)).c_str(), cell(Of(replay)).c_str(), cell(v).c_str(), 1 / v.median, 1 / v.worst,
                1 / v.best);
    std::fflush(stdout);
  }
  fs::remove_all(dir);
  return 0;
}
