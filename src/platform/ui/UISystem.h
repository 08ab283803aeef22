#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Focus.h"
#include "platform/ui/Widgets.h"

namespace sf {

/// The key a backend presses when the player's gamepad goes away (a scene binds it to its pause).
inline constexpr const char* kPadGoneKey = "pad_gone";

/// Input for the UI: the pointer (mouse, touch) hits the top-most shown widget; keys and
/// gamepad buttons press named buttons or the focused one, under the same rules. Menu and
/// panel buttons click on release inside the button, with the pressed look while held; a press
/// that leaves the button first clicks nothing. Buttons that act on press (the step buttons)
/// click at once, and so do the keys bound to them.
class UISystem {
 public:
  /// A whole tap at canvas coordinates (a press and its release at one point), handled in the
  /// next input phase. Returns the tap's number, to ask afterwards what it did (OutcomeOf).
  uint64_t QueueTap(float x, float y);
  /// The pointer went down at canvas (x, y).
  void QueuePress(float x, float y);
  /// The pressed pointer (mouse button held, finger down) moved to canvas (x, y): a slider that
  /// the press took follows it, its listeners running as the value changes; a held button that
  /// the pointer leaves lets go without a click.
  void QueueDrag(float x, float y);
  /// The pointer was let go at canvas (x, y): the held button clicks if (x, y) is still on it;
  /// the slider it held is released.
  void QueueRelease(float x, float y);
  /// A key pressed and released (name such as "space", "left", "escape").
  void QueueKey(const std::string& key);
  /// A key going down, and coming up: Enter and the keys bound to menu buttons click on the
  /// way up, the keys of buttons that act on press on the way down.
  void QueueKeyDown(const std::string& key);
  void QueueKeyUp(const std::string& key);
  /// Pressing `key` presses the first clickable button of these names, in binding order.
  void BindKey(const std::string& key, const std::string& buttonName);
  /// Pressing `key` presses the button that `choose` names at that moment (empty: none), under
  /// the same rules: a key that means a direction on screen picks the button for it.
  void BindKey(const std::string& key, std::function<std::string()> choose);
  void ClearBindings() {
    bindings_.clear();
    focus_.Clear();
  }
  /// The keyboard and gamepad focus (keys that no binding takes move it).
  KeyFocus& focus() { return focus_; }

  /// Frame phase 4: handles what was queued, in the order it came.
  void ProcessInput();

  /// One queued input: a whole tap, a press, a drag or a release of the pointer, or a key (whole,
  /// down or up).
  struct QueuedInput {
    enum class Kind : uint8_t { Tap, Drag, Release, Key, Press, KeyDown, KeyUp };
    Kind kind = Kind::Tap;
    float x = 0, y = 0;
    std::string key;
  };
  /// What the next input phase will handle, in its order. Queuing these again in this order
  /// queues the same input.
  void PeekQueue(std::vector<QueuedInput>& out) const;
  /// Forgets everything queued (a replay puts the recorded input in its place).
  void ClearQueue() { queue_.clear(); }
  /// Queues one input as the devices would.
  void Queue(const QueuedInput& input);

  /// What a handled tap met, as it was handled (other taps of the frame may have changed the
  /// screen after it was queued).
  struct TapOutcome {
    bool handled = false;  ///< false while the tap waits, or when it is too old to be remembered
    std::string hit;       ///< path of the top-most widget under it; "" for none
    std::string pressed;   ///< path of the button it clicked; "" when it clicked none
    std::string refused;   ///< why the button it met did not click ("not interactable")
  };
  /// The outcome of a tap that QueueTap numbered; the last 64 taps are remembered.
  TapOutcome OutcomeOf(uint64_t tap) const;

  /// The top-most widget object under a canvas point that catches taps, or null.
  GameObject* HitTest(float x, float y);
  /// Why a tap at the button's centre would not click it ("" when it would).
  std::string WhyNotClickable(const Button* button);
  std::string WhyNotSlidable(const Slider* slider);

  /// UI objects (with a UIRect, active) in draw order, back to front.
  void CollectDrawList(std::vector<GameObject*>& out);
  /// Pointer presses handled so far (a tap counts one; keys press their buttons directly).
  int taps() const { return taps_; }

 private:
  enum class Kind { Tap, Press, Drag, Release, Key, KeyDown, KeyUp };
  struct Event {
    Kind kind;
    float x = 0, y = 0;
    std::string key;
    uint64_t number = 0;  // a tap's, for its outcome
  };
  /// Notes what the tap `number` at (x, y) meets, before any handler runs (a click may end the
  /// scene the button lives in).
  void NoteTap(float x, float y, uint64_t number);
  uint64_t tapsQueued_ = 0;
  static constexpr size_t kKeptOutcomes = 64;
  std::vector<std::pair<uint64_t, TapOutcome>> outcomes_;  // by number modulo kKeptOutcomes
  void Press(float x, float y);
  void Drag(float x, float y);
  void Release(float x, float y);
  void KeyDown(const std::string& key);
  void KeyUp(const std::string& key);
  /// The shown button of that object id, or null (hidden, destroyed, gone with its scene).
  Button* Live(uint64_t id);
  /// Whether canvas (x, y) is on the held button `b`, as a release there would click it.
  bool StillOn(Button* b, float x, float y);
  /// Lets the held button go (its pressed look ends) and returns it if it is still shown.
  Button* LetGo(uint64_t& id);
  bool PressBound(const std::string& key);

  std::vector<Event> queue_;
  // What a press holds, by object id (the object may be gone by the next event).
  uint64_t heldSlider_ = 0;
  uint64_t heldButton_ = 0;
  // The button a key holds down (the focused one under Enter, or a key's bound button), and
  // that key; with `keyFocused_`, the click also needs the focus still on it.
  uint64_t keyButton_ = 0;
  std::string keyHolding_;
  bool keyFocused_ = false;
  struct Binding {
    std::string key, button;
    std::function<std::string()> choose;
  };
  std::vector<Binding> bindings_;
  KeyFocus focus_;
  std::vector<GameObject*> drawList_;
  std::vector<GameObject*> roots_;
  int taps_ = 0;
};

}  // namespace sf
