#include "platform/window/SdlBase.h"

#include <SDL.h>

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/window/SystemClock.h"
#include "platform/services/Services.h"

namespace sf {

SdlBase::SdlBase(std::function<double()> clock) : clock_(std::move(clock)), silent_(clock_) {}

bool SdlBase::InitVideo(const char* failure, std::string& error) {
  // No global filtering hint: each texture says how it is scaled (the sprites and texts
  // filtered, the plates and the copies drawn one to one not), and SDL's own window texture,
  // which the software renderer shows its picture through one to one, stays unfiltered.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string(failure) + " (SDL: " + SDL_GetError() + ").";
    return false;
  }
  initialised_ = true;
  return true;
}

void SdlBase::Install(Platform* platform, const char* noSound) {
  std::string reason;
  if (mixer_.Open(reason)) {
    Resources::SetAudioDevice(&mixer_);
  } else {
    Log::Write(std::string(noSound) + " (" + reason + "); the game runs silent.");
    Resources::SetAudioDevice(&silent_);
  }
  platform_ = platform;
  Application::SetPlatform(platform);
  // The device clock reads the system's UTC clock: a stalled or suspended game loses no time
  // from the rest.
  DeviceClock::UseSystemClock(&SystemUtcSeconds);
  ownsClock_ = true;
}

float SdlBase::Delta(double now, bool restart) {
  const double dt = frames_ == 0 || restart ? 1.0 / 60.0 : now - last_;
  last_ = now;
  ++frames_;
  return static_cast<float>(std::clamp(dt, 0.0, 0.1));
}

bool SdlBase::RunFrame(float delta, const std::function<void()>& beforePresent) {
  Engine& engine = Engine::Get();
  engine.onRender = [this] { canvas_.Render(clock_()); };
  engine.Frame(delta, delta);
  if (beforePresent) beforePresent();
  return canvas_.Present();
}

void SdlBase::Close() {
  if (platform_ && Application::platform() == platform_) Application::SetPlatform(nullptr);
  platform_ = nullptr;
  AudioDevice* dev = Resources::audioDevice();
  if (dev == &mixer_ || dev == &silent_) Resources::SetAudioDevice(nullptr);
  if (Engine::Exists()) Engine::Get().onRender = nullptr;
  if (ownsClock_) DeviceClock::UseSystemClock(nullptr);
  ownsClock_ = false;
  mixer_.Close();
  canvas_.Close();
  if (initialised_) SDL_Quit();
  initialised_ = false;
}

}  // namespace sf
