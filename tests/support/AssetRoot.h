#pragma once
// Where the tests find the built assets: $STAIRFALL_ASSETS when set and not empty, else the
// build's own asset folder (STAIRFALL_ASSET_DIR, defined by the build for every test program).
#include <cstdlib>
#include <string>

namespace sf::test {

inline std::string AssetRoot() {
  const char* env = std::getenv("STAIRFALL_ASSETS");
  return env && *env ? env : STAIRFALL_ASSET_DIR;
}

}  // namespace sf::test
