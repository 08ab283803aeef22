// The run file on its own: a recording survives the trip through its bytes, and every kind of
// damage (cut short, a wrong checksum, another program's file, a newer format, impossible counts
// behind a good checksum) is refused with a reason, never read past.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "run/RunRecording.h"

namespace sf {
namespace {

RunRecording SmallRun() {
  RunRecording run;
  run.gameVersion = "1.0.0";
  run.start.code = "K7QX2M9B";
  run.start.record.gem = 12;
  run.start.mode = 1;
  run.start.level = 3;
  run.start.gameTime = 12.5;
  run.start.realTime = 12.5;
  run.start.physicsCarry = 0.0125;
  // The events of a frame are added in order. Three steady headless frames, two window frames that vary, and input in between.
  const float deltas[] = {1.0f / 60, 1.0f / 60, 1.0f / 60, runfile::RoundDelta(0.0171f), runfile::RoundDelta(0.0158f)};
  for (float dt : deltas) run.frames.push_back({dt, dt, 0, 0});
  auto add = [&](size_t frame, RunEvent e) {
    run.frames[frame].firstEvent = static_cast<uint32_t>(run.events.size()) - run.frames[frame].eventCount;
    run.events.push_back(e);
    ++run.frames[frame].eventCount;
  };
  add(1, {RunEvent::Kind::Tap, 540, 1700, "", false});
  add(1, {RunEvent::Kind::Key, 0, 0, "space", false});
  // A press and its release where it happened, a key down and up (Enter clicks on the way up).
  add(2, {RunEvent::Kind::Press, 300, 400, "", false});
  add(2, {RunEvent::Kind::Release, 300.5f, 401, "", false});
  add(2, {RunEvent::Kind::KeyDown, 0, 0, "return", false});
  add(2, {RunEvent::Kind::KeyUp, 0, 0, "return", false});
  add(3, {RunEvent::Kind::Background, 0, 0, "", false});
  add(3, {RunEvent::Kind::Drag, 100.5f, 20, "", false});
  add(4, {RunEvent::Kind::AdFinish, 0, 0, "skipped", false});
  add(4, {RunEvent::Kind::Tap, 540, 1700, "", false});  // the same button and key again
  add(4, {RunEvent::Kind::Key, 0, 0, "space", false});
  run.trailingFirst = static_cast<uint32_t>(run.events.size());
  run.events.push_back({RunEvent::Kind::Background, 0, 0, "", false});
  run.trailingCount = 1;
  // A step right, a step left, and a respawn back up (which takes the long form).
  run.moves = {{1, 1.5f, -2.5f}, {3, 0, -5}, {4, 1.5f, -2.5f}};
  run.deathFrame = 4;
  run.outcome = {3, 2, 0, 1};
  run.leftScene = true;
  return run;
}

// The checksum made good again after a change behind it.
std::vector<uint8_t> Resealed(std::vector<uint8_t> bytes) {
  const size_t body = bytes.size() - 4;
  uint32_t crc = runfile::Crc32(std::span<const uint8_t>(bytes.data(), body));
  for (int i = 0; i < 4; ++i) bytes[body + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
  return bytes;
}

// Where the frame count stands: after the magic, the version, two texts and the start.
size_t FrameCountAt(const RunRecording& run) {
  return 5 + 1 + run.gameVersion.size() + 1 + run.start.code.size() + 33 + 1 + 4 + 1 + 8 + 8 + 8;
}

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[at + static_cast<size_t>(i)]) << (8 * i);
  return v;
}
// The mode byte: before the level, the ads' byte and the three clocks.
size_t ModeAt(const RunRecording& run) { return FrameCountAt(run) - (1 + 4 + 1 + 24); }
// The move count: after the frame count, the stream's length and the stream.
size_t MoveCountAt(const RunRecording& run, const std::vector<uint8_t>& b) {
  const size_t counts = FrameCountAt(run);
  return counts + 8 + GetU32(b, counts + 4);
}
// The death frame: before the outcome's four numbers, the scene byte and the checksum.
size_t DeathFrameAt(const std::vector<uint8_t>& b) { return b.size() - 4 - 1 - 16 - 4; }

TEST(RunFile, ARecordingComesBackAsItWasWritten) {
  const RunRecording run = SmallRun();
  RunRecording back;
  ASSERT_EQ(runfile::Decode(runfile::Encode(run), back), "");
  EXPECT_EQ(back.start.code, run.start.code);
  EXPECT_EQ(back.start.record, run.start.record);
  EXPECT_EQ(back.start.physicsCarry, run.start.physicsCarry);
  ASSERT_EQ(back.frames.size(), run.frames.size());
  for (size_t i = 0; i < run.frames.size(); ++i) {
    EXPECT_EQ(back.frames[i].dt, run.frames[i].dt) << "frame " << i;
    ASSERT_EQ(back.frames[i].eventCount, run.frames[i].eventCount) << "frame " << i;
    for (uint32_t e = 0; e < run.frames[i].eventCount; ++e)
      EXPECT_EQ(back.events[back.frames[i].firstEvent + e], run.events[run.frames[i].firstEvent + e]) << "frame " << i;
  }
  ASSERT_EQ(back.trailingCount, 1u);
  EXPECT_EQ(back.events[back.trailingFirst].kind, RunEvent::Kind::Background);
  EXPECT_EQ(back.moves, run.moves);
  EXPECT_EQ(back.deathFrame, 4);
  EXPECT_EQ(back.outcome, run.outcome);
  EXPECT_TRUE(back.leftScene);
}

TEST(RunFile, DamagedFilesAreRefusedWithAReason) {
  const RunRecording run = SmallRun();
  const std::vector<uint8_t> good = runfile::Encode(run);
  const size_t counts = FrameCountAt(run);
  struct Case {
    const char* what;
    std::function<std::vector<uint8_t>()> bytes;
    const char* reasonHas;
  };
  const Case cases[] = {
      {"an empty file", [] { return std::vector<uint8_t>{}; }, "not a Stairfall run file"},
      {"another program's file", [] { return std::vector<uint8_t>{0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6}; },
       "not a Stairfall run file"},
      {"a newer format", [&] { auto b = good; b[4] = runfile::kVersion + 1; return b; }, "newer game"},
      {"an older format", [&] { auto b = good; b[4] = 0; return b; }, "does not read"},
      {"cut short", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)); },
       "checksum"},
      {"one byte changed", [&] { auto b = good; b[counts + 9] ^= 0x40; return b; }, "checksum"},
      {"a huge frame count", [&] { auto b = good; PutU32(b, counts, 0xffffffffu); return Resealed(b); },
       "more than the"},
      {"fewer frames than it says", [&] { auto b = good; PutU32(b, counts, 6); return Resealed(b); }, "not the 6"},
      {"more frames than it says", [&] { auto b = good; PutU32(b, counts, 4); return Resealed(b); }, "more frames"},
      {"no frames", [&] { auto b = good; PutU32(b, counts, 0); return Resealed(b); }, "no frames"},
      {"a frame stream longer than the file",
       [&] { auto b = good; PutU32(b, counts + 4, 1u << 30); return Resealed(b); }, "cut short"},
      {"an unknown mark in the frames", [&] { auto b = good; b[counts + 8] = 0xee; return Resealed(b); }, "unknown mark"},
      {"bytes after the run", [&] { auto b = good; b.insert(b.end() - 4, 7); return Resealed(b); }, "more than a run"},
      // Behind a good checksum: each field's own check.
      {"an unknown mode", [&] { auto b = good; b[ModeAt(run)] = 2; return Resealed(b); }, "mode 2"},
      {"impossible clocks", [&] { auto b = good; b[ModeAt(run) + 6 + 7] = 0xff; return Resealed(b); }, "clocks"},
      {"the death after the last frame",
       [&] { auto b = good; PutU32(b, DeathFrameAt(b), static_cast<uint32_t>(run.frames.size())); return Resealed(b); },
       "end lies outside"},
      {"a death before the first frame",
       [&] { auto b = good; PutU32(b, DeathFrameAt(b), static_cast<uint32_t>(-2)); return Resealed(b); },
       "end lies outside"},
      {"more moves than the bytes hold",
       [&] { auto b = good; PutU32(b, MoveCountAt(run, b), 1u << 24); return Resealed(b); }, "more than fit"},
      {"a move after the last frame",
       [&] {
         auto b = good;
         // The first move is one byte: its frames since the start in the low six bits.
         b[MoveCountAt(run, b) + 4] = static_cast<uint8_t>((b[MoveCountAt(run, b) + 4] & 0x40) | 0x3f);
         return Resealed(b);
       },
       "outside the run"},
      {"an unknown mark in the moves", [&] { auto b = good; b[MoveCountAt(run, b) + 4] = 0x81; return Resealed(b); },
       "unknown mark"},
      {"a run code off the alphabet", [&] { auto b = good; b[5 + 1 + run.gameVersion.size() + 1] = 'O'; return Resealed(b); },
       "run code"},
  };
  for (const Case& c : cases) {
    RunRecording out;
    std::string why = runfile::Decode(c.bytes(), out);
    EXPECT_NE(why.find(c.reasonHas), std::string::npos) << c.what << ": '" << why << "'";
  }
}

// The stream's short forms end where their numbers stop fitting: each case sits on such an
// edge (and one past it), and must come back frame for frame and move for move.
TEST(RunFile, NumbersAtTheEdgesOfTheShortFormsComeBackExactly) {
  const float u = static_cast<float>(runfile::kDeltaUnit);
  struct Case {
    const char* what;
    std::vector<float> deltas;          // one frame each
    std::vector<uint32_t> moveGaps;     // frames between a stair step and the one before
  };
  auto steady = [](size_t n, float dt) { return std::vector<float>(n, dt); };
  auto then = [](std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"steps 63, 64 and 65 frames after the last", steady(200, 1.0f / 60), {63, 64, 65}},
      {"a step in the first frame, then one 1 frame later", steady(3, 1.0f / 60), {0, 1}},
      {"64, 65 and 128 frames alike", then(then(steady(65, 1.0f / 60), steady(66, 1.0f / 30)), steady(129, 1.0f / 60)),
       {}},
      {"a delta 64 units below the last, then 63 and 64 above",
       {runfile::RoundDelta(0.02f), runfile::RoundDelta(0.02f - 64 * u), runfile::RoundDelta(0.02f - 1 * u),
        runfile::RoundDelta(0.02f + 63 * u), runfile::RoundDelta(0.02f + 127 * u)},
       {}},
      {"deltas of 127, 128 and 16384 units", {127 * u, 128 * u, 16384 * u, 128 * u}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunRecording run = SmallRun();
    run.frames.clear();
    run.events.clear();
    run.trailingFirst = run.trailingCount = 0;
    for (float dt : c.deltas) run.frames.push_back({dt, dt, 0, 0});
    // Taps at five places: the fifth pushes the first out of those a repeat may name.
    for (size_t i = 0; i < run.frames.size(); ++i) {
      run.frames[i].firstEvent = static_cast<uint32_t>(run.events.size());
      if (i % 7 != 3) continue;
      run.events.push_back({RunEvent::Kind::Tap, 128.0f * static_cast<float>(i % 5), 1700, "", false});
      run.frames[i].eventCount = 1;
    }
    run.moves.clear();
    uint32_t frame = 0;
    float x = 0, y = 0;
    for (size_t i = 0; i < c.moveGaps.size(); ++i) {
      frame += c.moveGaps[i];
      x += i % 2 ? -1.5f : 1.5f;
      y -= 2.5f;
      run.moves.push_back({frame, x, y});
    }
    run.deathFrame = -1;
    RunRecording back;
    ASSERT_EQ(runfile::Decode(runfile::Encode(run), back), "");
    ASSERT_EQ(back.frames.size(), run.frames.size());
    for (size_t i = 0; i < run.frames.size(); ++i) {
      ASSERT_EQ(back.frames[i].dt, run.frames[i].dt) << "frame " << i;
      ASSERT_EQ(back.frames[i].realDt, run.frames[i].realDt) << "frame " << i;
      ASSERT_EQ(back.frames[i].eventCount, run.frames[i].eventCount) << "frame " << i;
      for (uint32_t e = 0; e < run.frames[i].eventCount; ++e)
        ASSERT_EQ(back.events[back.frames[i].firstEvent + e], run.events[run.frames[i].firstEvent + e]) << "frame " << i;
    }
    EXPECT_EQ(back.moves, run.moves);
  }
}

// Whatever part of a good file is cut off or changed, the reader answers (the sanitizer build
// sees that it never reads past the bytes).
TEST(RunFile, EveryCutAndEveryFlippedByteIsAnswered) {
  const std::vector<uint8_t> good = runfile::Encode(SmallRun());
  for (size_t n = 0; n < good.size(); ++n) {
    RunRecording out;
    EXPECT_NE(runfile::Decode(std::span<const uint8_t>(good.data(), n), out), "") << "cut to " << n << " bytes";
  }
  for (size_t i = 5; i + 4 < good.size(); ++i) {
    std::vector<uint8_t> b = good;
    b[i] ^= 0xff;
    RunRecording out;
    runfile::Decode(Resealed(b), out);  // refused or read, within the bytes
  }
}

}  // namespace
}  // namespace sf
