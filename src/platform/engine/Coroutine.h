#pragma once
// The one place that includes the coroutine header. The browser toolchain ships only the
// experimental one, so fall back to it there.
#if __has_include(<coroutine>) && !defined(STAIRFALL_EXPERIMENTAL_COROUTINES)
#include <coroutine>
namespace sf::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace sf::coro
#else
#include <experimental/coroutine>
namespace sf::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace sf::coro
#endif
