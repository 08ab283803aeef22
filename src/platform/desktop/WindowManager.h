#pragma once
// What the desktop around the window does for it.
#include <SDL.h>

namespace sf {

/// Whether a window manager runs that takes a request for fullscreen (one that says so on the
/// X root window). Without one, X leaves the window as it is while SDL reports the size it
/// asked for. Other systems than X always have one.
bool WindowManagerRuns(SDL_Window* window);

}  // namespace sf
