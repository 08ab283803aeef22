// A long headless game against its own start: the bot plays from the intro on, as
// `stairfall --headless --autoplay` does, for a million frames; every frame is timed, and the
// frames of an early window are set beside those of a late one. A game whose frame grows with
// the length of the run (a record that only grows, a list walked from its front) shows a ratio
// above 1 here. Nothing is drained between frames: the records kept for the automation
// interface fill as they do in a long session that never asks for them.
//
//   long_run [--frames 1000000] [--early 1000 10000] [--late 900000 1000000] [--seed 1]
//
// Prints one table (median, 99th percentile, worst and mean of each window, and the ratios).
// The log is kept, not echoed. Figures: docs/PERFORMANCE.md.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/services/Services.h"
#include "scenes/Scenes.h"
#include "support/AssetRoot.h"
#include "world/AutoPlayer.h"

namespace {

struct Window {
  uint64_t from = 0, to = 0;  // frames [from, to)
  std::vector<double> us;     // each frame's time
};

struct Stats {
  double median = 0, p99 = 0, worst = 0, mean = 0;
};

Stats Summarise(std::vector<double> v) {
  Stats s;
  if (v.empty()) return s;
  double sum = 0;
  for (double x : v) sum += x;
  s.mean = sum / static_cast<double>(v.size());
  std::sort(v.begin(), v.end());
  s.median = v[v.size() / 2];
  s.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
  s.worst = v.back();
  return s;
}

int Usage() {
  std::fprintf(stderr, "usage: long_run [--frames N] [--early FROM TO] [--late FROM TO] [--seed N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t frames = 1'000'000;
  Window early{1'000, 10'000, {}}, late{900'000, 1'000'000, {}};
  unsigned seed = 1;
  for (int i = 1; i < argc; ++i) {
    auto need = [&](int n) { return i + n < argc; };
    if (!std::strcmp(argv[i], "--frames") && need(1)) frames = std::strtoull(argv[++i], nullptr, 10);
    else if (!std::strcmp(argv[i], "--early") && need(2)) {
      early.from = std::strtoull(argv[++i], nullptr, 10);
      early.to = std::strtoull(argv[++i], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--late") && need(2)) {
      late.from = std::strtoull(argv[++i], nullptr, 10);
      late.to = std::strtoull(argv[++i], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--seed") && need(1)) seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    else return Usage();
  }
  if (early.from >= early.to || late.from >= late.to || late.to > frames) return Usage();
  early.us.reserve(early.to - early.from);
  late.us.reserve(late.to - late.from);

  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("sf_long_run_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  sf::Application::SetPersistentDataPath(dir.string());
  sf::Resources::SetAssetRoot(sf::test::AssetRoot());
  sf::Log::SetEcho(false);
  sf::Random::Seed(seed);
  sf::Advertising::SetReady(true);

  int status = 0;
  {
    sf::Engine engine;
    sf::DeviceClock::Set(1'700'000'000);
    sf::RegisterScenes(engine);
    std::unique_ptr<sf::Backend> backend = sf::MakeHeadlessBackend({});
    std::string error;
    if (!backend->Open(error)) {
      std::fprintf(stderr, "long_run: %s\n", error.c_str());
      return 1;
    }
    engine.LoadSceneNow(0);
    sf::AutoPlayer::Install(/*humanPace=*/false);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (uint64_t f = 0; f < frames; ++f) {
      const auto t0 = Clock::now();
      backend->Frame();
      const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
      if (f >= early.from && f < early.to) early.us.push_back(us);
      if (f >= late.from && f < late.to) late.us.push_back(us);
    }
    const double total = std::chrono::duration<double>(Clock::now() - start).count();

    const Stats a = Summarise(early.us), b = Summarise(late.us);
    std::printf("%llu frames in %.1f s; the bot made %d presses\n", static_cast<unsigned long long>(frames), total,
                sf::FindComponent<sf::AutoPlayer>("AutoPlayer") ? sf::FindComponent<sf::AutoPlayer>("AutoPlayer")->presses() : -1);
    std::printf("| frames | median | p99 | worst | mean |\n|---|---:|---:|---:|---:|\n");
    std::printf("| %llu-%llu | %.2f us | %.2f us | %.0f us | %.2f us |\n", static_cast<unsigned long long>(early.from),
                static_cast<unsigned long long>(early.to), a.median, a.p99, a.worst, a.mean);
    std::printf("| %llu-%llu | %.2f us | %.2f us | %.0f us | %.2f us |\n", static_cast<unsigned long long>(late.from),
                static_cast<unsigned long long>(late.to), b.median, b.p99, b.worst, b.mean);
    if (a.median > 0 && a.mean > 0)
      std::printf("| late / early | %.2f | %.2f | %.2f | %.2f |\n", b.median / a.median, b.p99 / a.p99,
                  b.worst / a.worst, b.mean / a.mean);
  }
  fs::remove_all(dir);
  return status;
}
