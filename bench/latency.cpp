// Input latency of the window build against the bare SDL program, side by side in one run under
// a virtual X server: a key pressed through XTest at a known moment, to the first frame that read
// it (the game handles a key in the frame that reads it and draws that frame with its effect; the
// bare program changes its colour), timed two ways:
//   - to the return of that frame's present, as the programs write it (STAIRFALL_FRAMETIMES);
//   - to the moment its picture reached the X server (the window's damage as the server reports
//     it, with the server's own time stamp): what a screenshot or a compositor would see. Under
//     Xvfb, where no screen refreshes, SDL keeps a renderer's vsync by sleeping after it has put
//     the picture out, so a present returns up to an interval after its picture went out.
// The two programs take turns, several rounds each, and the presses fall at random points of a
// frame so that every phase of the loop is met. The figures are in milliseconds and in
// intervals of the refresh as measured: the median time between the bare program's presents.
// The machine's load average (/proc/loadavg) is printed before and after, and each program's
// presses that no frame read.
//
//   latency --game build/stairfall --bare build/bench/bare_sdl [--presses 40] [--rounds 2]
//           [--window 540x960] [--renderer software|default] [--vsync on|off] [--env NAME=VALUE]...
//
// Both programs write their frame times through STAIRFALL_FRAMETIMES, with the count of keys
// read by each present. The game starts in the menu with the bot playing (--scene MenuScene
// --autoplay): its frames are a run's. Before the first press each program has its window up
// and has presented for a second (waited for, up to a minute).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "WindowBench.h"

namespace {

// The damage extension's client library, loaded when it is there (its development headers need
// not be): the few calls and the one event used, as libXdamage declares them.
struct DamageNotify {
  int type;
  unsigned long serial;
  Bool send_event;
  Display* display;
  Drawable drawable;
  XID damage;
  int level;
  Bool more;
  Time timestamp;
  XRectangle area, geometry;
};
struct DamageLib {
  Bool (*query)(Display*, int*, int*) = nullptr;
  XID (*create)(Display*, Drawable, int) = nullptr;
  void (*destroy)(Display*, XID) = nullptr;
  int eventBase = -1;

  bool Load(Display* x) {
    void* lib = ::dlopen("libXdamage.so.1", RTLD_NOW);
    if (!lib) return false;
    query = reinterpret_cast<Bool (*)(Display*, int*, int*)>(::dlsym(lib, "XDamageQueryExtension"));
    create = reinterpret_cast<XID (*)(Display*, Drawable, int)>(::dlsym(lib, "XDamageCreate"));
    destroy = reinterpret_cast<void (*)(Display*, XID)>(::dlsym(lib, "XDamageDestroy"));
    int errorBase = 0;
    return query && create && destroy && query(x, &eventBase, &errorBase);
  }
};
constexpr int kDamageReportRawRectangles = 0;

struct Figures {
  std::vector<double> ms;      // press to the present that read it
  std::vector<double> shown;   // press to that frame's picture in the X server
  double waitMs = 0;           // press to the start of the frame that read it (summed)
  int lost = 0;                // presses no present read
  int unmatched = 0;           // presses whose frame's picture was not seen arriving
  std::vector<double> intervals;  // between presents, ms
};

// The server's clock (milliseconds, 32 bits) against CLOCK_MONOTONIC: Xvfb stamps its events
// from CLOCK_MONOTONIC, so the offset is the wrap of the 32-bit count. Checked against the
// arrival of events read at once (see Settle).
uint64_t ServerMsToNs(Time t, uint64_t near) {
  const uint64_t nearMs = near / 1'000'000;
  uint64_t ms = (nearMs & ~0xFFFFFFFFull) | static_cast<uint32_t>(t);
  if (ms > nearMs + 0x80000000ull) ms -= 0x100000000ull;
  else if (ms + 0x80000000ull < nearMs) ms += 0x100000000ull;
  // A stamp is the whole millisecond the event came in: taken as its middle.
  return ms * 1'000'000 + 500'000;
}

// The top-level window of process `pid` (_NET_WM_PID, which SDL sets), or 0.
Window WindowOf(Display* x, pid_t pid) {
  const Atom wmPid = XInternAtom(x, "_NET_WM_PID", False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, children[i], wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
            Success &&
        data && items == 1 && format == 32 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
      found = children[i];
    if (data) XFree(data);
  }
  if (children) XFree(children);
  return found;
}

// Pictures put into the watched window: the server's time of each, in CLOCK_MONOTONIC ns.
struct Watch {
  Display* x = nullptr;
  DamageLib* damage = nullptr;
  Window window = 0;
  XID handle = 0;
  std::vector<uint64_t> puts;
  std::vector<double> lagMs;  // arrival less the server's stamp, for events read at once

  // Takes in what has come; `prompt` when the caller has been waiting on the connection.
  void Drain(bool prompt) {
    while (XPending(x)) {
      XEvent e;
      XNextEvent(x, &e);
      if (e.type != damage->eventBase) continue;
      const auto& d = *reinterpret_cast<DamageNotify*>(&e);
      if (d.drawable != window) continue;
      const uint64_t now = bench::MonotonicNs();
      const uint64_t at = ServerMsToNs(d.timestamp, now);
      puts.push_back(at);
      if (prompt) lagMs.push_back((static_cast<double>(now) - static_cast<double>(at)) / 1e6);
    }
  }
  // Waits on the connection until `untilNs`, taking events in as they come.
  void WaitUntil(uint64_t untilNs) {
    for (uint64_t now = bench::MonotonicNs(); now < untilNs; now = bench::MonotonicNs()) {
      pollfd p{ConnectionNumber(x), POLLIN, 0};
      ::poll(&p, 1, static_cast<int>((untilNs - now) / 1'000'000 + 1));
      Drain(true);
    }
  }
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs `args` with `env`, presses `presses` keys into its window and adds the latencies.
bool Measure(Display* x, DamageLib* damage, const std::vector<std::string>& args,
             const std::vector<std::string>& env, const std::string& timesFile, int presses, std::mt19937& rng,
             Figures& out, std::vector<double>& lags) {
  std::remove(timesFile.c_str());
  const pid_t pid = bench::Spawn(args, env, timesFile);
  Watch w;
  w.x = x;
  w.damage = damage;
  // Its window up and a second of presents (bounded: a minute), and at least 2.5 s from the
  // start, as a player's first key would come.
  const uint64_t started = bench::MonotonicNs();
  const uint64_t deadline = started + 60'000'000'000ull;
  // SDL may make the window again as the renderer comes up: the one watched is the one the
  // process has once it has settled.
  for (uint64_t t = bench::MonotonicNs(); t < deadline; t = bench::MonotonicNs()) {
    const Window now = WindowOf(x, pid);
    if (now && now != w.window) {
      w.window = now;
      w.puts.clear();
      if (damage) w.handle = damage->create(x, w.window, kDamageReportRawRectangles);
      XSync(x, False);
    }
    w.WaitUntil(t + 100'000'000ull);
    if (t >= started + 2'500'000'000ull && w.window && (!damage || w.puts.size() >= 60)) break;
  }
  // The window opens in the middle of the screen; the pointer over it gives it the keys.
  const int sw = DisplayWidth(x, DefaultScreen(x)), sh = DisplayHeight(x, DefaultScreen(x));
  XTestFakeMotionEvent(x, DefaultScreen(x), sw / 2, sh / 2, 0);
  XSync(x, False);
  w.lagMs.clear();
  const KeyCode key = XKeysymToKeycode(x, XK_Right);
  std::uniform_int_distribution<int> jitter(0, 16'667);
  std::vector<uint64_t> pressedAt;
  for (int i = 0; i < presses; ++i) {
    w.WaitUntil(bench::MonotonicNs() + 150'000'000ull + static_cast<uint64_t>(jitter(rng)) * 1000);
    const uint64_t t = bench::MonotonicNs();
    XTestFakeKeyEvent(x, key, True, 0);
    XFlush(x);
    pressedAt.push_back(t);
    w.WaitUntil(t + 30'000'000ull);
    XTestFakeKeyEvent(x, key, False, 0);
    XFlush(x);
  }
  w.WaitUntil(bench::MonotonicNs() + 500'000'000ull);
  // (Gone already with its window when the program made its window again: the error is ignored.)
  if (w.handle) damage->destroy(x, w.handle);
  XSync(x, False);
  w.Drain(false);
  lags.insert(lags.end(), w.lagMs.begin(), w.lagMs.end());
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const std::vector<bench::FrameLine> frames = bench::ReadFrameTimes(timesFile);
  if (frames.empty() || frames.front().fields < 4) return false;

  // Each presented frame's picture: the first put into the window at or after its start (the
  // server's stamp is whole milliseconds) and no later than its present's return, each put
  // taken by one frame, in order.
  std::vector<uint64_t> shownAt(frames.size(), 0);
  size_t p = 0;
  for (size_t f = 0; f < frames.size(); ++f) {
    const uint64_t from = frames[f].start / 1'000'000 * 1'000'000, to = frames[f].presented + 1'000'000;
    while (p < w.puts.size() && w.puts[p] < from) ++p;
    if (p < w.puts.size() && w.puts[p] <= to) shownAt[f] = std::max(w.puts[p++], frames[f].start);
  }
  for (size_t f = 1; f < frames.size(); ++f)
    if (frames[f].presented > pressedAt.front() && frames[f].presented < pressedAt.back())
      out.intervals.push_back(static_cast<double>(frames[f].presented - frames[f - 1].presented) / 1e6);

  // The n-th press is read by the first present whose count of keys passed n. A press the
  // window never took leaves the count short: those are counted as not read from the end.
  size_t f = 0;
  const uint64_t base = frames.front().keys;
  for (int i = 0; i < presses; ++i) {
    const uint64_t wanted = base + static_cast<uint64_t>(i) + 1;
    while (f < frames.size() && frames[f].keys < wanted) ++f;
    if (f == frames.size()) {
      ++out.lost;
      continue;
    }
    const uint64_t at = pressedAt[static_cast<size_t>(i)];
    if (frames[f].presented < at) {
      ++out.lost;  // read before it was pressed: the count is off, the press is not ours
      continue;
    }
    out.ms.push_back(static_cast<double>(frames[f].presented - at) / 1e6);
    if (shownAt[f] >= at) out.shown.push_back(static_cast<double>(shownAt[f] - at) / 1e6);
    else ++out.unmatched;
    if (frames[f].start > at) out.waitMs += static_cast<double>(frames[f].start - at) / 1e6;
  }
  return true;
}

struct Summary {
  double mean = 0, median = 0, best = 0, worst = 0;
};
Summary Summarise(std::vector<double> v) {
  Summary s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  for (double d : v) s.mean += d;
  s.mean /= static_cast<double>(v.size());
  s.median = v[v.size() / 2];
  s.best = v.front();
  s.worst = v.back();
  return s;
}

void Row(const char* what, const Figures& f, double interval) {
  if (f.ms.empty()) {
    std::printf("| %s | not measured | | | |\n", what);
    return;
  }
  const Summary r = Summarise(f.ms), s = Summarise(f.shown);
  const double wait = f.waitMs / static_cast<double>(f.ms.size());
  std::printf("| %s | %.1f (%.2f) | %.1f (%.2f) | %.1f / %.1f | ", what, r.mean, r.mean / interval, r.median,
              r.median / interval, r.best, r.worst);
  if (f.shown.empty()) std::printf("not measured | | ");
  else
    std::printf("%.1f (%.2f) | %.1f (%.2f) / %.1f / %.1f | ", s.mean, s.mean / interval, s.median, s.median / interval,
                s.best, s.worst);
  std::printf("%.1f | %zu (%d not read, %d pictures not seen) |\n", wait, f.ms.size(), f.lost, f.unmatched);
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double a = 0, b = 0, c = 0;
  in >> a >> b >> c;
  char text[64];
  std::snprintf(text, sizeof text, "%.1f %.1f %.1f", a, b, c);
  return text;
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
  if (presses < 1 || rounds < 1) return 2;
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
  // A window gone while it is looked at or watched is no failure of the run.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Display* x = XOpenDisplay(display.c_str());
  int ev = 0, er = 0, major = 0, minor = 0;
  if (!x || !XTestQueryExtension(x, &ev, &er, &major, &minor)) {
    std::fprintf(stderr, "latency: no XTest on %s\n", display.c_str());
    return 1;
  }
  DamageLib damageLib;
  DamageLib* damage = damageLib.Load(x) ? &damageLib : nullptr;
  if (!damage) std::fprintf(stderr, "latency: no damage extension (libXdamage.so.1): pictures not timed\n");
  std::vector<std::string> env = bench::ProgramEnv(display, renderer, vsync, argc, argv);

  const std::string loadBefore = LoadAverage();
  std::mt19937 rng(7);
  Figures g, b;
  std::vector<double> lags;
  bool ok = true;
  // Each run's own figures too: the spread from run to run.
  std::vector<Figures> runs;
  for (int r = 0; r < rounds && ok; ++r) {
    Figures gr, br;
    ok = Measure(x, damage, {bare, "--frames", "100000"}, env, dir + "/bare.txt", presses, rng, br, lags) &&
         Measure(x, damage, {game, "--scene", "MenuScene", "--autoplay", "--data-dir", dir + "/data"}, env,
                 dir + "/game.txt", presses, rng, gr, lags);
    for (auto [from, to] : {std::pair<Figures*, Figures*>{&gr, &g}, {&br, &b}}) {
      to->ms.insert(to->ms.end(), from->ms.begin(), from->ms.end());
      to->shown.insert(to->shown.end(), from->shown.begin(), from->shown.end());
      to->intervals.insert(to->intervals.end(), from->intervals.begin(), from->intervals.end());
      to->waitMs += from->waitMs;
      to->lost += from->lost;
      to->unmatched += from->unmatched;
    }
    runs.push_back(std::move(gr));
    runs.push_back(std::move(br));
  }
  const std::string loadAfter = LoadAverage();
  XCloseDisplay(x);
  ::kill(xvfb, SIGTERM);
  ::waitpid(xvfb, nullptr, 0);
  if (!ok) {
    std::fprintf(stderr, "latency: a program wrote no frame times with keys\n");
    return 1;
  }
  // The refresh as the bare program's presents keep it (with vsync: SDL's or the display's).
  const double measured = Median(b.intervals);
  const double interval = measured > 2 ? measured : 1000.0 / 60.0;
  std::printf("renderer: %s, vsync %s, window %dx%d, %d presses x %d rounds, display %s\n", renderer.c_str(),
              vsync.c_str(), winW, winH, presses, rounds, display.c_str());
  std::printf("interval: %.2f ms (the bare program's median between presents; the game's %.2f)\n", interval,
              Median(g.intervals));
  std::printf("load average (1, 5, 15 min): %s before, %s after\n", loadBefore.c_str(), loadAfter.c_str());
  if (!lags.empty())
    std::printf("server stamps: events read at once arrived %.2f ms after their stamp (median; %zu events)\n",
                Median(lags), lags.size());
  std::printf("\nms (intervals)\n| program | to present: mean | median | best / worst | to picture: mean | median / best "
              "/ worst | press to frame start | presses |\n|---|---:|---:|---:|---:|---:|---:|---:|\n");
  Row("game", g, interval);
  Row("bare SDL", b, interval);
  std::printf("\neach run, in turn (mean, intervals; to present / to picture):\n");
  for (size_t r = 0; r + 1 < runs.size(); r += 2) {
    const Summary gp = Summarise(runs[r].ms), gs = Summarise(runs[r].shown);
    const Summary bp = Summarise(runs[r + 1].ms), bs = Summarise(runs[r + 1].shown);
    std::printf("run %zu: bare %.2f / %.2f, game %.2f / %.2f\n", r / 2 + 1, bp.mean / interval, bs.mean / interval,
                gp.mean / interval, gs.mean / interval);
  }
  std::string cleanup = "rm -rf '" + dir + "'";
  if (std::system(cleanup.c_str()) != 0) return 0;
  return 0;
}
