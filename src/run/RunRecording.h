#pragma once
// A recorded run and its file: what the run started from, every frame's deltas and the input
// the frame handled, the character's moves (the ghost walks them; a replay checks against them)
// and how the run ended. The byte layout is in docs/replays.md.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/PlayerData.h"
#include "platform/storage/File.h"

namespace sf {

/// What a frame took from outside: UI input (handled in the input phase) and what happened
/// between the frames before it (the application's pause, the ad stand-in's outcome).
struct RunEvent {
  enum class Kind : uint8_t { Tap, Drag, Release, Key, Background, Foreground, AdReady, AdFinish, Press, KeyDown, KeyUp };
  Kind kind = Kind::Tap;
  float x = 0, y = 0;
  /// A key's name; the ad's outcome ("completed", "skipped", "failed").
  std::string text;
  /// AdReady's value.
  bool flag = false;
  bool operator==(const RunEvent&) const = default;
};

struct RunFrame {
  float dt = 0, realDt = 0;
  /// The frame's events: `events[firstEvent]` and the `eventCount` after it.
  uint32_t firstEvent = 0, eventCount = 0;
};

/// The character stood somewhere new (a step, a respawn) at the end of frame `frame` (0-based).
struct RunMove {
  uint32_t frame = 0;
  float x = 0, y = 0;
  bool operator==(const RunMove&) const = default;
};

struct RunStart {
  /// The record as the run read it.
  PlayerData record;
  /// 0 classic (normal), 1 time limit.
  uint8_t mode = 0;
  int32_t level = 0;
  bool adsReady = true;
  std::string code;
  /// The engine's clocks and the physics' unspent time when the run's scene loaded.
  double gameTime = 0, realTime = 0;
  double physicsCarry = 0;
};

struct RunOutcome {
  int32_t level = 0, score = 0, coins = 0, gems = 0;
  bool operator==(const RunOutcome&) const = default;
};

struct RunRecording {
  std::string gameVersion;
  RunStart start;
  std::vector<RunFrame> frames;
  std::vector<RunEvent> events;
  /// Events after the last frame (the game quit on its way out).
  uint32_t trailingFirst = 0, trailingCount = 0;
  std::vector<RunMove> moves;
  /// The frame at whose end the character was first seen dead; -1 when it never died.
  int32_t deathFrame = -1;
  RunOutcome outcome;
  /// The run ended by leaving the game scene (home, restart); false: the game ended in it.
  bool leftScene = false;
};

namespace runfile {

/// The recordings' folder in the data directory, and the files in it: the last run, and the best
/// run of each mode. Every place that names them takes them from here.
inline constexpr const char* kFolder = "runs";
inline constexpr const char* kLast = "last.run";
inline constexpr const char* kBestClassic = "best-classic.run";
inline constexpr const char* kBestTimeLimit = "best-timelimit.run";
inline constexpr const char* kFiles[] = {kLast, kBestClassic, kBestTimeLimit};
/// The best run's file for a game mode (1: the time limit, else classic).
inline constexpr const char* BestFile(int mode) { return mode == 1 ? kBestTimeLimit : kBestClassic; }

/// The format's version: a file of another version is refused.
inline constexpr uint8_t kVersion = 1;
/// The longest run recorded: an hour at 60 frames a second.
inline constexpr uint32_t kMaxFrames = 60 * 60 * 60;
/// The largest file read.
inline constexpr size_t kMaxBytes = 8u << 20;
/// A delta that changes from frame to frame (the window's clock) is kept in whole steps of this
/// many seconds: the recorder rounds it before the frame runs, so the game plays what is kept.
inline constexpr double kDeltaUnit = 1e-4;

/// `dt` rounded to whole kDeltaUnit steps.
float RoundDelta(float dt);
/// A position as the file keeps it: in whole half units (the stairs lie on them).
int32_t HalfUnits(float v);

std::vector<uint8_t> Encode(const RunRecording& run);
/// Reads a file's bytes; "" on success, else what is wrong ("the checksum does not match").
std::string Decode(std::span<const uint8_t> bytes, RunRecording& run);
/// Reads and decodes the file at `path`: one a person named (Links::Follow), or one of the data
/// directory's own (Links::NotFollow: a link there is refused unread).
std::string Load(const std::string& path, RunRecording& run, Links links = Links::Follow);

/// CRC-32 (the polynomial of zip and PNG).
uint32_t Crc32(std::span<const uint8_t> bytes);

}  // namespace runfile
}  // namespace sf
