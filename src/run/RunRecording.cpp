// The run file: a little-endian byte stream, its layout in docs/replays.md. Every count and
// length read is checked against what is left of the file and against the format's limits
// before anything is kept, so a damaged file is refused with a reason and never read past.
#include "run/RunRecording.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/storage/File.h"
#include "core/RunCode.h"

namespace sf::runfile {
namespace {

constexpr uint8_t kMagic[4] = {'S', 'F', 'R', 'N'};

// The frame stream's tokens. A frame's events come before the frame's own token.
enum Token : uint8_t {
  kStepFirst = 0x00,   // 0x00..0x7f: a frame, its delta the last one's plus (token - 64) units
  kRepeatFirst = 0x80, // 0x80..0xbf: (token - 0x7f) frames with the last frame's deltas
  kUnits = 0xc0,       // a frame: its delta in units (varint), the real delta the same
  kExplicit = 0xc1,    // a frame: both deltas as 32-bit floats
  kTap = 0xd0, kDrag = 0xd1, kRelease = 0xd2, kKey = 0xd3,
  kBackground = 0xd4, kForeground = 0xd5, kAdReady = 0xd6, kAdFinish = 0xd7,
  kTapAgain = 0xd8,    // 0xd8..0xdb: a tap where one of the last four distinct taps was
  kKeyAgain = 0xdc,    // the last key again
  kPress = 0xdd,       // the pointer down at (x, y)
  kReleaseAt = 0xde,   // the pointer let go at (x, y) (kRelease: where does not matter)
  kKeyDown = 0xdf, kKeyUp = 0xe0,  // a key going down, coming up
};
// The tokens 0xd8 to 0xdb are one per kept tap, so a fifth slot would collide with kKeyAgain at
// 0xdc.
constexpr int kTapsKept = 4;
// A move of one stair (1.5 across, 2.5 down: 3 and 5 half units) fits one byte below 0x80: bit 6
// the side (set: left), bits 0-5 the frames since the last move. 0x80: frames, x and y follow.
constexpr uint8_t kMoveAny = 0x80;
// The writer cuts a key's name to this length and the reader refuses a longer one, so both sides
// have to use the same limit.
constexpr size_t kMaxKey = 32;
constexpr size_t kMaxEventsPerFrame = 1024;
// The file keeps an outcome as its index here, so changing the order would change what existing
// files mean.
const char* const kAdOutcomes[] = {"completed", "skipped", "failed"};

// --- writing -------------------------------------------------------------------------------------

struct Writer {
  std::vector<uint8_t> out;
  void U8(uint8_t v) { out.push_back(v); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  void F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    U64(bits);
  }
  // Seven bits a byte, the lowest first, with the top bit set while more follow: 300 is written as
  // 0xac 0x02.
  void Var(uint64_t v) {
    while (v >= 0x80) {
      out.push_back(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
  }
  // The length takes one byte, so a text has to stay below 256 bytes; key names and the game's
  // version are cut to 32 before they get here.
  void Str(const std::string& s) {
    U8(static_cast<uint8_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
};

// The whole number of units `dt` is, when it is exactly that; -1 otherwise.
int64_t UnitsOf(float dt) {
  // Written as a negation so that NaN is turned away too. Ten seconds is also the longest delta
  // the reader accepts.
  if (!(dt >= 0) || dt > 10) return -1;
  const int64_t units = std::llround(static_cast<double>(dt) / kDeltaUnit);
  // Only a delta that comes back as the same float counts: 0.0167f is 167 units, but 1/60 rounds
  // to 167 units, comes back as 0.0167 and gives -1.
  return static_cast<float>(static_cast<double>(units) * kDeltaUnit) == dt ? units : -1;
}

float FromUnits(int64_t units) { return static_cast<float>(static_cast<double>(units) * kDeltaUnit); }

int32_t Half(float v) { return HalfUnits(v); }
// Puts the sign in the lowest bit so that small negative numbers stay short as a varint: 3 becomes
// 6 and -3 becomes 5.
uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t UnZigZag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

// What the last tap and key were, so that a repeat takes one byte.
struct Repeats {
  int taps = 0;  // how many of `tap` are set, the latest first
  float tap[kTapsKept][2] = {};
  std::string key;
  // The slot of a tap at (x, y) among the last ones, or -1; a new one goes in front.
  int Find(float x, float y) const {
    // The bits are compared, not the values, so 0.0 and -0.0 are different taps and a repeat gives
    // back exactly the floats that were recorded.
    for (int i = 0; i < taps; ++i)
      if (std::memcmp(&tap[i][0], &x, 4) == 0 && std::memcmp(&tap[i][1], &y, 4) == 0) return i;
    return -1;
  }
  // Moves a tap to the front: with A, B, C kept, using slot 2 leaves C, A, B. Slot -1 adds a new
  // tap and drops the oldest once four are kept. The writer and the reader must make the same
  // calls in the same order, or a later slot number would name a different tap.
  void Use(int slot, float x, float y) {
    if (slot < 0) {
      slot = taps < kTapsKept ? taps++ : kTapsKept - 1;
    }
    for (int i = slot; i > 0; --i) {
      tap[i][0] = tap[i - 1][0];
      tap[i][1] = tap[i - 1][1];
    }
    tap[0][0] = x;
    tap[0][1] = y;
  }
};

void WriteEvent(Writer& w, const RunEvent& e, Repeats& last) {
  switch (e.kind) {
    case RunEvent::Kind::Tap:
      // The slot is looked up and written before Use reorders the list, because the reader
      // resolves it against the list as it stood before this tap.
      if (int slot = last.Find(e.x, e.y); slot >= 0) {
        w.U8(static_cast<uint8_t>(kTapAgain + slot));
        last.Use(slot, e.x, e.y);
        break;
      }
      last.Use(-1, e.x, e.y);
      w.U8(kTap);
      w.F32(e.x);
      w.F32(e.y);
      break;
    case RunEvent::Kind::Drag: w.U8(kDrag); w.F32(e.x); w.F32(e.y); break;
    case RunEvent::Kind::Release:
      // A release at exactly (0, 0) needs no coordinates: the reader leaves a new event's x and y
      // at 0.
      if (e.x == 0 && e.y == 0) {
        w.U8(kRelease);
      } else {
        w.U8(kReleaseAt);
        w.F32(e.x);
        w.F32(e.y);
      }
      break;
    case RunEvent::Kind::Press: w.U8(kPress); w.F32(e.x); w.F32(e.y); break;
    case RunEvent::Kind::KeyDown:
    case RunEvent::Kind::KeyUp:
      // These leave last.key alone, as the reader does; kKeyAgain repeats only a Key event.
      w.U8(e.kind == RunEvent::Kind::KeyDown ? kKeyDown : kKeyUp);
      w.Str(e.text.substr(0, kMaxKey));
      break;
    case RunEvent::Kind::Key:
      if (!last.key.empty() && e.text.substr(0, kMaxKey) == last.key) {
        w.U8(kKeyAgain);
        break;
      }
      last.key = e.text.substr(0, kMaxKey);
      w.U8(kKey);
      w.Str(last.key);
      break;
    case RunEvent::Kind::Background: w.U8(kBackground); break;
    case RunEvent::Kind::Foreground: w.U8(kForeground); break;
    case RunEvent::Kind::AdReady: w.U8(kAdReady); w.U8(e.flag ? 1 : 0); break;
    case RunEvent::Kind::AdFinish: {
      // An outcome that matches none of the names is written as 2, "failed".
      uint8_t how = 2;
      for (uint8_t i = 0; i < 3; ++i)
        if (e.text == kAdOutcomes[i]) how = i;
      w.U8(kAdFinish);
      w.U8(how);
      break;
    }
  }
}

// Turns the frames into tokens, each frame's events ahead of it. A frame equal to the last one is
// only counted, and the count is written when a different frame, a frame with events or the end
// comes.
std::vector<uint8_t> EncodeFrames(const RunRecording& run) {
  Writer w;
  bool have = false;
  float lastDt = 0, lastReal = 0;
  int64_t lastUnits = -1;
  uint32_t repeats = 0;
  Repeats last;
  auto flushRepeats = [&] {
    while (repeats > 0) {
      // One token holds up to 64 repeats: 150 of them become 0xbf, 0xbf and 0x95 (64, 64 and 22).
      uint32_t n = repeats > 64 ? 64 : repeats;
      w.U8(static_cast<uint8_t>(kRepeatFirst + n - 1));
      repeats -= n;
    }
  };
  for (const RunFrame& f : run.frames) {
    // Events belong to the next frame in the stream, so the repeats counted so far must go out
    // first; otherwise the events would land on an earlier frame. The frame itself may still be a
    // repeat and then starts a new count.
    if (f.eventCount > 0) flushRepeats();
    for (uint32_t i = 0; i < f.eventCount; ++i) WriteEvent(w, run.events[f.firstEvent + i], last);
    const bool same = have && std::memcmp(&f.dt, &lastDt, 4) == 0 && std::memcmp(&f.realDt, &lastReal, 4) == 0;
    if (same) {
      ++repeats;
      continue;
    }
    flushRepeats();
    // The one-number forms serve only when both deltas are equal and a whole number of units;
    // anything else is kept as two floats.
    const int64_t units = f.dt == f.realDt ? UnitsOf(f.dt) : -1;
    // From 167 to 170 units the token is 3 + 64 = 0x43. After an explicit frame lastUnits is -1,
    // so there is nothing to step from and the units are written in full.
    if (units >= 0 && lastUnits >= 0 && units - lastUnits >= -64 && units - lastUnits <= 63) {
      w.U8(static_cast<uint8_t>(kStepFirst + (units - lastUnits + 64)));
    } else if (units >= 0) {
      w.U8(kUnits);
      w.Var(static_cast<uint64_t>(units));
    } else {
      w.U8(kExplicit);
      w.F32(f.dt);
      w.F32(f.realDt);
    }
    have = true;
    lastDt = f.dt;
    lastReal = f.realDt;
    lastUnits = units;
  }
  flushRepeats();
  // No frame token follows these, which is how the reader knows them as trailing.
  for (uint32_t i = 0; i < run.trailingCount; ++i) WriteEvent(w, run.events[run.trailingFirst + i], last);
  return w.out;
}

// --- reading -------------------------------------------------------------------------------------

struct Reader {
  std::span<const uint8_t> in;
  size_t at = 0;
  std::string error;
  // Once an error is set every later read fails and yields zero or an empty text, so callers can
  // read several fields and check once. `at` moves only after this check, so it stays within the
  // input and the subtraction cannot wrap.
  bool Need(size_t n, const char* what) {
    if (!error.empty()) return false;
    if (in.size() - at < n) {
      error = std::string("the file is cut short (in ") + what + ")";
      return false;
    }
    return true;
  }
  uint8_t U8(const char* what) { return Need(1, what) ? in[at++] : 0; }
  uint32_t U32(const char* what) {
    if (!Need(4, what)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[at++]) << (8 * i);
    return v;
  }
  uint64_t U64(const char* what) {
    if (!Need(8, what)) return 0;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(in[at++]) << (8 * i);
    return v;
  }
  int32_t I32(const char* what) { return static_cast<int32_t>(U32(what)); }
  float F32(const char* what) {
    uint32_t bits = U32(what);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  double F64(const char* what) {
    uint64_t bits = U64(what);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  uint64_t Var(const char* what) {
    uint64_t v = 0;
    // Ten bytes at most (shifts 0 to 63); a tenth byte that still asks for more is an error.
    for (int shift = 0; shift < 64; shift += 7) {
      uint8_t b = U8(what);
      if (!error.empty()) return 0;
      v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    error = std::string("a number is too long (in ") + what + ")";
    return 0;
  }
  std::string Str(size_t max, const char* what) {
    size_t n = U8(what);
    if (!error.empty()) return "";
    if (n > max) {
      error = std::string("a text is too long (in ") + what + ")";
      return "";
    }
    if (!Need(n, what)) return "";
    std::string s(reinterpret_cast<const char*>(in.data() + at), n);
    at += n;
    return s;
  }
  // The first reason is kept, since later failures tend to follow from it.
  void Fail(const std::string& why) {
    if (error.empty()) error = why;
  }
};

bool Finite(float v) { return std::isfinite(v); }

// Rebuilds frames and events from the tokens between r.at and `end`. Its state (last deltas, last
// units, kept taps and key) has to change exactly as it does in EncodeFrames and WriteEvent,
// because the short tokens mean something only against it.
void ReadFrames(Reader& r, size_t end, uint32_t frameCount, RunRecording& run) {
  float lastDt = 0, lastReal = 0;
  int64_t lastUnits = -1;
  bool have = false;
  uint32_t pending = 0;  // events read for the frame to come
  Repeats last;
  auto addFrame = [&](float dt, float real) {
    // Checked for each frame, so a repeat token cannot grow the list beyond the declared count.
    if (run.frames.size() >= frameCount) {
      r.Fail("the file has more frames than it says (" + std::to_string(frameCount) + ")");
      return;
    }
    if (!Finite(dt) || !Finite(real) || dt < 0 || real < 0 || dt > 10 || real > 10) {
      r.Fail("frame " + std::to_string(run.frames.size()) + " has an impossible delta");
      return;
    }
    RunFrame f;
    f.dt = dt;
    f.realDt = real;
    // The waiting events are the last ones in the list: with 10 events read and 3 pending, this
    // frame's begin at 7.
    f.firstEvent = static_cast<uint32_t>(run.events.size() - pending);
    f.eventCount = pending;
    run.frames.push_back(f);
    pending = 0;
    have = true;
    lastDt = dt;
    lastReal = real;
  };
  auto addEvent = [&](RunEvent e) {
    if (pending >= kMaxEventsPerFrame) {
      r.Fail("frame " + std::to_string(run.frames.size()) + " has more than " + std::to_string(kMaxEventsPerFrame) +
             " inputs");
      return;
    }
    run.events.push_back(std::move(e));
    ++pending;
  };
  // Only a token's first byte is checked against `end`; a token whose later bytes run into the
  // moves is caught after the loop, where r.at must equal `end`.
  while (r.error.empty() && r.at < end) {
    const uint8_t t = r.U8("the frames");
    if (t < 0x80) {
      // lastUnits is -1 before the first frame and after an explicit one that is no whole number
      // of units; a step has no base then.
      if (lastUnits < 0) return r.Fail("a frame's delta changes from one that was not kept in steps");
      lastUnits += static_cast<int64_t>(t) - 64;
      if (lastUnits < 0) return r.Fail("a frame's delta falls below 0");
      addFrame(FromUnits(lastUnits), FromUnits(lastUnits));
    } else if (t < 0xc0) {
      if (!have) return r.Fail("the frames repeat a frame before the first");
      // 0x80 gives 1 repeat and 0xbf gives 64.
      const uint32_t n = t - 0x7f;
      for (uint32_t i = 0; i < n && r.error.empty(); ++i) addFrame(lastDt, lastReal);
    } else if (t == kUnits) {
      const uint64_t units = r.Var("a frame's delta");
      // 100000 units are the 10 seconds addFrame allows. Checking here keeps a huge varint out of
      // the signed cast below.
      if (units > 100000) return r.Fail("frame " + std::to_string(run.frames.size()) + " has an impossible delta");
      lastUnits = static_cast<int64_t>(units);
      addFrame(FromUnits(lastUnits), FromUnits(lastUnits));
    } else if (t == kExplicit) {
      const float dt = r.F32("a frame's delta"), real = r.F32("a frame's delta");
      // The same rule as the writer's, so that both agree on whether the next frame may be a step
      // from this one.
      lastUnits = dt == real ? UnitsOf(dt) : -1;
      addFrame(dt, real);
    } else if (t == kTap || t == kDrag || t == kPress || t == kReleaseAt) {
      RunEvent e;
      e.kind = t == kTap     ? RunEvent::Kind::Tap
               : t == kDrag  ? RunEvent::Kind::Drag
               : t == kPress ? RunEvent::Kind::Press
                             : RunEvent::Kind::Release;
      e.x = r.F32("an input");
      e.y = r.F32("an input");
      if (!Finite(e.x) || !Finite(e.y)) return r.Fail("an input is not a number");
      // Finding the tap first moves one already kept to the front instead of entering it twice.
      if (t == kTap) last.Use(last.Find(e.x, e.y), e.x, e.y);
      addEvent(e);
    } else if (t >= kTapAgain && t < kTapAgain + kTapsKept) {
      const int slot = t - kTapAgain;
      // Slots are filled from 0, so with two taps kept only 0 and 1 can be repeated.
      if (slot >= last.taps) return r.Fail("a tap repeats one that was not there");
      RunEvent e;
      e.kind = RunEvent::Kind::Tap;
      e.x = last.tap[slot][0];
      e.y = last.tap[slot][1];
      last.Use(slot, e.x, e.y);
      addEvent(e);
    } else if (t == kKeyAgain) {
      if (last.key.empty()) return r.Fail("a key repeats one before the first");
      RunEvent e;
      e.kind = RunEvent::Kind::Key;
      e.text = last.key;
      addEvent(e);
    } else if (t == kRelease || t == kBackground || t == kForeground) {
      RunEvent e;
      e.kind = t == kRelease ? RunEvent::Kind::Release : t == kBackground ? RunEvent::Kind::Background
                                                                          : RunEvent::Kind::Foreground;
      addEvent(e);
    } else if (t == kKey || t == kKeyDown || t == kKeyUp) {
      RunEvent e;
      e.kind = t == kKey ? RunEvent::Kind::Key : t == kKeyDown ? RunEvent::Kind::KeyDown : RunEvent::Kind::KeyUp;
      e.text = r.Str(kMaxKey, "a key");
      // Printable ASCII without the space; control characters and bytes above 0x7e are refused.
      for (char c : e.text)
        if (c < 0x21 || c > 0x7e) return r.Fail("a key's name is not plain text");
      if (r.error.empty() && e.text.empty()) return r.Fail("a key has no name");
      if (t == kKey) last.key = e.text;  // what kKeyAgain repeats
      addEvent(e);
    } else if (t == kAdReady || t == kAdFinish) {
      RunEvent e;
      const uint8_t v = r.U8("an ad's event");
      // AdReady takes 0 or 1 and AdFinish 0 to 2, which also keeps the index into kAdOutcomes in
      // range.
      if (v > (t == kAdReady ? 1 : 2)) return r.Fail("an ad's event has an unknown value");
      e.kind = t == kAdReady ? RunEvent::Kind::AdReady : RunEvent::Kind::AdFinish;
      if (t == kAdReady) e.flag = v == 1;
      else e.text = kAdOutcomes[v];
      addEvent(e);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02x", t);
      return r.Fail(std::string("the frames hold an unknown mark ") + hex);
    }
  }
  if (!r.error.empty()) return;
  if (r.at != end) return r.Fail("the frames run past their length");
  if (run.frames.size() != frameCount)
    return r.Fail("the file has " + std::to_string(run.frames.size()) + " frames, not the " +
                  std::to_string(frameCount) + " it says");
  // Events still waiting when the stream ends had no frame after them, so they become the trailing
  // ones.
  run.trailingFirst = static_cast<uint32_t>(run.events.size() - pending);
  run.trailingCount = pending;
}

}  // namespace

int32_t HalfUnits(float v) {
  const double h = static_cast<double>(v) * 2;
  // NaN, infinities and values too large for the cast give 0. Otherwise the nearest half unit is
  // taken: 1.3 doubles to 2.6 and gives 3, which stands for 1.5.
  if (!(h > -1e9 && h < 1e9)) return 0;
  return static_cast<int32_t>(std::lround(h));
}

// 1/60 s is 166.67 units and becomes 167, that is 0.0167. A delta rounded this way passes UnitsOf
// (up to 10 seconds), so its frame can take the short tokens.
float RoundDelta(float dt) { return FromUnits(std::llround(static_cast<double>(dt) / kDeltaUnit)); }

uint32_t Crc32(std::span<const uint8_t> bytes) {
  static uint32_t table[256];
  static bool ready = false;
  // The table is built on the first call: entry i is the remainder of the single byte i, worked
  // out bit by bit from the lowest, so the loop below needs one lookup a byte.
  if (!ready) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    ready = true;
  }
  uint32_t crc = 0xffffffffu;
  for (uint8_t b : bytes) crc = table[(crc ^ b) & 0xff] ^ (crc >> 8);
  return crc ^ 0xffffffffu;
}

// Writes the fields in the order Decode reads them. There are no field marks, so adding, dropping
// or reordering one changes the format, and kVersion has to change with it.
std::vector<uint8_t> Encode(const RunRecording& run) {
  Writer w;
  w.out.insert(w.out.end(), kMagic, kMagic + 4);
  w.U8(kVersion);
  w.Str(run.gameVersion.substr(0, 32));
  const RunStart& s = run.start;
  w.Str(s.code);
  w.U8(s.record.first_shown_howToPlay ? 1 : 0);
  w.I32(s.record.coin);
  w.I32(s.record.gem);
  w.I32(s.record.best_score);
  w.F32(s.record.volume_bgm);
  w.F32(s.record.volume_sfx);
  w.I32(s.record.progress_lv);
  w.U64(static_cast<uint64_t>(s.record.lastTimestamp_timming));
  w.U8(s.mode);
  w.I32(s.level);
  w.U8(s.adsReady ? 1 : 0);
  w.F64(s.gameTime);
  w.F64(s.realTime);
  w.F64(s.physicsCarry);

  // Encoded into a buffer of its own because the stream's length in bytes stands before it in the
  // file.
  std::vector<uint8_t> frames = EncodeFrames(run);
  w.U32(static_cast<uint32_t>(run.frames.size()));
  w.U32(static_cast<uint32_t>(frames.size()));
  w.out.insert(w.out.end(), frames.begin(), frames.end());

  w.U32(static_cast<uint32_t>(run.moves.size()));
  uint32_t lastFrame = 0;
  int32_t lastX = 0, lastY = 0;
  for (const RunMove& m : run.moves) {
    // Unsigned, so the moves have to be in frame order; an earlier frame after a later one would
    // wrap to a huge number.
    const uint32_t frames = m.frame - lastFrame;
    // Both positions are rounded before they are subtracted, so rounding errors do not add up
    // along the run.
    const int32_t dx = Half(m.x) - lastX, dy = Half(m.y) - lastY;
    if (frames < 64 && (dx == 3 || dx == -3) && dy == -5) {
      // A stair to the left 10 frames after the last move is 10 | 0x40 = 0x4a.
      w.U8(static_cast<uint8_t>(frames | (dx < 0 ? 0x40 : 0)));
    } else {
      w.U8(kMoveAny);
      w.Var(frames);
      w.Var(ZigZag(dx));
      w.Var(ZigZag(dy));
    }
    lastFrame = m.frame;
    lastX = Half(m.x);
    lastY = Half(m.y);
  }
  w.I32(run.deathFrame);
  w.I32(run.outcome.level);
  w.I32(run.outcome.score);
  w.I32(run.outcome.coins);
  w.I32(run.outcome.gems);
  w.U8(run.leftScene ? 1 : 0);
  // Has to come last: the checksum covers every byte written before it, from the magic on.
  w.U32(Crc32(w.out));
  return w.out;
}

// Checks the magic, version and checksum before any field, then each part as it is read. On
// failure `run` may be partly filled, so it is of use only when the result is "".
std::string Decode(std::span<const uint8_t> bytes, RunRecording& run) {
  run = RunRecording{};
  // Nine bytes are the magic, the version and the checksum; with fewer, the sizes worked out below
  // would not hold.
  if (bytes.size() < 9 || std::memcmp(bytes.data(), kMagic, 4) != 0) return "it is not a Stairfall run file";
  const uint8_t version = bytes[4];
  // The version is checked before the checksum, so a file from a newer format is reported as such
  // and not as damaged.
  if (version > kVersion)
    return "it was recorded by a newer game (format " + std::to_string(version) + "; this game reads format " +
           std::to_string(kVersion) + ")";
  if (version != kVersion)
    return "it is in format " + std::to_string(version) + ", which this game does not read (format " +
           std::to_string(kVersion) + ")";
  const size_t body = bytes.size() - 4;
  uint32_t stored = 0;
  for (int i = 0; i < 4; ++i) stored |= static_cast<uint32_t>(bytes[body + static_cast<size_t>(i)]) << (8 * i);
  if (Crc32(bytes.subspan(0, body)) != stored) return "the checksum does not match (the file is damaged or cut short)";

  // Starts after the magic and the version and ends before the checksum, so no field can be read
  // from the checksum's bytes.
  Reader r{bytes.subspan(0, body), 5, {}};
  run.gameVersion = r.Str(32, "the game's version");
  RunStart& s = run.start;
  s.code = r.Str(12, "the run's code");
  s.record.first_shown_howToPlay = r.U8("the record") != 0;
  s.record.coin = r.I32("the record");
  s.record.gem = r.I32("the record");
  s.record.best_score = r.I32("the record");
  s.record.volume_bgm = r.F32("the record");
  s.record.volume_sfx = r.F32("the record");
  s.record.progress_lv = r.I32("the record");
  s.record.lastTimestamp_timming = static_cast<int64_t>(r.U64("the record"));
  s.mode = r.U8("the mode");
  s.level = r.I32("the level");
  s.adsReady = r.U8("the ads") != 0;
  s.gameTime = r.F64("the clocks");
  s.realTime = r.F64("the clocks");
  s.physicsCarry = r.F64("the clocks");
  if (!r.error.empty()) return r.error;
  std::string code;
  // The text must also equal what CheckRecorded gives back in `code`; a differing spelling is
  // refused, not corrected.
  if (std::string why = runcode::CheckRecorded(s.code, code); !why.empty() || code != s.code)
    return "its run code is not one (" + (why.empty() ? "not in capitals" : why) + ")";
  if (s.mode > 1) return "its mode " + std::to_string(s.mode) + " is not one of the game's";
  // The carry's test is negated so that NaN fails it as well; the other clocks are tested for NaN
  // by isfinite.
  if (!std::isfinite(s.gameTime) || !std::isfinite(s.realTime) || s.gameTime < 0 || s.realTime < 0 ||
      !(s.physicsCarry >= 0 && s.physicsCarry < 1))
    return "its clocks are impossible";

  const uint32_t frameCount = r.U32("the frames");
  const uint32_t streamBytes = r.U32("the frames");
  if (!r.error.empty()) return r.error;
  if (frameCount == 0) return "it holds no frames";
  if (frameCount > kMaxFrames)
    return "it says it holds " + std::to_string(frameCount) + " frames, more than the " + std::to_string(kMaxFrames) +
           " of the longest run recorded";
  // Also keeps the `end` handed to ReadFrames within the input.
  if (streamBytes > r.in.size() - r.at) return "the file is cut short (in the frames)";
  ReadFrames(r, r.at + streamBytes, frameCount, run);
  if (!r.error.empty()) return r.error;

  const uint32_t moves = r.U32("the moves");
  if (!r.error.empty()) return r.error;
  // Each move takes a byte at least: a count beyond that is a damaged file, not a long run.
  if (moves > r.in.size() - r.at) return "it says it holds " + std::to_string(moves) + " moves, more than fit";
  // Sums are kept in 64 bits, so adding a one-stair move cannot pass 32 bits unseen before the
  // range check.
  uint64_t frame = 0;
  int64_t x = 0, y = 0;
  for (uint32_t i = 0; i < moves && r.error.empty(); ++i) {
    const uint8_t b = r.U8("the moves");
    // Undoes the writer's short form: 0x4a adds 10 frames, takes 3 from x and 5 from y, all in
    // half units.
    if (b < kMoveAny) {
      frame += b & 0x3f;
      x += b & 0x40 ? -3 : 3;
      y -= 5;
    } else if (b == kMoveAny) {
      frame += r.Var("the moves");
      x += UnZigZag(r.Var("the moves"));
      y += UnZigZag(r.Var("the moves"));
    } else {
      return "a move holds an unknown mark";
    }
    if (frame >= frameCount || x < -(1 << 30) || x > (1 << 30) || y < -(1 << 30) || y > (1 << 30))
      return "a move lies outside the run";
    // Half units turn back into positions here: 3 becomes 1.5. The frame was checked against
    // frameCount, so it can index the frames, as Ghost::Follow does.
    run.moves.push_back({static_cast<uint32_t>(frame), static_cast<float>(x) / 2, static_cast<float>(y) / 2});
  }
  run.deathFrame = r.I32("the end");
  run.outcome.level = r.I32("the end");
  run.outcome.score = r.I32("the end");
  run.outcome.coins = r.I32("the end");
  run.outcome.gems = r.I32("the end");
  run.leftScene = r.U8("the end") != 0;
  if (!r.error.empty()) return r.error;
  // -1 means no death; any other value must be a frame of this run, since Ghost::Follow uses it as
  // an index.
  if (run.deathFrame < -1 || run.deathFrame >= static_cast<int32_t>(frameCount)) return "its end lies outside the run";
  // Bytes left over mean that the counts and the contents disagree, even though the checksum
  // matched.
  if (r.at != r.in.size()) return "it holds more than a run";
  return "";
}

std::string Load(const std::string& path, RunRecording& run, Links links) {
  // The size limit goes to the read itself, and a failed read returns its own reason without
  // touching `run`.
  FileReadResult read = ReadWholeFile(path, links, kMaxBytes);
  if (!read.bytes) return read.error;
  return Decode(*read.bytes, run);
}

}  // namespace sf::runfile
