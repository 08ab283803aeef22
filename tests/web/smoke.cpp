// Proves that the browser build's libraries link together and work under emscripten: SDL2,
// SDL2_ttf with FreeType, SDL2_image (stb, PNG), SDL2_mixer (WAV) and Box2D, compiled with
// exceptions on. Runs under node, which has no DOM: video and audio get stand-ins (see CheckVideo
// and CheckAudio), everything else must work. Prints "web smoke ok" and exits 0 on success.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <box2d/box2d.h>
#include <emscripten.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

int failures = 0;

void Fail(const char* what, const char* detail) {
  std::printf("FAIL %s: %s\n", what, detail);
  ++failures;
}

// Exceptions must cross our own frames, which the library code is compiled alike for.
void CheckExceptions() {
  try {
    throw std::runtime_error("thrown");
  } catch (const std::exception& e) {
    std::printf("exceptions: caught '%s'\n", e.what());
    return;
  }
  Fail("exceptions", "not caught");
}

// Video needs a browser window with a canvas. Node has none, and SDL's browser driver would throw
// a JavaScript error there, so without one the dummy driver stands in for the window. The library
// draws only with OpenGL ES (the page needs WebGL; it has no software renderer), which node cannot
// run: there, the renderer must be among the library's drivers, and the browser tests draw.
bool OffersGles2() {
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcmp(info.name, "opengles2") == 0) return true;
  }
  return false;
}

void CheckVideo() {
  const bool hasDocument = EM_ASM_INT({ return typeof window !== 'undefined' ? 1 : 0; }) != 0;
  if (!hasDocument) {
    std::printf("video: no browser window here, using the dummy driver\n");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::printf("video: not available (%s), skipped\n", SDL_GetError());
    return;
  }
  std::printf("video: %s\n", SDL_GetCurrentVideoDriver());
  SDL_Window* window = SDL_CreateWindow("smoke", 0, 0, 108, 192, 0);
  if (!window) {
    std::printf("video: no window (%s), skipped\n", SDL_GetError());
    return;
  }
  if (!hasDocument) {
    if (OffersGles2()) std::printf("render: opengles2 offered (it draws in a browser)\n");
    else Fail("render drivers", "no opengles2 among them");
    SDL_DestroyWindow(window);
    return;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) {
    Fail("SDL_CreateRenderer", SDL_GetError());
  } else {
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);
    SDL_SetRenderDrawColor(renderer, 40, 90, 200, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    std::printf("render: %s\n", info.name);
    SDL_DestroyRenderer(renderer);
  }
  SDL_DestroyWindow(window);
}

// Renders a line of text with the embedded font; returns the surface (owned by the caller).
SDL_Surface* CheckText(const char* fontPath) {
  if (TTF_Init() != 0) {
    Fail("TTF_Init", TTF_GetError());
    return nullptr;
  }
  TTF_Font* font = TTF_OpenFont(fontPath, 32);
  if (!font) {
    Fail("TTF_OpenFont", TTF_GetError());
    return nullptr;
  }
  SDL_Surface* text = TTF_RenderUTF8_Blended(font, "Stairfall 123", SDL_Color{255, 255, 255, 255});
  TTF_CloseFont(font);
  if (!text) {
    Fail("TTF_RenderUTF8_Blended", TTF_GetError());
    return nullptr;
  }
  std::printf("text: %dx%d\n", text->w, text->h);
  if (text->w < 100 || text->h < 20) Fail("text", "rendered line is too small");
  return text;
}

// Saves the text as PNG in the in-memory file system and reads it back.
void CheckPng(SDL_Surface* text) {
  if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
    Fail("IMG_Init", IMG_GetError());
    return;
  }
  if (!text) return;
  const char* path = "/tmp/smoke.png";
  if (IMG_SavePNG(text, path) != 0) {
    Fail("IMG_SavePNG", IMG_GetError());
    return;
  }
  SDL_Surface* back = IMG_Load(path);
  if (!back) {
    Fail("IMG_Load", IMG_GetError());
    return;
  }
  std::printf("png: saved and loaded %dx%d\n", back->w, back->h);
  if (back->w != text->w || back->h != text->h) Fail("png", "size changed on the way");
  SDL_FreeSurface(back);
}

// A 0.1 s 440 Hz tone as a 16-bit mono WAV file in memory.
std::vector<std::uint8_t> ToneWav() {
  const int rate = 22050;
  const int samples = rate / 10;
  std::vector<std::uint8_t> wav;
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](std::uint16_t v) {
    wav.push_back(static_cast<std::uint8_t>(v));
    wav.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) { wav.insert(wav.end(), t, t + 4); };
  tag("RIFF");
  put32(36 + samples * 2);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(rate);
  put32(rate * 2);
  put16(2);
  put16(16);
  tag("data");
  put32(samples * 2);
  for (int i = 0; i < samples; ++i)
    put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(
        8000 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / rate))));
  return wav;
}

// Opens the audio device and plays the tone. The browser's Web Audio is the only device (the
// dummy driver needs a thread, and there are none). Under node, tests/web/node-audio.js stands in
// for Web Audio and lets us pull one buffer through SDL's callback, so the mixed tone is checked;
// without it a missing device is reported and skipped, as the game would play on in silence.
void CheckAudio() {
  const bool pumped = EM_ASM_INT({ return Module['smokePumpAudio'] ? 1 : 0; }) != 0;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    if (pumped) {
      Fail("Mix_OpenAudio", Mix_GetError());
    } else {
      std::printf("audio: no device here (%s), skipped\n", Mix_GetError());
    }
    return;
  }
  int freq = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&freq, &format, &channels);
  std::printf("audio: %s, %d Hz, %d channels\n", SDL_GetCurrentAudioDriver(), freq, channels);

  std::vector<std::uint8_t> wav = ToneWav();
  Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
  if (!chunk) {
    Fail("Mix_LoadWAV_RW", Mix_GetError());
  } else {
    // Converted to the device format, 0.1 s of it.
    const Uint32 expected = static_cast<Uint32>(freq / 10 * channels * 2);
    std::printf("wav: %u bytes after conversion (expected about %u)\n", chunk->alen, expected);
    if (chunk->alen < expected * 9 / 10) Fail("wav", "decoded clip is too short");
    if (Mix_PlayChannel(-1, chunk, 0) < 0) {
      Fail("Mix_PlayChannel", Mix_GetError());
    } else if (pumped) {
      const double peak = EM_ASM_DOUBLE({ return Module['smokePumpAudio'](); });
      std::printf("audio: peak of the first buffer %.3f\n", peak);
      // The tone's amplitude is 8000 / 32768; anything near zero means nothing was mixed.
      if (!(peak > 0.1 && peak < 0.5)) Fail("audio", "the tone did not reach the device");
    }
    Mix_HaltChannel(-1);
    Mix_FreeChunk(chunk);
  }
  Mix_CloseAudio();
}

// A box falls for one second under gravity, in the game's fixed 0.02 s steps.
void CheckPhysics() {
  b2World world(b2Vec2(0.0f, -9.81f));
  b2BodyDef def;
  def.type = b2_dynamicBody;
  def.position.Set(0.0f, 10.0f);
  b2Body* box = world.CreateBody(&def);
  b2PolygonShape shape;
  shape.SetAsBox(0.5f, 0.5f);
  box->CreateFixture(&shape, 1.0f);
  for (int i = 0; i < 50; ++i) world.Step(0.02f, 8, 3);
  const float y = box->GetPosition().y;
  std::printf("box2d: y after 1 s = %.2f\n", static_cast<double>(y));
  // Free fall for 1 s from 10 m ends near 10 - 9.81 / 2.
  if (!(y < 6.0f && y > 4.0f)) Fail("box2d", "the box did not fall as expected");
}

}  // namespace

int main(int argc, char** argv) {
  const char* fontPath = argc > 1 ? argv[1] : "/font.ttf";
  SDL_SetMainReady();
  if (SDL_Init(0) != 0) {
    Fail("SDL_Init", SDL_GetError());
    return 1;
  }
  SDL_version linked;
  SDL_GetVersion(&linked);
  std::printf("SDL %d.%d.%d\n", linked.major, linked.minor, linked.patch);

  CheckExceptions();
  CheckVideo();
  SDL_Surface* text = CheckText(fontPath);
  CheckPng(text);
  if (text) SDL_FreeSurface(text);
  CheckAudio();
  CheckPhysics();

  IMG_Quit();
  TTF_Quit();
  SDL_Quit();
  if (failures > 0) {
    std::printf("web smoke FAILED (%d)\n", failures);
    return 1;
  }
  std::printf("web smoke ok\n");
  return 0;
}
