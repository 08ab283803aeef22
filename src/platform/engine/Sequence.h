#pragma once
// Timed sequences: C++20 coroutines started on a component.
//
//   Task Blink() { sprite->color = Red; co_await WaitSeconds(0.08f); sprite->color = White; }
//   StartSequence(Blink());
//
// The first step runs at once, inside StartSequence. Waits resume in frame phase 6 (game time,
// real time, next frame) or phase 8 (end of frame), on the first frame at which the wait is over,
// and a sequence resumes at most once per frame. A sequence belongs to the component it was
// started on: when that component's object is deactivated or destroyed the sequence is dropped,
// and nothing after its current co_await runs.
#include <cstddef>
#include <cstdint>

#include "platform/engine/Coroutine.h"

namespace sf {

class Component;

enum class WaitKind : uint8_t { None, GameTime, RealTime, NextFrame, EndOfFrame };

/// The engine's record of one running sequence.
struct SequenceState {
  coro::coroutine_handle<> handle;
  Component* owner = nullptr;
  WaitKind wait = WaitKind::None;
  double resumeAt = 0;       // game or real seconds, for the two timed waits
  uint64_t waitFrame = 0;    // frame in which the wait began
  uint64_t lastResumed = ~0ull;
  bool running = false;      // inside resume()
  bool dropped = false;      // owner gone: destroy when it next stops running
  bool done = false;
};

/// The return type of every timed sequence.
class Task {
 public:
  struct promise_type {
    SequenceState* state = nullptr;
    Task get_return_object() { return Task(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    // Coroutine frames come from size-classed free lists, so that starting a sequence of a kind
    // that has run before allocates nothing (a stair's pulse starts on every step).
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
  Task& operator=(Task&& o) noexcept;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task();

  /// Hands the coroutine over to the engine (StartSequence does this).
  Handle Release() { Handle h = handle_; handle_ = nullptr; return h; }

 private:
  Handle handle_ = nullptr;
};

namespace detail {
void BeginWait(SequenceState* state, WaitKind kind, double seconds);
}

template <WaitKind K>
struct WaitAwaiter {
  double seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const { detail::BeginWait(h.promise().state, K, seconds); }
  void await_resume() const noexcept {}
};

/// Wait `s` seconds of game time.
inline WaitAwaiter<WaitKind::GameTime> WaitSeconds(float s) { return {s}; }
/// Wait `s` seconds of real time (not affected by the time scale).
inline WaitAwaiter<WaitKind::RealTime> WaitRealtime(float s) { return {s}; }
/// Wait until the next frame's phase 6.
inline WaitAwaiter<WaitKind::NextFrame> NextFrame() { return {0}; }
/// Wait until this frame has been rendered (phase 8).
inline WaitAwaiter<WaitKind::EndOfFrame> EndOfFrame() { return {0}; }

}  // namespace sf
