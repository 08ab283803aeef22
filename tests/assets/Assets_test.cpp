// The generated assets as the player meets them: every sound the game plays exists, starts and
// ends on silence, is short and unlike the others; the music loops without a seam; the items
// differ in outline, not only in colour; the character faces right (the game mirrors it).
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/SceneNames.h"
#include "support/AssetRoot.h"

namespace {

using sf::test::AssetRoot;

// --- sounds ------------------------------------------------------------------------------------

struct Wav {
  int channels = 0, rate = 0;
  std::vector<float> left;  // the first channel, in [-1, 1]
  std::vector<float> right;
  double seconds() const { return rate ? static_cast<double>(left.size()) / rate : 0; }
};

// An Ogg Vorbis file as the game's mixer decodes it (libvorbisfile); channels 0 when it cannot
// be read.
Wav ReadOgg(const std::string& file) {
  Wav w;
  OggVorbis_File vf;
  if (ov_fopen(file.c_str(), &vf) != 0) return w;
  const vorbis_info* info = ov_info(&vf, -1);
  w.channels = info->channels;
  w.rate = static_cast<int>(info->rate);
  int section = 0;
  for (;;) {
    float** pcm = nullptr;
    long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n < 0) {
      w.channels = 0;  // a damaged stream
      break;
    }
    if (n == 0) break;
    w.left.insert(w.left.end(), pcm[0], pcm[0] + n);
    if (w.channels > 1) w.right.insert(w.right.end(), pcm[1], pcm[1] + n);
  }
  ov_clear(&vf);
  return w;
}

float Peak(const std::vector<float>& x, size_t from, size_t to) {
  float p = 0;
  for (size_t i = from; i < std::min(to, x.size()); ++i) p = std::max(p, std::fabs(x[i]));
  return p;
}

// Loudness in bands a third of an octave apart from 100 Hz to 12 kHz (Goertzel), normalised:
// two clips with much the same sound have a cosine near 1.
std::vector<double> BandProfile(const Wav& w) {
  std::vector<double> out;
  for (int k = 0; k < 22; ++k) {
    double hz = 100.0 * std::pow(2.0, k / 3.0);
    double coeff = 2 * std::cos(2 * M_PI * hz / w.rate), s1 = 0, s2 = 0;
    for (float v : w.left) {
      double s0 = v + coeff * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    out.push_back(std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2)));
  }
  double n = 0;
  for (double v : out) n += v * v;
  n = std::sqrt(n);
  for (double& v : out) v = n > 0 ? v / n : 0;
  return out;
}

struct Clip {
  const char* file;
  double maxSeconds;
};
// Every effect the game plays by name, and the character's three clips.
const Clip kClips[] = {
    {"SE/se_yes", 0.5},      {"SE/se_no", 0.5},          {"SE/se_paid", 1.0},      {"SE/se_getCoin", 0.8},
    {"SE/se_lvUp", 1.2},     {"SE/se_gameover", 2.0},    {"SE/se_timesUp", 1.2},   {"SE/se_timeClosed", 1.0},
    {"Player/move", 0.25},   {"Player/item", 1.0},       {"Player/dead", 1.2},
};

TEST(Sounds, EveryClipIsShortFadesInAndOutAndIsUnlikeTheOthers) {
  // The list above holds every effect name the game plays.
  for (const char* effect : sf::names::kSoundEffects) {
    bool listed = false;
    for (const Clip& c : kClips) listed = listed || std::string(c.file) == std::string("SE/") + effect;
    EXPECT_TRUE(listed) << effect << " is played by the game but not checked here";
  }
  std::vector<std::vector<double>> profiles;
  for (const Clip& c : kClips) {
    SCOPED_TRACE(c.file);
    Wav w = ReadOgg(AssetRoot() + "/Sound/" + c.file + ".ogg");
    ASSERT_EQ(w.channels, 1) << "a mono Ogg Vorbis file";
    EXPECT_EQ(w.rate, 44100);
    EXPECT_GT(w.seconds(), 0.05);
    EXPECT_LE(w.seconds(), c.maxSeconds) << "an effect stays short";
    const float peak = Peak(w.left, 0, w.left.size());
    EXPECT_GT(peak, 0.25f) << "loud enough to hear over the music";
    EXPECT_LT(peak, 0.99f) << "no clipping";
    // No click: the first quarter millisecond rises gently from silence, the last two
    // milliseconds are nearly silent.
    const size_t head = 11, tail = 88;
    EXPECT_LT(std::fabs(w.left.front()), 0.01f);
    EXPECT_LT(Peak(w.left, 0, head), 0.35f * peak) << "starts abruptly";
    EXPECT_LT(Peak(w.left, w.left.size() - tail, w.left.size()), 0.05f * peak) << "is cut off at the end";
    profiles.push_back(BandProfile(w));
  }
  for (size_t a = 0; a < profiles.size(); ++a)
    for (size_t b = a + 1; b < profiles.size(); ++b) {
      double cosine = 0;
      for (size_t k = 0; k < profiles[a].size(); ++k) cosine += profiles[a][k] * profiles[b][k];
      EXPECT_LT(cosine, 0.95) << kClips[a].file << " sounds like " << kClips[b].file;
    }
}

TEST(Sounds, MusicIsACalmStereoLoopWithoutASeam) {
  Wav w = ReadOgg(AssetRoot() + "/Sound/Music/bgm.ogg");
  ASSERT_EQ(w.channels, 2);
  EXPECT_GE(w.seconds(), 16.0) << "long enough not to tire";
  // The loop is whole bars at 80 beats a minute: a decoder's padding or a lost block at the end
  // would make the beat stumble at every pass.
  const size_t beat = static_cast<size_t>(w.rate) * 3 / 4;
  EXPECT_EQ(w.left.size() % (4 * beat), 0u) << w.left.size() << " samples are not whole bars";
  for (const std::vector<float>* ch : {&w.left, &w.right}) {
    const std::vector<float>& x = *ch;
    const float peak = Peak(x, 0, x.size());
    EXPECT_LT(peak, 0.6f) << "the music sits under the effects";
    EXPECT_GT(peak, 0.1f);
    // Across the loop point the wave moves no more than it does anywhere else.
    float largestStep = 0;
    for (size_t i = 1; i < x.size(); ++i) largestStep = std::max(largestStep, std::fabs(x[i] - x[i - 1]));
    EXPECT_LE(std::fabs(x.front() - x.back()), largestStep);
    // Nor more than it does just before and just after it (10 ms each side): a click is a jump
    // the neighbourhood does not have.
    float nearStep = 0;
    const size_t near = static_cast<size_t>(w.rate / 100);
    for (size_t i = 1; i < near; ++i)
      nearStep = std::max({nearStep, std::fabs(x[i] - x[i - 1]), std::fabs(x[x.size() - i] - x[x.size() - i - 1])});
    EXPECT_LE(std::fabs(x.front() - x.back()), nearStep) << "a click at the loop point";
    // And no gap: the last and first half seconds both play.
    auto rms = [&](size_t from, size_t to) {
      double s = 0;
      for (size_t i = from; i < to; ++i) s += static_cast<double>(x[i]) * x[i];
      return std::sqrt(s / static_cast<double>(to - from));
    };
    const size_t half = static_cast<size_t>(w.rate / 2);
    const double all = rms(0, x.size());
    EXPECT_GT(rms(0, half), 0.25 * all) << "the loop starts in silence";
    EXPECT_GT(rms(x.size() - half, x.size()), 0.25 * all) << "the loop ends in silence";
  }
}

// The music as the game plays it: streamed by SDL_mixer in a loop, into SDL's disk audio driver
// (a file, filled as fast as the mixer goes). Past the loop point the stream must go on with the
// loop's first samples at once: silence there is a gap, other samples a jump.
TEST(Sounds, TheStreamedMusicLoopsWithoutAGap) {
  const std::string out = ::testing::TempDir() + "stairfall_music_" + std::to_string(::getpid()) + ".raw";
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  ::setenv("SDL_DISKAUDIODELAY", "0", 1);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) GTEST_SKIP() << "no disk audio driver: " << SDL_GetError();
  ASSERT_NE(Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG, 0) << Mix_GetError();
  ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
  const std::string file = AssetRoot() + "/Sound/Music/bgm.ogg";
  const Wav loop = ReadOgg(file);
  ASSERT_EQ(loop.channels, 2);
  Mix_Music* music = Mix_LoadMUS(file.c_str());
  ASSERT_NE(music, nullptr) << Mix_GetError();
  // The open device has been writing silence until now; the music starts at its first sound in
  // the file (however long the start took on a busy machine), and a loop and a second past that
  // are waited for (at most three minutes).
  ASSERT_EQ(Mix_PlayMusic(music, -1), 0) << Mix_GetError();
  size_t scanned = 0, soundAt = 0, want = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream probe(out, std::ios::binary | std::ios::ate);
    const size_t size = probe ? static_cast<size_t>(probe.tellg()) / 4 * 4 : 0;
    if (!want && size > scanned) {
      std::vector<char> chunk(size - scanned);
      probe.seekg(static_cast<std::streamoff>(scanned));
      probe.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      for (size_t i = 0; i + 3 < chunk.size() && !want; i += 4) {
        if (chunk[i] || chunk[i + 1] || chunk[i + 2] || chunk[i + 3]) {
          soundAt = scanned + i;
          want = soundAt + (loop.left.size() + 44100) * 4;
        }
      }
      scanned = size;
    }
    if (want && size >= want) break;
    SDL_Delay(20);
  }
  Mix_HaltMusic();
  Mix_FreeMusic(music);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  std::ifstream in(out, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(out.c_str());
  ASSERT_TRUE(want) << "no sound in the stream in three minutes";
  ASSERT_GE(bytes.size(), want) << "the mixer wrote too little in three minutes (music from byte " << soundAt << ")";
  std::vector<int16_t> left;  // the stream's left channel
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
    int16_t v;
    std::memcpy(&v, &bytes[i], 2);
    left.push_back(v);
  }
  // Where the music starts in the stream: near the first sound after the silence (the loop's
  // own first samples may round to 0), where its first 100 ms match best.
  size_t first = 0;
  while (first < left.size() && left[first] == 0) ++first;
  const size_t n = loop.left.size();
  size_t start = first;
  double best = -1;
  for (size_t s = first > 256 ? first - 256 : 0; s <= first && s + 4410 < left.size(); ++s) {
    double e = 0;
    for (size_t k = 0; k < 4410; ++k) e += std::fabs(left[s + k] - loop.left[k] * 32767.0);
    if (best < 0 || e < best) best = e, start = s;
  }
  ASSERT_GT(left.size(), start + n + 22050) << "stream " << left.size() << " samples, music from " << start << ", loop " << n;
  // Half a second on each side of the loop point: what plays is the loop's end, then its start.
  double worst = 0;
  size_t worstAt = 0;
  for (size_t k = n - 22050; k < n + 22050; ++k) {
    const double want16 = loop.left[k % n] * 32767.0, got = left[start + k];
    if (std::fabs(got - want16) > worst) worst = std::fabs(got - want16), worstAt = k;
  }
  EXPECT_LT(worst, 3.0) << "sample " << worstAt << " of the stream, " << static_cast<long>(worstAt) - static_cast<long>(n)
                        << " from the loop point, differs by " << worst << " from the loop";
}

// --- the font ------------------------------------------------------------------------------------

// A text drawn as the game's renderer draws it (light hinting, kerning on, blended, white), as
// alpha values. Light hinting is FreeType's auto-hinter, which is why the shipped font can do
// without the face's own hinting programs; a renderer that asks for another hinting mode must
// be checked here with it.
struct Drawn {
  int w = 0, h = 0;
  std::vector<uint8_t> alpha;
  bool operator==(const Drawn& o) const { return w == o.w && h == o.h && alpha == o.alpha; }
};

Drawn Draw(const std::string& fontFile, int size, int outline, const std::string& text) {
  Drawn d;
  TTF_Font* font = TTF_OpenFont(fontFile.c_str(), size);
  if (!font) return d;
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  if (outline > 0) TTF_SetFontOutline(font, outline);
  if (SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255})) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (rgba) {
      d.w = rgba->w;
      d.h = rgba->h;
      for (int y = 0; y < d.h; ++y)
        for (int x = 0; x < d.w; ++x) d.alpha.push_back(static_cast<const uint8_t*>(rgba->pixels)[y * rgba->pitch + x * 4 + 3]);
      SDL_FreeSurface(rgba);
    }
  }
  TTF_CloseFont(font);
  return d;
}

TEST(Font, TheShippedSubsetDrawsTextsExactlyAsTheWholeFace) {
  ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
  const std::string shipped = AssetRoot() + "/fonts/DejaVuSans-Bold.ttf", whole = STAIRFALL_FONT_SOURCE;
  // Every printable ASCII character (each pair of neighbours kerned as in a line), texts of the
  // game's own kind, and letters from outside ASCII that a folder's name may hold.
  std::string ascii;
  for (char c = 0x20; c < 0x7f; ++c) ascii += c;
  const std::string texts[] = {ascii, "+12 Coins", "Level 37", "0:09.5", "BEST 1,204",
                               "Screenshot saved: /home/Zoë/.local/share/stairfall/screenshot.png",
                               "Łódź – “Straße” … 20 €"};
  for (const std::string& text : texts)
    for (int size : {20, 36, 64, 110})
      for (int outline : {0, 4}) {
        SCOPED_TRACE(text + " at " + std::to_string(size) + " px, outline " + std::to_string(outline));
        const Drawn a = Draw(shipped, size, outline, text), b = Draw(whole, size, outline, text);
        ASSERT_GT(a.w, 0) << "the shipped font cannot draw it: " << TTF_GetError();
        EXPECT_TRUE(a == b) << a.w << " x " << a.h << " against " << b.w << " x " << b.h;
      }
  TTF_Quit();
}

// --- sprites -----------------------------------------------------------------------------------

struct Mask {
  int w = 0, h = 0;
  std::vector<uint8_t> alpha;
  std::vector<float> luma;
  bool ok() const { return w > 0; }
  bool In(int x, int y) const { return alpha[static_cast<size_t>(y * w + x)] > 128; }
};

Mask Load(const std::string& name) {
  Mask m;
  SDL_Surface* s = IMG_Load((AssetRoot() + "/sprites/" + name + ".png").c_str());
  if (!s) return m;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!rgba) return m;
  m.w = rgba->w;
  m.h = rgba->h;
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      const auto* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
      m.alpha.push_back(p[3]);
      m.luma.push_back((0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2]) / 255.0f);
    }
  SDL_FreeSurface(rgba);
  return m;
}

// The outline as seen from the shape's centre: its reach in 36 directions, divided by the mean
// reach. A disc gives 36 ones.
std::vector<double> Outline(const Mask& m) {
  double cx = 0, cy = 0, n = 0;
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x)
      if (m.In(x, y)) cx += x, cy += y, n += 1;
  std::vector<double> reach(36, 0.0);
  if (n == 0) return reach;
  cx /= n;
  cy /= n;
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      if (!m.In(x, y)) continue;
      double dx = x - cx, dy = y - cy;
      size_t k = static_cast<size_t>((std::atan2(dy, dx) + M_PI) / (2 * M_PI) * 36) % 36;
      reach[k] = std::max(reach[k], std::hypot(dx, dy));
    }
  double mean = 0;
  for (double r : reach) mean += r / 36;
  for (double& r : reach) r /= mean;
  return reach;
}

TEST(Sprites, TheThreeItemsDifferInOutline) {
  const char* items[] = {"item_time", "item_coin", "item_gem"};
  std::vector<std::vector<double>> outlines;
  for (const char* name : items) {
    Mask m = Load(name);
    ASSERT_TRUE(m.ok()) << name;
    outlines.push_back(Outline(m));
  }
  for (size_t a = 0; a < 3; ++a)
    for (size_t b = a + 1; b < 3; ++b) {
      double diff = 0;
      for (size_t k = 0; k < 36; ++k) diff += std::fabs(outlines[a][k] - outlines[b][k]) / 36;
      EXPECT_GT(diff, 0.06) << items[a] << " and " << items[b] << " have much the same outline";
    }
}

TEST(Sprites, TheCharacterLooksToTheRight) {
  // Its eyes (the darkest pixels inside, the ink outline left aside) sit right of its middle.
  Mask m = Load("player");
  ASSERT_TRUE(m.ok());
  double bodyX = 0, bodyN = 0, eyeX = 0, eyeN = 0;
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      if (!m.In(x, y)) continue;
      bodyX += x;
      bodyN += 1;
      bool inside = x > 2 && y > 2 && x < m.w - 3 && y < m.h - 3 && m.In(x - 3, y) && m.In(x + 3, y) &&
                    m.In(x, y - 3) && m.In(x, y + 3);
      if (inside && y < m.h / 2 && m.luma[static_cast<size_t>(y * m.w + x)] < 0.25f) eyeX += x, eyeN += 1;
    }
  ASSERT_GT(eyeN, 20) << "no dark eyes in the upper half";
  EXPECT_GT(eyeX / eyeN, bodyX / bodyN + 0.05 * m.w);
}

TEST(Sprites, EverySpriteOfTheGameIsDrawn) {
  // The names the scenes ask for, each with something on it and something clear around it.
  const char* names[] = {"player",   "stair",     "stair_shadow", "door",     "item_time", "item_coin",
                         "item_gem", "icon_coin", "icon_gem",     "fx_spark", "fx_circle", "fx_star",
                         "fx_ring",  "fx_dead",   "howto",        "howto_left", "icon",     "logo",      "ui_pause",
                         "ui_play",  "ui_home",   "ui_restart",   "ui_share", "ui_settings", "ui_music",
                         "ui_sound", "ui_arrow_left", "ui_arrow_right", "ui_close", "ui_question", "ui_ad",
                         "ui_clock", "ui_lock",   "ui_fb",        "ui_ig",    "ui_move",   "ui_turn",
                         "ui_music_off", "ui_sound_off"};
  for (const char* name : names) {
    Mask m = Load(name);
    ASSERT_TRUE(m.ok()) << name << " is missing";
    size_t solid = 0;  // soft shapes (the shadow, the glows) count where they show at all
    for (uint8_t a : m.alpha) solid += a > 32;
    EXPECT_GT(solid, m.alpha.size() / 50) << name << " is (nearly) empty";
    if (std::string(name) != "icon") {
      EXPECT_LT(solid, m.alpha.size()) << name << " has no clear edge";
    }
  }
}

}  // namespace
