#pragma once
// The platform's services as the game sees them: the application, opening URLs and files,
// vibration, sharing a screenshot and rewarded ads. Each records what it did for the
// automation interface and hands the real work to the backend's Platform.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace sf {

/// What a backend provides. The headless one records and opens nothing.
class Platform {
 public:
  virtual ~Platform() = default;
  /// Opens a URL or a file with the desktop's opener (argument vector, never a shell).
  virtual void Open(const std::string& target) = 0;
  virtual void Vibrate() = 0;
  /// Encodes the scene as it is now (a rectangle of the canvas) as PNG into `png`; false with the
  /// reason when it cannot. Where the picture goes is the caller's.
  virtual bool ScreenshotPng(Rect canvasRect, std::vector<uint8_t>& png, std::string& error) = 0;
  /// Shows a short message on screen (the share confirmation).
  virtual void Toast(const std::string& /*text*/) {}
  /// Hands a picture to the share sheet with a message, and `query` for a link to the page's
  /// own address ("?run=CODE"; the page adds it to its address). By default the file is opened;
  /// the desktop's window opens no viewer (the message names the file).
  virtual void Share(const std::string& file, const std::string& /*message*/, const std::string& /*query*/) {
    Open(file);
  }
  /// Whether a gamepad the game can be played with is connected now.
  virtual bool HasGamepad() const { return false; }
  /// Keeps the screen from dimming (true) or lets it dim again (false): on while a run is played.
  virtual void KeepScreenOn(bool /*on*/) {}
  /// Whether the player asked the system for less motion on screen.
  virtual bool PrefersReducedMotion() const { return false; }
};

class Application {
 public:
  /// The game's version ("1.0.0").
  static std::string version();
  /// The private data directory (holds save.dat), without a trailing slash.
  static const std::string& persistentDataPath();
  static void SetPersistentDataPath(const std::string& dir);
  static void SetPlatform(Platform* platform);
  static Platform* platform();
  /// Opens a URL through the platform (recorded).
  static void OpenURL(const std::string& url);
  /// URLs opened since the last call, oldest first (the newest 1,000).
  static std::vector<std::string> TakeOpenedUrls();
  /// The https page behind an app-only link ("fb://profile/ID", "instagram://user?username=N"),
  /// for where no app can take it (a desktop, a browser); any other URL comes back as it is,
  /// and so does an app link whose name is not plain letters, digits, '.', '_' or '-'.
  static std::string WebAddressFor(const std::string& url);
};

/// What the player plays with, as the backend last saw it: the how-to names those controls
/// (a connected gamepad is the platform's HasGamepad).
class Controls {
 public:
  /// True while the last press came from a finger (a touch screen); a mouse click or a key
  /// makes it false. The page starts it from the device's kind of pointer.
  static bool touch();
  static void SetTouch(bool touch);
};

/// Writes the whole canvas as PNG to a file a person named (the `screenshot` command, the
/// --screenshot flag): created or truncated, links followed, every write checked.
bool WriteScreenshotFile(Platform& platform, const std::string& file, std::string& error);

/// The screen the game draws on: the reference canvas (kCanvasWidth x kCanvasHeight) in pixels.
struct Screen {
  static constexpr int width = static_cast<int>(kCanvasWidth);
  static constexpr int height = static_cast<int>(kCanvasHeight);
  /// The window's pixels per canvas pixel as it was last drawn (1 before any window drew, and
  /// without one): a slow motion moves in whole window pixels by it.
  static float pixelScale();
  static void SetPixelScale(float scale);
};

class Handheld {
 public:
  static void Vibrate();
  /// Vibrations since the last call.
  static int TakeVibrationCount();
};

/// The sharing service.
class Sharing {
 public:
  /// Saves a screenshot of a canvas rectangle as <folder>/<name>.png; the path, or "" on failure.
  static std::string SaveScreenshot(Rect rect, const std::string& name);
  /// Shared pictures go into a private folder of their own in the temporary folder ($TMPDIR, else
  /// /tmp), made at the first share, instead of the data directory: a game that does not hold
  /// the data directory writes nothing there.
  static void ShareFromTemporaryFolder();
  /// Opens the share sheet for an image: on the desktop, the file opens with the desktop's opener
  /// and a message on screen names it.
  static void ShareImage(const std::string& path, const std::string& message, const std::string& subject);
  /// The same with a link for the page: `query` is added to the page's address ("?run=CODE").
  static void ShareImage(const std::string& path, const std::string& message, const std::string& subject,
                         const std::string& query);
  /// The message and the link's query of the last share.
  static const std::string& lastMessage();
  static const std::string& lastQuery();
  /// Files handed to the share sheet since the last call, oldest first (the newest 1,000).
  static std::vector<std::string> TakeShared();
};

/// The stand-in rewarded-ad service. An ad on screen is a break with a countdown and a skip
/// button; it ends completed, skipped or failed. Events are delivered on the main thread.
class Advertising {
 public:
  using Handler = std::function<void(const std::string& network, const std::string& location)>;
  static bool IsRewardedAdReady();
  static void SetReady(bool ready);
  /// Shows a rewarded ad; does nothing when none is ready.
  static void ShowRewardedAd();
  static bool showing();
  /// Ends the ad on screen this way.
  static void Finish(const std::string& how);  // "completed", "skipped", "failed"

  /// Subscriptions; the id unsubscribes.
  static int OnCompleted(Handler h);
  static int OnSkipped(Handler h);
  static int OnFailed(Handler h);
  static void Unsubscribe(int id);

  /// The on-screen break: made by the game's scenes code (a UI overlay), called on show and end.
  static void SetPresenter(std::function<void(bool show)> presenter);
};

}  // namespace sf
