/*
 * Turns an SDL keycode into a fixed text name through three kinds of lookup: by index for letters
 * and digits, by a search of a table for keys such as the arrows, and by a search of the
 * punctuation characters. The tables are constant and nothing is stored between calls. The names
 * returned are string literals, so a caller may keep the pointer and must not free it.
 */
#include "platform/window/KeyNames.h"

namespace sf {
namespace {

// One row of the table that KeyName searches from the top, where the first row with a matching key
// wins.
struct Named {
  SDL_Keycode key;
  const char* name;
};

// Two keycodes may share a name, as SDLK_MENU and SDLK_APPLICATION both give "menu". Space stands
// here and not among the marks below.
constexpr Named kNamed[] = {
    {SDLK_SPACE, "space"},       {SDLK_RETURN, "return"},     {SDLK_KP_ENTER, "keypad_enter"},
    {SDLK_ESCAPE, "escape"},     {SDLK_TAB, "tab"},           {SDLK_BACKSPACE, "backspace"},
    {SDLK_DELETE, "delete"},     {SDLK_INSERT, "insert"},     {SDLK_HOME, "home"},
    {SDLK_END, "end"},           {SDLK_PAGEUP, "pageup"},     {SDLK_PAGEDOWN, "pagedown"},
    {SDLK_LEFT, "left"},         {SDLK_RIGHT, "right"},       {SDLK_UP, "up"},
    {SDLK_DOWN, "down"},         {SDLK_LSHIFT, "lshift"},     {SDLK_RSHIFT, "rshift"},
    {SDLK_LCTRL, "lctrl"},       {SDLK_RCTRL, "rctrl"},       {SDLK_LALT, "lalt"},
    {SDLK_RALT, "ralt"},         {SDLK_LGUI, "lsuper"},       {SDLK_RGUI, "rsuper"},
    {SDLK_MODE, "altgr"},        {SDLK_CAPSLOCK, "capslock"}, {SDLK_MENU, "menu"},
    {SDLK_APPLICATION, "menu"},  {SDLK_PRINTSCREEN, "print"}, {SDLK_PAUSE, "pause"},
    {SDLK_F1, "f1"},             {SDLK_F2, "f2"},             {SDLK_F3, "f3"},
    {SDLK_F4, "f4"},             {SDLK_F5, "f5"},             {SDLK_F6, "f6"},
    {SDLK_F7, "f7"},             {SDLK_F8, "f8"},             {SDLK_F9, "f9"},
    {SDLK_F10, "f10"},           {SDLK_F11, "f11"},           {SDLK_F12, "f12"},
};

// The printable ASCII keys other than letters and digits, by their own character.
constexpr const char kMarks[] = "-=[];',./`\\";
// Runs parallel to kMarks, so both must keep the same order: '[' is at index 2 and so is
// "leftbracket".
const char* const kMarkNames[] = {"minus", "equals", "leftbracket", "rightbracket", "semicolon", "quote",
                                  "comma", "period", "slash", "backquote", "backslash"};
// The - 1 leaves out the string's closing zero: 11 characters against 11 names.
static_assert(sizeof kMarks - 1 == sizeof kMarkNames / sizeof kMarkNames[0]);

}  // namespace

const char* KeyName(SDL_Keycode key) {
  // SDL gives the letters and digits of the layout as their ASCII codes.
  static const char* const kLetters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                         "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
  static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  // Relies on the codes from SDLK_a to SDLK_z being consecutive: SDLK_d minus SDLK_a is 3, which
  // is "d".
  if (key >= SDLK_a && key <= SDLK_z) return kLetters[key - SDLK_a];
  if (key >= SDLK_0 && key <= SDLK_9) return kDigits[key - SDLK_0];
  for (const Named& n : kNamed)
    if (n.key == key) return n.name;
  // The closing zero of kMarks ends the loop.
  for (int i = 0; kMarks[i]; ++i)
    if (key == static_cast<SDL_Keycode>(static_cast<unsigned char>(kMarks[i]))) return kMarkNames[i];
  return nullptr;
}

}  // namespace sf
