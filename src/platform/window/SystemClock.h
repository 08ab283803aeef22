#pragma once
// The system's UTC clock for the device clock of the window and the page (the browser's
// Date.now() there): read on every reading, so a stalled or suspended game loses no time.
#include <chrono>

namespace sf {

inline double SystemUtcSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace sf
