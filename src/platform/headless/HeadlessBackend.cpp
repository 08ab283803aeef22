// The test backend: no window, no sound device, a simulated clock of exactly 1/60 s a frame.
// Pictures are drawn on demand, off screen (no video driver, no DISPLAY); nothing here is SDL.
#include <memory>

#include "platform/Backend.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/audio/SilentAudio.h"
#include "platform/sdl/OffscreenPictures.h"
#include "platform/services/Services.h"

namespace sf {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class HeadlessBackend;

/// Records and opens nothing: the services above it already count vibrations and URLs.
class HeadlessPlatform : public Platform {
 public:
  explicit HeadlessPlatform(HeadlessBackend& backend) : backend_(backend) {}
  void Open(const std::string& /*target*/) override {}
  void Vibrate() override {}
  bool ScreenshotPng(Rect canvasRect, std::vector<uint8_t>& png, std::string& error) override;
  void Toast(const std::string& text) override;

 private:
  HeadlessBackend& backend_;
};

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(const BackendOptions&) : platform_(*this), audio_([this] { return Now(); }) {}

  ~HeadlessBackend() override {
    if (Application::platform() == &platform_) Application::SetPlatform(nullptr);
    if (Resources::audioDevice() == &audio_) Resources::SetAudioDevice(nullptr);
  }

  bool Open(std::string& /*error*/) override {
    Resources::SetAudioDevice(&audio_);
    Application::SetPlatform(&platform_);
    return true;
  }

  bool Frame() override {
    // The clock moves first, so that during frame N both Now() and the engine's real time
    // read N/60.
    ++frames_;
    Engine::Get().Frame(static_cast<float>(kFrame), static_cast<float>(kFrame));
    return true;
  }

  bool Screenshot(const std::string& file, std::string& error) override {
    return WriteScreenshotFile(platform_, file, error);
  }

  bool headless() const override { return true; }
  double Now() const override { return static_cast<double>(frames_) * kFrame; }

  /// Draws the scene as it is now and encodes a rectangle of it as PNG.
  bool Picture(Rect rect, std::vector<uint8_t>& png, std::string& error) {
    return pictures_.ReadPng(rect, Now(), png, error);
  }

  void ShowToast(const std::string& text) { pictures_.ShowToast(text, Now()); }

 private:
  HeadlessPlatform platform_;
  SilentAudio audio_;
  OffscreenPictures pictures_;
  uint64_t frames_ = 0;
};

bool HeadlessPlatform::ScreenshotPng(Rect canvasRect, std::vector<uint8_t>& png, std::string& error) {
  return backend_.Picture(canvasRect, png, error);
}

void HeadlessPlatform::Toast(const std::string& text) { backend_.ShowToast(text); }

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend(const BackendOptions& options) {
  return std::make_unique<HeadlessBackend>(options);
}

}  // namespace sf
