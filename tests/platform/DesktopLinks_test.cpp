// Links on the desktop: the opener is given the web address (an app-only link becomes its https
// page), the log names that address, and when the opener fails or cannot start the player sees
// the address in a message, to open it by hand. A shared screenshot is named, never opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/services/Services.h"
#include "platform/desktop/SdlPlatform.h"
#include "platform/sdl/Renderer.h"
#include "platform/window/SdlCanvas.h"
#include "support/TempDir.h"

namespace sf {
namespace {

// The window's services with the messages kept instead of drawn.
class Desktop : public SdlPlatform {
 public:
  explicit Desktop(SdlCanvas& canvas) : SdlPlatform(canvas, [] { return 0.0; }) {}
  void Toast(const std::string& text) override { toasts.push_back(text); }
  std::vector<std::string> toasts;
};

// An opener that writes what it was given and exits with `status`.
std::string FakeOpener(const test::TempDir& dir, int status) {
  const std::string path = dir / ("opener" + std::to_string(status));
  std::ofstream(path) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << dir.path() << "/given\"\nexit " << status << "\n";
  chmod(path.c_str(), 0755);
  return path;
}

std::string Read(const std::string& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST(DesktopLinks, TheAddressIsOpenedLoggedAndShownWhenTheOpenerFails) {
  struct Case {
    const char* link;
    const char* address;
    int opener;  // its exit status; -1: no opener there
    bool message;
  };
  const Case cases[] = {
      {"fb://profile/1234567890", "https://www.facebook.com/1234567890", 0, false},
      {"fb://profile/1234567890", "https://www.facebook.com/1234567890", 3, true},
      {"instagram://user?username=stair.fall", "https://www.instagram.com/stair.fall", 4, true},
      {"instagram://user?username=stair.fall", "https://www.instagram.com/stair.fall", -1, true},
      {"https://example.invalid/page", "https://example.invalid/page", 0, false},
  };
  Log::SetEcho(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.link) + ", opener " + std::to_string(c.opener));
    test::TempDir dir;
    SdlCanvas canvas;
    Desktop desktop(canvas);
    desktop.opener = c.opener < 0 ? dir / "no-such-opener" : FakeOpener(dir, c.opener);
    Log::TakeLines();
    desktop.Open(c.link);
    for (int i = 0; i < 1000 && desktop.openersRunning() > 0; ++i) {
      usleep(5000);
      desktop.ReapChildren();
    }
    ASSERT_EQ(desktop.openersRunning(), 0u) << "the opener never ended";
    if (c.opener >= 0) {
      EXPECT_EQ(Read(dir / "given"), c.address) << "what the opener was given";
    }
    const std::string log = Joined(Log::TakeLines());
    EXPECT_NE(log.find(c.address), std::string::npos) << "the log names the address tried:\n" << log;
    if (std::string(c.link) != c.address) {
      EXPECT_EQ(log.find(c.link), std::string::npos) << "the log names the app link:\n" << log;
    }
    if (c.message) {
      ASSERT_EQ(desktop.toasts.size(), 1u);
      EXPECT_NE(desktop.toasts[0].find(c.address), std::string::npos) << desktop.toasts[0];
    } else {
      EXPECT_TRUE(desktop.toasts.empty()) << desktop.toasts[0];
    }
  }
  Log::SetEcho(true);
}

TEST(DesktopLinks, ASharedScreenshotIsNamedAndNeverOpened) {
  Log::SetEcho(false);
  test::TempDir dir;
  SdlCanvas canvas;
  Desktop desktop(canvas);
  desktop.opener = FakeOpener(dir, 0);
  Application::SetPlatform(&desktop);
  for (int press = 0; press < 3; ++press) Sharing::ShareImage("/data/screenshot.png", "", "");
  Application::SetPlatform(nullptr);
  Sharing::TakeShared();
  EXPECT_EQ(desktop.openersRunning(), 0u) << "no viewer per press";
  ASSERT_EQ(desktop.toasts.size(), 3u);
  EXPECT_EQ(desktop.toasts[0], "Screenshot saved: /data/screenshot.png");
  Log::SetEcho(true);
}

// The message of a link not opened: six seconds on screen (others three), and a click on it
// (not beside it) takes the click for the address, once, and puts the message away.
TEST(DesktopLinks, TheAddressMessageStaysSixSecondsAndAClickOnItTakesTheAddress) {
  Log::SetEcho(false);
  test::TempDir dir;
  SdlCanvas canvas;
  double now = 100;
  SdlPlatform desktop(canvas, [&now] { return now; });
  const Renderer& shown = canvas.renderer();
  desktop.opener = dir / "no-such-opener";
  desktop.Open("fb://profile/stairfall");
  const float x = 540, y = 300;  // on the message, near the top of the screen
  EXPECT_TRUE(shown.ToastCovers(x, y, now + 5.9));
  EXPECT_FALSE(shown.ToastCovers(x, y, now + 6.1));
  EXPECT_FALSE(desktop.ClickOnToast(x, 1500)) << "a click under the message is the game's";
  now += 1;
  EXPECT_TRUE(desktop.ClickOnToast(x, y));
  const std::string log = Joined(Log::TakeLines());
  EXPECT_TRUE(log.find("Copied https://www.facebook.com/stairfall to the clipboard.") != std::string::npos ||
              log.find("The address could not be copied") != std::string::npos)
      << log;
  EXPECT_FALSE(desktop.ClickOnToast(x, y)) << "the address is taken once";
  // Any other message: three seconds, and a click on it is the game's.
  desktop.Toast("Screenshot saved: /data/screenshot.png");
  EXPECT_TRUE(shown.ToastCovers(x, y, now + 2.9));
  EXPECT_FALSE(shown.ToastCovers(x, y, now + 3.1));
  EXPECT_FALSE(desktop.ClickOnToast(x, y));
  Log::SetEcho(true);
}

}  // namespace
}  // namespace sf
