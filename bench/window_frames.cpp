// The window build against the bare SDL program, side by side in one run, under a virtual X
// server: start-up from exec to the first presented frame, each frame's time from its start to
// its present (the pacing sleep left out), over the same number of frames, and resident memory
// (its peak, and sampled four times a second: at the end of the first minute and at the end;
// "not measured" after the first minute for a shorter run), and the game's draw calls per frame.
// Both programs write their frame times through STAIRFALL_FRAMETIMES.
//
//   window_frames --game build-rel/stairfall --bare build-rel/bench/bare_sdl
//                 [--frames 3000] [--skip 120] [--display :N] [--renderer software|default]
//                 [--window 540x960] [--vsync on|off] [--env NAME=VALUE]...
//
// Without --display it starts its own Xvfb (it picks a free display itself, -displayfd) with a
// screen sized so that both programs open a window of --window (they take 80 % of the screen's
// height) and stops it at the end. The game starts in the menu with the bot at a human pace
// (--scene MenuScene --autoplay), which starts a normal run at once and plays on through game
// overs; the first --skip frames (the menu, the staircase being laid out) are left out of both
// programs' figures. Its log goes to stderr.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "WindowBench.h"

namespace {

using bench::MonotonicNs;
using bench::Arg;

struct Run {
  int status = -1;
  long maxRssKb = 0;
  long rssAtMinuteKb = 0;  // the last sample taken in the first 60 s
  long rssLastKb = 0;      // the last sample before the program ended
  long rssMaxAfterMinuteKb = 0;
  bool sampledAfterMinute = false;  // a run shorter than a minute has no such figure
  uint64_t execAt = 0;
  std::vector<std::pair<uint64_t, uint64_t>> frames;  // start, presented
  std::vector<uint32_t> drawCalls;                      // per frame, when the program writes them
};

Run Launch(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& timesFile) {
  Run r;
  std::remove(timesFile.c_str());
  r.execAt = MonotonicNs();
  const pid_t pid = bench::Spawn(args, env, timesFile);
  // Resident memory from /proc four times a second while it runs.
  const std::string statusFile = "/proc/" + std::to_string(pid) + "/status";
  int status = 0;
  rusage usage{};
  for (;;) {
    pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    std::ifstream st(statusFile);
    std::string line;
    while (std::getline(st, line)) {
      if (line.compare(0, 6, "VmRSS:") != 0) continue;
      const long kb = std::atol(line.c_str() + 6);
      if (kb <= 0) break;
      r.rssLastKb = kb;
      if (MonotonicNs() - r.execAt <= 60'000'000'000ULL) r.rssAtMinuteKb = kb;
      else {
        r.rssMaxAfterMinuteKb = std::max(r.rssMaxAfterMinuteKb, kb);
        r.sampledAfterMinute = true;
      }
      break;
    }
    ::usleep(250'000);
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.maxRssKb = usage.ru_maxrss;
  for (const bench::FrameLine& f : bench::ReadFrameTimes(timesFile)) {
    r.frames.emplace_back(f.start, f.presented);
    if (f.fields >= 3) r.drawCalls.push_back(static_cast<uint32_t>(f.calls));
  }
  return r;
}

struct Stats {
  double median = 0, p99 = 0, worst = 0, mean = 0;
  size_t n = 0;
};

Stats Summarise(std::vector<double> v) {
  Stats s;
  s.n = v.size();
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))]; };
  s.median = at(0.5);
  s.p99 = at(0.99);
  s.worst = v.back();
  for (double x : v) s.mean += x;
  s.mean /= static_cast<double>(v.size());
  return s;
}

std::vector<double> FrameMs(const Run& r, size_t skip, size_t count) {
  std::vector<double> out;
  for (size_t i = skip; i < r.frames.size() && out.size() < count; ++i)
    out.push_back(static_cast<double>(r.frames[i].second - r.frames[i].first) / 1e6);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string game = Arg(argc, argv, "--game", "build-rel/stairfall");
  const std::string bare = Arg(argc, argv, "--bare", "build-rel/bench/bare_sdl");
  const size_t frames = static_cast<size_t>(std::atol(Arg(argc, argv, "--frames", "3000").c_str()));
  const size_t skip = static_cast<size_t>(std::atol(Arg(argc, argv, "--skip", "120").c_str()));
  std::string display = Arg(argc, argv, "--display", "");
  const std::string renderer = Arg(argc, argv, "--renderer", "software");
  const std::string vsync = Arg(argc, argv, "--vsync", "on");
  int winW = 540, winH = 960;
  if (std::sscanf(Arg(argc, argv, "--window", "540x960").c_str(), "%dx%d", &winW, &winH) != 2 || winW < 100 ||
      winH < 100) {
    std::fprintf(stderr, "window_frames: --window takes WIDTHxHEIGHT, such as 540x960\n");
    return 2;
  }

  char work[] = "/tmp/window-frames-XXXXXX";
  if (!::mkdtemp(work)) return 1;
  const std::string dir = work;

  pid_t xvfb = -1;
  if (display.empty()) {
    // The window takes 80 % of the screen's height (at most 90 % of its width): a screen of
    // 1.25 times the window's height and a little wider than the window gives exactly --window.
    const std::string screen = std::to_string(std::max(1280, winW * 10 / 9 + 64)) + "x" +
                               std::to_string(winH * 10 / 8) + "x24";
    display = bench::StartXvfb(screen, xvfb);
    if (display.empty()) {
      std::fprintf(stderr, "window_frames: Xvfb did not start\n");
      return 1;
    }
  }

  std::vector<std::string> env = bench::ProgramEnv(display, renderer, vsync, argc, argv);
  const std::string total = std::to_string(skip + frames);
  Run b = Launch({bare, "--frames", total}, env, dir + "/bare.txt");
  Run g = Launch({game, "--scene", "MenuScene", "--autoplay", "--frames", total, "--data-dir", dir + "/data"}, env,
                 dir + "/game.txt");
  if (xvfb > 0) {
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
  }
  if (b.status != 0 || g.status != 0 || b.frames.empty() || g.frames.empty()) {
    std::fprintf(stderr, "window_frames: bare exit %d (%zu frames), game exit %d (%zu frames)\n", b.status,
                 b.frames.size(), g.status, g.frames.size());
    return 1;
  }

  Stats bs = Summarise(FrameMs(b, skip, frames)), gs = Summarise(FrameMs(g, skip, frames));
  const double bStart = static_cast<double>(b.frames.front().second - b.execAt) / 1e6;
  const double gStart = static_cast<double>(g.frames.front().second - g.execAt) / 1e6;
  auto ratio = [](double a, double c) { return c > 0 ? a / c : 0.0; };
  std::printf("renderer: %s, vsync %s, window %dx%d, frames %zu (after %zu), display %s\n\n", renderer.c_str(),
              vsync.c_str(), winW, winH, gs.n, skip, display.c_str());
  std::printf("| figure | game | bare SDL | game / bare |\n|---|---:|---:|---:|\n");
  std::printf("| frame time, median (ms) | %.2f | %.2f | %.1f |\n", gs.median, bs.median, ratio(gs.median, bs.median));
  std::printf("| frame time, mean (ms) | %.2f | %.2f | %.1f |\n", gs.mean, bs.mean, ratio(gs.mean, bs.mean));
  std::printf("| frame time, 99th percentile (ms) | %.2f | %.2f | %.1f |\n", gs.p99, bs.p99, ratio(gs.p99, bs.p99));
  std::printf("| frame time, worst (ms) | %.2f | %.2f | %.1f |\n", gs.worst, bs.worst, ratio(gs.worst, bs.worst));
  std::printf("| start-up: exec to first presented frame (ms) | %.1f | %.1f | %.1f |\n", gStart, bStart,
              ratio(gStart, bStart));
  std::printf("| peak resident memory (MB) | %.1f | %.1f | %.1f |\n", static_cast<double>(g.maxRssKb) / 1024.0,
              static_cast<double>(b.maxRssKb) / 1024.0,
              ratio(static_cast<double>(g.maxRssKb), static_cast<double>(b.maxRssKb)));
  auto mb = [](long kb) { return static_cast<double>(kb) / 1024.0; };
  std::printf("| resident memory at 1 min (MB) | %.1f | %.1f | %.1f |\n", mb(g.rssAtMinuteKb), mb(b.rssAtMinuteKb),
              ratio(mb(g.rssAtMinuteKb), mb(b.rssAtMinuteKb)));
  if (g.sampledAfterMinute && b.sampledAfterMinute)
    std::printf("| resident memory, most after 1 min (MB) | %.1f | %.1f | %.1f |\n", mb(g.rssMaxAfterMinuteKb),
                mb(b.rssMaxAfterMinuteKb), ratio(mb(g.rssMaxAfterMinuteKb), mb(b.rssMaxAfterMinuteKb)));
  else
    std::printf("| resident memory, most after 1 min (MB) | not measured | not measured | not measured (a run "
                "under a minute) |\n");
  std::printf("| resident memory at the end (MB) | %.1f | %.1f | %.1f |\n", mb(g.rssLastKb), mb(b.rssLastKb),
              ratio(mb(g.rssLastKb), mb(b.rssLastKb)));
  // The time from one present to the next (what the player sees held): the median, and how
  // many of them were longer than a frame and a half at 60 Hz.
  auto intervals = [&](const Run& r, double& median, size_t& over, size_t& n) {
    std::vector<double> gaps;
    for (size_t i = skip + 1; i < r.frames.size() && i <= skip + frames; ++i)
      gaps.push_back(static_cast<double>(r.frames[i].second - r.frames[i - 1].second) / 1e6);
    n = gaps.size();
    over = static_cast<size_t>(std::count_if(gaps.begin(), gaps.end(), [](double ms) { return ms > 25.0; }));
    std::sort(gaps.begin(), gaps.end());
    median = gaps.empty() ? 0 : gaps[gaps.size() / 2];
  };
  double gMid = 0, bMid = 0;
  size_t gOver = 0, bOver = 0, gN = 0, bN = 0;
  intervals(g, gMid, gOver, gN);
  intervals(b, bMid, bOver, bN);
  std::printf("| present to present, median (ms) | %.2f | %.2f | %.1f |\n", gMid, bMid, ratio(gMid, bMid));
  std::printf("| present to present over 25 ms | %zu of %zu | %zu of %zu | - |\n", gOver, gN, bOver, bN);
  if (g.drawCalls.size() > skip) {
    std::vector<uint32_t> calls(g.drawCalls.begin() + static_cast<std::ptrdiff_t>(skip), g.drawCalls.end());
    std::sort(calls.begin(), calls.end());
    std::printf("| draw calls per frame: median, 99th percentile, most | %u, %u, %u | - | - |\n", calls[calls.size() / 2],
                calls[std::min(calls.size() - 1, calls.size() * 99 / 100)], calls.back());
  } else {
    std::printf("| draw calls per frame | not measured | - | - |\n");
  }
  std::string cleanup = "rm -rf '" + dir + "'";
  if (std::system(cleanup.c_str()) != 0) return 0;
  return 0;
}
