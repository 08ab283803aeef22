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
      {"a run code off the alphabet", [&] { auto b = good; b[5 + 1 + run.gameVersion.size() + 1] = 'O'; return Resealed(b); },
       "run code"},
  };
  for (const Case& c : cases) {
    RunRecording out;
    std::string why = runfile::Decode(c.bytes(), out);
    EXPECT_NE(why.find(c.reasonHas), std::string::npos) << c.what << ": '" << why << "'";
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
