// A gamepad through the window backend's real event path: SDL's virtual game controller is
// attached, its buttons set, and SDL turns them into the device and button events the backend
// reads, as it does for a pad on USB. The window is SDL's dummy video driver, so no display and
// no device file are needed.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "support/GameFixture.h"

namespace sf::test {
namespace {

/// What a virtual pad reports: a full game controller unless a case says otherwise.
struct PadKind {
  const char* name = "Test pad";
  SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  int buttons = SDL_CONTROLLER_BUTTON_MAX;
  int axes = SDL_CONTROLLER_AXIS_MAX;
};

class GamepadTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // SDL drops a pad's events while no window of the program has the keyboard focus, and the
    // dummy driver's window never gets it: here it stands for the focused window of a player.
    for (const char* name : kVariables) {
      const char* was = std::getenv(name);
      saved_.push_back(was ? std::optional<std::string>(was) : std::nullopt);
    }
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    backend_ = MakeSdlBackend(BackendOptions{});
    std::string error;
    ASSERT_TRUE(backend_->Open(error)) << error;
  }
  void TearDown() override {
    Unplug();
    backend_.reset();
    GameFixture::TearDown();
    // The other tests of this program start games of their own: they get the variables back as
    // they were.
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) ::setenv(kVariables[i], saved_[i]->c_str(), 1);
      else ::unsetenv(kVariables[i]);
    }
  }
  static constexpr const char* kVariables[] = {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS"};
  std::vector<std::optional<std::string>> saved_;

  /// Plugs a virtual pad in and runs a frame, in which the backend hears of it.
  void Plug(const PadKind& kind = PadKind{}) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = static_cast<Uint16>(kind.type);
    desc.naxes = static_cast<Uint16>(kind.axes);
    desc.nbuttons = static_cast<Uint16>(kind.buttons);
    desc.name = kind.name;
    desc.userdata = &rumbles_;
    // SDL ends a timed rumble itself with a rumble of strength zero: that one is no new rumble.
    desc.Rumble = [](void* count, Uint16 low, Uint16 high) {
      if (low != 0 || high != 0) ++*static_cast<int*>(count);
      return 0;
    };
    device_ = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device_, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(device_);
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    Frames(2);
  }
  /// Pulls the pad out (SDL sends the removal events on the next frame's pump).
  void Unplug() {
    if (device_ < 0) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    device_ = -1;
  }

  /// A press and a release of a pad button, each seen in its own frame of the backend.
  void Press(SDL_GameControllerButton button) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick_, button, SDL_PRESSED), 0) << SDL_GetError();
    Frames(1);
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick_, button, SDL_RELEASED), 0) << SDL_GetError();
    Frames(1);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(backend_->Frame());
  }
  ::testing::AssertionResult FramesUntil(const std::function<bool()>& done, int maxFrames, const std::string& what) {
    for (int i = 0; i <= maxFrames; ++i) {
      if (done()) return ::testing::AssertionSuccess();
      if (i < maxFrames && !backend_->Frame()) return ::testing::AssertionFailure() << "the window closed";
    }
    return ::testing::AssertionFailure() << what << " did not happen within " << maxFrames << " frames";
  }

  /// -1 or 1: the side the next stair lies on.
  int NextSide() {
    auto& list = stairs()->childTransformList;
    return list[1]->position().x > list[0]->position().x ? 1 : -1;
  }
  /// Presses the button and waits until the character has left where it stood.
  ::testing::AssertionResult StepWith(SDL_GameControllerButton button) {
    Vector3 before = player()->transform()->position();
    Press(button);
    return FramesUntil([&] { return player()->transform()->position().y < before.y - 0.01f || player()->isDead; }, 30,
                       "a step down");
  }
  static SDL_GameControllerButton DpadToward(int side) {
    return side > 0 ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT : SDL_CONTROLLER_BUTTON_DPAD_LEFT;
  }
  bool Shown(const std::string& name) {
    GameObject* o = Any(name);
    return o && o->activeInHierarchy();
  }
  bool Paused() { return controller()->panel_pause->activeInHierarchy() && gm().isGamePause; }
  /// Log lines since the last call that contain `text`.
  static int LogLinesWith(const std::string& text) {
    int n = 0;
    for (const std::string& line : Log::TakeLines()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  std::unique_ptr<Backend> backend_;
  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
  int rumbles_ = 0;
};

// The d-pad steps toward the side it points at, A steps the way the character faces, X turns and
// steps: a walk down the staircase with each, every step landing on the next stair.
TEST_F(GamepadTest, TheDpadAAndXWalkTheStaircase) {
  StartRun({.level = 1, .seed = 5});
  ASSERT_TRUE(WaitPlayable());
  Plug();
  struct Case {
    const char* what;
    std::function<SDL_GameControllerButton()> button;
  };
  const Case cases[] = {
      {"the d-pad toward the next stair", [&] { return DpadToward(NextSide()); }},
      {"A when the next stair is the way the character faces, else X",
       [&] { return NextSide() == player()->direction ? SDL_CONTROLLER_BUTTON_A : SDL_CONTROLLER_BUTTON_X; }},
  };
  for (const Case& c : cases) {
    std::vector<int> sides;
    for (int i = 0; i < 8; ++i) {
      int side = NextSide();
      float x = player()->transform()->position().x;
      ASSERT_TRUE(StepWith(c.button())) << c.what << ", step " << i;
      ASSERT_FALSE(player()->isDead) << c.what << ", step " << i;
      ASSERT_TRUE(FramesUntil([&] { return (player()->transform()->position().x - x) * side > 0.01f; }, 30,
                              "the character moving toward the stair"))
          << c.what << ", step " << i;
      sides.push_back(side);
    }
    // A walk that only ever went one way would not show both d-pad directions or the turn.
    EXPECT_NE(std::count(sides.begin(), sides.end(), 1), 0) << c.what;
    EXPECT_NE(std::count(sides.begin(), sides.end(), -1), 0) << c.what;
  }
  EXPECT_EQ(rumbles_, 0) << "no wrong step, no rumble";
}

TEST_F(GamepadTest, AWrongStepRumblesThePadOnce) {
  StartRun({.level = 1, .seed = 5});
  ASSERT_TRUE(WaitPlayable());
  Plug();
  ASSERT_TRUE(StepWith(DpadToward(NextSide())));
  ASSERT_TRUE(StepWith(DpadToward(-NextSide())));
  ASSERT_TRUE(FramesUntil([&] { return player()->isDead; }, 60, "the fall"));
  // Long enough for the rumble to run out, so a second one would show.
  Frames(60);
  EXPECT_EQ(rumbles_, 1);
}

// Start pauses and resumes; B closes what is on top: the how-to of a first run, then the pause.
TEST_F(GamepadTest, StartPausesAndResumesAndBClosesThePopupOnTop) {
  PlayerData firstRun;
  firstRun.first_shown_howToPlay = false;
  StartRun({.level = 1, .seed = 5, .record = firstRun});
  Plug();
  ASSERT_TRUE(FramesUntil([&] { return Shown("instructionPanel"); }, 120, "the how-to of a first run"));
  Press(SDL_CONTROLLER_BUTTON_B);
  ASSERT_TRUE(FramesUntil([&] { return !Shown("instructionPanel"); }, 90, "the how-to closing"));
  ASSERT_TRUE(FramesUntil([&] { return WhyNot("btn_pause").empty(); }, 120, "the pause button"));

  struct Case {
    SDL_GameControllerButton button;
    bool pausedAfter;
  };
  const Case cases[] = {{SDL_CONTROLLER_BUTTON_START, true},
                        {SDL_CONTROLLER_BUTTON_START, false},
                        {SDL_CONTROLLER_BUTTON_START, true},
                        {SDL_CONTROLLER_BUTTON_B, false}};
  for (const Case& c : cases) {
    Press(c.button);
    EXPECT_TRUE(FramesUntil([&] { return Paused() == c.pausedAfter; }, 60, c.pausedAfter ? "the pause" : "the resume"))
        << SDL_GameControllerGetStringForButton(c.button);
    // The pause panel eases in and out: let it settle before the next press.
    Frames(30);
  }
}

// The pad going away mid-run pauses the run; a pad plugged in later plays on, no restart.
TEST_F(GamepadTest, UnpluggedMidRunPausesAndAPadPluggedInLaterWorks) {
  StartRun({.level = 1, .seed = 5});
  ASSERT_TRUE(WaitPlayable());
  Plug();
  ASSERT_TRUE(StepWith(DpadToward(NextSide())));
  ASSERT_FALSE(Paused());
  Unplug();
  EXPECT_TRUE(FramesUntil([&] { return Paused(); }, 30, "the pause after the pad went"));
  Frames(30);

  Plug({.name = "Another pad"});
  Press(SDL_CONTROLLER_BUTTON_START);
  ASSERT_TRUE(FramesUntil([&] { return !Paused(); }, 60, "the resume from the new pad"));
  Frames(30);
  ASSERT_TRUE(StepWith(DpadToward(NextSide())));
  EXPECT_FALSE(player()->isDead);
}

// The menu by pad: the d-pad moves the focus over the buttons, A presses the focused one, B
// closes the panel it opened.
TEST_F(GamepadTest, TheDpadAndAWalkTheMenu) {
  LoadScene(names::kMenuScene);
  Plug();
  ASSERT_TRUE(FramesUntil([&] { return WhyNot("btn_setting").empty(); }, 240, "the menu taking presses"));
  UISystem& ui = engine_->ui();
  auto focused = [&]() -> std::string {
    GameObject* o = ui.focus().Current(ui);
    return o ? o->name : "";
  };
  // Up from wherever the focus starts reaches the top row, where the settings button is.
  for (int i = 0; i < 8 && focused() != "btn_setting"; ++i) {
    Press(i < 4 ? SDL_CONTROLLER_BUTTON_DPAD_UP : SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  }
  ASSERT_EQ(focused(), "btn_setting");
  Press(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(FramesUntil([&] { return Shown("panel_setting"); }, 60, "the settings opening"));
  Frames(30);
  Press(SDL_CONTROLLER_BUTTON_B);
  EXPECT_TRUE(FramesUntil([&] { return !Shown("panel_setting"); }, 90, "the settings closing"));
}

// The how-to lists the pad's buttons while a pad is connected, and the keys again once it is not.
TEST_F(GamepadTest, TheHowToShowsThePadsButtonsWhileAPadIsConnected) {
  PlayerData firstRun;
  firstRun.first_shown_howToPlay = false;
  StartRun({.level = 1, .seed = 5, .record = firstRun});
  ASSERT_TRUE(FramesUntil([&] { return Shown("instructionPanel"); }, 120, "the how-to of a first run"));
  struct Case {
    bool plugged;
  };
  for (Case c : {Case{false}, Case{true}, Case{false}}) {
    if (c.plugged) Plug();
    else Unplug();
    Frames(2);
    EXPECT_EQ(Shown("lab_pad"), c.plugged);
    EXPECT_EQ(Shown("lab_pad2"), c.plugged);
    EXPECT_EQ(Shown("lab_keys"), !c.plugged);
    EXPECT_EQ(Shown("lab_keys2"), !c.plugged);
  }
}

// A pad the game cannot be played with is left alone, with one line in the log that names it.
TEST_F(GamepadTest, APadWithNoButtonsOrAnUnknownMappingIsIgnoredWithOneLogLine) {
  struct Case {
    const char* what;
    PadKind kind;
  };
  const Case cases[] = {
      {"no buttons", {.name = "Buttonless pad", .buttons = 0, .axes = 0}},
      {"an unknown mapping", {.name = "Odd stick", .type = SDL_JOYSTICK_TYPE_UNKNOWN, .buttons = 4, .axes = 2}},
  };
  StartRun({.level = 1, .seed = 5});
  ASSERT_TRUE(WaitPlayable());
  for (const Case& c : cases) {
    Log::TakeLines();
    Plug(c.kind);
    Frames(5);
    EXPECT_EQ(LogLinesWith(c.kind.name), 1) << c.what;
    EXPECT_FALSE(Application::platform()->HasGamepad()) << c.what;
    Unplug();
    Frames(2);
    EXPECT_FALSE(Paused()) << c.what << ": a pad the game never took is no reason to pause";
  }
}

}  // namespace
}  // namespace sf::test
