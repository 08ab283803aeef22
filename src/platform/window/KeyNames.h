#pragma once
// The game's own names for the keyboard's keys: plain ASCII, lower case, no spaces, the same on
// every platform and SDL version. The bindings use them, the recordings keep them; a key without
// a name here is not passed on at all (the game binds none of those).
#include <SDL_keycode.h>

namespace sf {

/// The key's name ("a", "7", "space", "left", "lshift", "f5", "keypad_enter"), or null.
const char* KeyName(SDL_Keycode key);

}  // namespace sf
