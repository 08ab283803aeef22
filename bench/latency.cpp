// Input latency of the window build against the bare SDL program, side by side in one run under
// a virtual X server: a key pressed through XTest at a known moment, to the first presented
// frame that read it (the game draws that frame with the key's effect; the bare program
// changes its colour). The two programs take turns, several rounds each, and the presses fall
// at random points of a frame so that every phase of the loop is met.
//
//   latency --game build/stairfall --bare build/bench/bare_sdl [--presses 40] [--rounds 2]
//           [--window 540x960] [--renderer software|default] [--vsync on|off] [--env NAME=VALUE]...
//
// Both programs write their frame times through STAIRFALL_FRAMETIMES, with the count of keys
// read by each present. The game starts in the menu with the bot playing (--scene MenuScene
// --autoplay): its frames are a run's. The figures are in milliseconds and in intervals of the
// display's refresh as the game paces it (60 Hz under Xvfb, which reports no rate).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "WindowBench.h"

namespace {

struct Figures {
  std::vector<double> ms;  // press to the present that read it
  double waitMs = 0;       // of which: press to the start of the frame that read it (summed)
  int lost = 0;            // presses no present read
};

// Runs `args` with `env`, presses `presses` keys into its window and returns the latencies.
bool Measure(Display* x, const std::vector<std::string>& args, const std::vector<std::string>& env,
             const std::string& timesFile, int presses, std::mt19937& rng, Figures& out) {
  std::remove(timesFile.c_str());
  const pid_t pid = bench::Spawn(args, env, timesFile);
  // The window opens in the middle of the screen; the pointer over it gives it the keys.
  ::usleep(2'500'000);
  const int sw = DisplayWidth(x, DefaultScreen(x)), sh = DisplayHeight(x, DefaultScreen(x));
  XTestFakeMotionEvent(x, DefaultScreen(x), sw / 2, sh / 2, 0);
  XSync(x, False);
  const KeyCode key = XKeysymToKeycode(x, XK_Right);
  std::uniform_int_distribution<int> jitter(0, 16'667);
  std::vector<uint64_t> pressedAt;
  for (int i = 0; i < presses; ++i) {
    ::usleep(static_cast<useconds_t>(150'000 + jitter(rng)));
    const uint64_t t = bench::MonotonicNs();
    XTestFakeKeyEvent(x, key, True, 0);
    XFlush(x);
    pressedAt.push_back(t);
    ::usleep(30'000);
    XTestFakeKeyEvent(x, key, False, 0);
    XFlush(x);
  }
  ::usleep(500'000);
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const std::vector<bench::FrameLine> frames = bench::ReadFrameTimes(timesFile);
  if (frames.empty() || frames.front().fields < 4) return false;
  // The n-th press is read by the first present whose count of keys passed n (presses before
  // the window took keys are left out: the count starts at the first one read).
  size_t f = 0;
  for (int i = 0; i < presses; ++i) {
    const uint64_t wanted = frames.front().keys + static_cast<uint64_t>(i) + 1;
    while (f < frames.size() && frames[f].keys < wanted) ++f;
    if (f == frames.size()) {
      ++out.lost;
      continue;
    }
    if (frames[f].presented < pressedAt[static_cast<size_t>(i)]) continue;  // read before: not ours
    out.ms.push_back(static_cast<double>(frames[f].presented - pressedAt[static_cast<size_t>(i)]) / 1e6);
    if (frames[f].start > pressedAt[static_cast<size_t>(i)])
      out.waitMs += static_cast<double>(frames[f].start - pressedAt[static_cast<size_t>(i)]) / 1e6;
  }
  return true;
}

void Row(const char* what, Figures f, double interval) {
  if (f.ms.empty()) {
    std::printf("| %s | not measured | | | | | |\n", what);
    return;
  }
  std::sort(f.ms.begin(), f.ms.end());
  double mean = 0;
  for (double v : f.ms) mean += v;
  mean /= static_cast<double>(f.ms.size());
  const double wait = f.waitMs / static_cast<double>(f.ms.size());
  std::printf("| %s | %.1f (%.2f intervals) | %.1f | %.1f | %.1f | %.1f / %.1f | %zu (%d not read) |\n", what, mean,
              mean / interval, f.ms[f.ms.size() / 2], f.ms.front(), f.ms.back(), wait, mean - wait, f.ms.size(), f.lost);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string game = bench::Arg(argc, argv, "--game", "build/stairfall");
  const std::string bare = bench::Arg(argc, argv, "--bare", "build/bench/bare_sdl");
  const int presses = std::atoi(bench::Arg(argc, argv, "--presses", "40").c_str());
  const int rounds = std::atoi(bench::Arg(argc, argv, "--rounds", "2").c_str());
  const std::string renderer = bench::Arg(argc, argv, "--renderer", "default");
  const std::string vsync = bench::Arg(argc, argv, "--vsync", "on");
  int winW = 540, winH = 960;
  if (std::sscanf(bench::Arg(argc, argv, "--window", "540x960").c_str(), "%dx%d", &winW, &winH) != 2) return 2;
  char work[] = "/tmp/latency-XXXXXX";
  if (!::mkdtemp(work)) return 1;
  const std::string dir = work;

  pid_t xvfb = -1;
  const std::string screen = std::to_string(std::max(1280, winW * 10 / 9 + 64)) + "x" + std::to_string(winH * 10 / 8) + "x24";
  const std::string display = bench::StartXvfb(screen, xvfb);
  if (display.empty()) {
    std::fprintf(stderr, "latency: Xvfb did not start\n");
    return 1;
  }
  Display* x = XOpenDisplay(display.c_str());
  int ev = 0, er = 0, major = 0, minor = 0;
  if (!x || !XTestQueryExtension(x, &ev, &er, &major, &minor)) {
    std::fprintf(stderr, "latency: no XTest on %s\n", display.c_str());
    return 1;
  }
  std::vector<std::string> env = bench::ProgramEnv(display, renderer, vsync, argc, argv);

  std::mt19937 rng(7);
  Figures g, b;
  bool ok = true;
  for (int r = 0; r < rounds && ok; ++r) {
    ok = Measure(x, {bare, "--frames", "100000"}, env, dir + "/bare.txt", presses, rng, b) &&
         Measure(x, {game, "--scene", "MenuScene", "--autoplay", "--data-dir", dir + "/data"}, env, dir + "/game.txt",
                 presses, rng, g);
  }
  XCloseDisplay(x);
  ::kill(xvfb, SIGTERM);
  ::waitpid(xvfb, nullptr, 0);
  if (!ok) {
    std::fprintf(stderr, "latency: a program wrote no frame times with keys\n");
    return 1;
  }
  const double interval = 1000.0 / 60.0;
  std::printf("renderer: %s, vsync %s, window %dx%d, %d presses x %d rounds, display %s (60 Hz taken)\n\n",
              renderer.c_str(), vsync.c_str(), winW, winH, presses, rounds, display.c_str());
  std::printf("| program | mean (ms) | median | best | worst | mean wait for the frame / frame to present | presses "
              "|\n|---|---:|---:|---:|---:|---:|---:|\n");
  Row("game", g, interval);
  Row("bare SDL", b, interval);
  std::string cleanup = "rm -rf '" + dir + "'";
  if (std::system(cleanup.c_str()) != 0) return 0;
  return 0;
}
