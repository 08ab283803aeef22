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

/// Input for the UI: taps, mouse clicks and touches hit the top-most shown widget; keys and
/// gamepad buttons press named buttons by tapping their centre, so they obey the same rules.
class UISystem {
 public:
  /// A tap at canvas coordinates, handled in the next input phase. Returns the tap's number, to
  /// ask afterwards what it did (OutcomeOf).
  uint64_t QueueTap(float x, float y);
  /// A key press (name such as "space", "left", "escape"), handled in the next input phase.
  void QueueKey(const std::string& key);
  /// The pressed pointer (mouse button held, finger down) moved to canvas (x, y): a slider that
  /// the press took follows it, its listeners running as the value changes. In order with taps.
  void QueueDrag(float x, float y);
  /// The pointer was let go: the slider it held is released.
  void QueueRelease();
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

  /// Frame phase 4: handles what was queued.
  void ProcessInput();

  /// One queued input: a tap, a drag or a release of the pointer, or a key.
  struct QueuedInput {
    enum class Kind : uint8_t { Tap, Drag, Release, Key };
    Kind kind = Kind::Tap;
    float x = 0, y = 0;
    std::string key;
  };
  /// What the next input phase will handle, in its order (taps with the drags and releases
  /// between them, then the keys). Queuing these again in this order queues the same input.
  void PeekQueue(std::vector<QueuedInput>& out) const;
  /// Forgets everything queued (a replay puts the recorded input in its place).
  void ClearQueue();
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
  /// The taps handled so far: the pointer's, and those that bound keys make on their buttons.
  int taps() const { return taps_; }

 private:
  void HandleTap(float x, float y, uint64_t number);
  void HandleQueuedTaps();
  void HandleDrag(float x, float y);
  /// A drag or release queued after `beforeTap` taps of the frame.
  struct PointerMove {
    size_t beforeTap;
    bool release;
    float x, y;
  };
  std::vector<PointerMove> moveQueue_;
  // The slider a press took, by its object's id (the object may be gone by the next drag).
  uint64_t heldSlider_ = 0;
  struct QueuedTap {
    float x, y;
    uint64_t number;
  };
  std::vector<QueuedTap> tapQueue_;
  uint64_t tapsQueued_ = 0;
  static constexpr size_t kKeptOutcomes = 64;
  std::vector<std::pair<uint64_t, TapOutcome>> outcomes_;  // by number modulo kKeptOutcomes
  std::vector<std::string> keyQueue_;
  struct Binding {
    std::string key, button;
    std::function<std::string()> choose;
  };
  bool PressBound(const std::string& key);
  std::vector<Binding> bindings_;
  KeyFocus focus_;
  std::vector<GameObject*> drawList_;
  std::vector<GameObject*> roots_;
  int taps_ = 0;
};

}  // namespace sf
