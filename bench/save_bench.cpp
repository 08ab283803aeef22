// One save of the player's record (atomic: temp file, fsync, rename, directory fsync) and one
// load, on the machine's real disk. A time-limit run saves on every stair that beats the best
// score, so a save has to fit easily inside a 16.7 ms frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "core/PlayerDataFile.h"

namespace {

std::string BenchDir() {
  auto dir = std::filesystem::temp_directory_path() / ("sf_save_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir.string();
}

void BM_SavePlayerData(benchmark::State& state) {
  std::string path = BenchDir() + "/save.dat";
  sf::PlayerData d;
  for (auto _ : state) {
    ++d.best_score;
    if (!sf::SavePlayerDataFile(path, d).ok) state.SkipWithError("save failed");
  }
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

void BM_LoadPlayerData(benchmark::State& state) {
  std::string path = BenchDir() + "/save.dat";
  sf::SavePlayerDataFile(path, sf::PlayerData{});
  for (auto _ : state) benchmark::DoNotOptimize(sf::LoadPlayerDataFile(path));
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

BENCHMARK(BM_SavePlayerData)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPlayerData)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
