#include "platform/desktop/SdlPlatform.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/engine/Log.h"
#include "platform/sdl/Renderer.h"
#include "platform/window/SdlCanvas.h"

extern char** environ;

namespace sf {

SdlPlatform::SdlPlatform(SdlCanvas& canvas, std::function<double()> clock)
    : canvas_(canvas), renderer_(canvas.renderer()), clock_(std::move(clock)) {}

SdlPlatform::~SdlPlatform() {
  CloseGamepads();
  ReapChildren();
}

void SdlPlatform::Open(const std::string& target) {
  // The opener must not read the automation commands on our stdin nor write on our stdout,
  // which carries only answers: stdin from /dev/null, its stdout onto our stderr (the log).
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  std::string program = opener;
  // No app takes an app-only link on a desktop: its web page opens instead.
  std::string address = Application::WebAddressFor(target);
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    OpenFailed(address, program + " did not start (" + std::strerror(rc) + ")");
    return;
  }
  Log::Write("Opening " + address + " with " + program + ".");
  children_.push_back({pid, address});
}

void SdlPlatform::OpenFailed(const std::string& address, const std::string& why) {
  // The player can still get there: the address is on the screen, to be typed or copied.
  Log::Write("Cannot open " + address + ": " + why + ".");
  nextCopy_ = address;
  Toast("Could not open a browser. Go to:\n" + address + "\nClick here to copy the address");
}

void SdlPlatform::ReapChildren() {
  for (size_t i = 0; i < children_.size();) {
    int status = 0;
    pid_t r = waitpid(children_[i].pid, &status, WNOHANG);
    if (r == 0) {
      ++i;
      continue;
    }
    if (r > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
      int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      OpenFailed(children_[i].address, "the desktop's opener failed (exit status " + std::to_string(code) + ")");
    }
    children_[i] = children_.back();
    children_.pop_back();
  }
}

void SdlPlatform::Vibrate() {
  for (SDL_GameController* pad : pads_) SDL_GameControllerRumble(pad, 0xC000, 0xC000, 200);
}

bool SdlPlatform::ScreenshotPng(Rect canvasRect, std::vector<uint8_t>& png, std::string& error) {
  return canvas_.ReadPng(canvasRect, png, error);
}

void SdlPlatform::Toast(const std::string& text) {
  // A message with an address to copy stays long enough to be read and clicked.
  copy_ = std::move(nextCopy_);
  nextCopy_.clear();
  renderer_.ShowToast(text, clock_(), copy_.empty() ? 3 : 6);
}

bool SdlPlatform::ClickOnToast(float x, float y) {
  if (copy_.empty() || !renderer_.ToastCovers(x, y, clock_())) return false;
  if (SDL_SetClipboardText(copy_.c_str()) == 0) {
    Log::Write("Copied " + copy_ + " to the clipboard.");
    renderer_.ShowToast("Address copied", clock_(), 2);
  } else {
    Log::Write(std::string("The address could not be copied (") + SDL_GetError() + ").");
    renderer_.HideToast();
  }
  copy_.clear();
  return true;
}

void SdlPlatform::Share(const std::string& file, const std::string& /*message*/, const std::string& /*query*/) {
  Log::Write("Screenshot saved: " + file);
}

void SdlPlatform::AddGamepad(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
  if (!pad) {
    Log::Write(std::string("A gamepad could not be opened (") + SDL_GetError() + ").");
    return;
  }
  // Opening a pad that is already open hands back the same one with one more reference.
  if (std::find(pads_.begin(), pads_.end(), pad) != pads_.end()) {
    SDL_GameControllerClose(pad);
    return;
  }
  const char* name = SDL_GameControllerName(pad);
  std::string shown = name && *name ? name : "unknown";
  // A mapping that gives none of the buttons the game is played with (a pad that reports no
  // buttons) would sit there doing nothing: say so once and leave it.
  bool playable = false;
  for (SDL_GameControllerButton b : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                                     SDL_CONTROLLER_BUTTON_DPAD_RIGHT})
    playable = playable || SDL_GameControllerHasButton(pad, b);
  if (!playable) {
    Log::Write("Gamepad ignored: " + shown + " has none of the buttons the game uses.");
    SDL_GameControllerClose(pad);
    return;
  }
  pads_.push_back(pad);
  Log::Write("Gamepad connected: " + shown + ".");
}

void SdlPlatform::NoteJoystick(int deviceIndex) {
  if (SDL_IsGameController(deviceIndex)) return;  // its own device event follows
  const char* name = SDL_JoystickNameForIndex(deviceIndex);
  Log::Write(std::string("Joystick ignored: ") + (name && *name ? name : "unknown") +
             " has no gamepad mapping.");
}

bool SdlPlatform::RemoveGamepad(SDL_JoystickID instance) {
  for (size_t i = 0; i < pads_.size(); ++i) {
    SDL_Joystick* joy = SDL_GameControllerGetJoystick(pads_[i]);
    if (joy && SDL_JoystickInstanceID(joy) == instance) {
      SDL_GameControllerClose(pads_[i]);
      pads_.erase(pads_.begin() + static_cast<long>(i));
      Log::Write("Gamepad disconnected.");
      return true;
    }
  }
  return false;
}

void SdlPlatform::CloseGamepads() {
  for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
  pads_.clear();
}

}  // namespace sf
