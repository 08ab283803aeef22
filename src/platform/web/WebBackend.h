#pragma once
// The browser's backend: SDL's emscripten driver on the page's canvas (WebGL), drawn with the
// window's renderer and letterboxed the same way, fed by touch, mouse and keys, with sound
// through SDL_mixer on the page's Web Audio context. The browser owns the loop: main_web.cpp
// hands Frame to emscripten_set_main_loop, which calls it once per animation frame.
#include <memory>
#include <string>

#include "platform/Backend.h"

namespace sf {

class WebBackend : public Backend {
 public:
  /// Frames run from BeginStepping until EndStepping take fixed 1/60 s steps: the automation
  /// interface steps the game itself, many frames inside one call. The next animation frame
  /// after EndStepping starts its clock anew.
  virtual void BeginStepping() = 0;
  virtual void EndStepping() = 0;
};

std::unique_ptr<WebBackend> MakeWebBackend();

}  // namespace sf
