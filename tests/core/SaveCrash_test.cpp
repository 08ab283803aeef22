// A save killed at any moment leaves a whole record on disk: a child process saves in a loop,
// the parent kills it with SIGKILL at a random moment, then reads the file back.
// STAIRFALL_CRASH_ROUNDS sets the number of kills (50 by default; 1000 for the long run).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "core/PlayerData.h"
#include "core/PlayerDataCodec.h"
#include "platform/storage/File.h"
#include "support/TempDir.h"

namespace sf {
namespace {

// Record number k, with every field derived from k so that a record torn from two writes, or
// a field lost, no longer matches its own number.
PlayerData NumberedRecord(int32_t k) {
  PlayerData d;
  d.first_shown_howToPlay = (k % 2) == 1;
  d.coin = k;
  d.gem = -k;
  d.best_score = k * 3;
  d.volume_bgm = static_cast<float>(k % 101) / 100.0f;
  d.volume_sfx = 1.0f - d.volume_bgm;
  d.progress_lv = k + 1;
  d.lastTimestamp_timming = 1'700'000'000'000LL + k;
  return d;
}

int Rounds() {
  const char* env = std::getenv("STAIRFALL_CRASH_ROUNDS");
  int rounds = env ? std::atoi(env) : 0;
  return rounds > 0 ? rounds : 50;
}

TEST(SaveCrash, KilledSavesLeaveAWholeRecord) {
  test::TempDir dir("stairfall-crash");
  ASSERT_FALSE(dir.path().empty()) << "no temporary folder";
  const std::string path = dir / "save.dat";

  const int rounds = Rounds();
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMicros(0, 3000);
  SCOPED_TRACE("seed " + std::to_string(seed));

  ASSERT_TRUE(WriteFileAtomic(path, EncodePlayerData(NumberedRecord(0))).ok);
  constexpr int32_t kPerRound = 1'000'000;

  for (int round = 1; round <= rounds; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const int32_t first = round * kPerRound;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      // Saves this round's records, alternating fields, until killed; tells the parent once
      // the first one is on disk.
      for (int32_t k = first;; ++k) {
        if (!WriteFileAtomic(path, EncodePlayerData(NumberedRecord(k))).ok) ::_exit(3);
        if (k == first) {
          char c = 1;
          if (::write(ready[1], &c, 1) != 1) ::_exit(4);
        }
        if (k == first + kPerRound - 1) k = first;  // stay within this round's numbers
      }
    }
    ::close(ready[1]);
    char c = 0;
    const bool started = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    if (started) ::usleep(static_cast<useconds_t>(delayMicros(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(started) << "round " << round << ": the saving process ended early, status " << status;
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the saving process stopped by itself";

    FileReadResult read = ReadWholeFile(path);
    ASSERT_TRUE(read.bytes) << "round " << round << ": " << read.error;
    PlayerDataDecodeResult decoded = DecodePlayerData(*read.bytes);
    ASSERT_TRUE(decoded.data) << "round " << round << ": " << decoded.error;
    const int32_t k = decoded.data->coin;
    EXPECT_GE(k, first) << "round " << round << ": a record from before this round's first save";
    ASSERT_EQ(*decoded.data, NumberedRecord(k)) << "round " << round << ": record " << k << " is torn";
  }
}

}  // namespace
}  // namespace sf
