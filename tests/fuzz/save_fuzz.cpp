// Fuzz target for the save-file reader. Any input must decode or be refused with a reason,
// without a crash or a sanitizer report; a decoded record written again must read back as the
// very same record, bit for bit (a NaN volume included).
// Built and run by run_fuzz.sh (clang++ -fsanitize=fuzzer,address,undefined).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "core/PlayerData.h"
#include "core/PlayerDataCodec.h"

namespace {

uint32_t Bits(float v) {
  uint32_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

bool SameBits(const sf::PlayerData& a, const sf::PlayerData& b) {
  return a.first_shown_howToPlay == b.first_shown_howToPlay && a.coin == b.coin && a.gem == b.gem &&
         a.best_score == b.best_score && Bits(a.volume_bgm) == Bits(b.volume_bgm) &&
         Bits(a.volume_sfx) == Bits(b.volume_sfx) && a.progress_lv == b.progress_lv &&
         a.lastTimestamp_timming == b.lastTimestamp_timming;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "save_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sf::PlayerDataDecodeResult first = sf::DecodePlayerData(std::span<const uint8_t>(data, size));
  if (!first.data) {
    if (first.error.empty()) Fail("refused without a reason");
    return 0;
  }
  if (!first.error.empty()) Fail("decoded but also gave an error");

  const std::vector<uint8_t> bytes = sf::EncodePlayerData(*first.data);
  sf::PlayerDataDecodeResult second = sf::DecodePlayerData(bytes);
  if (!second.data) Fail("a re-encoded record does not decode");
  if (!SameBits(*first.data, *second.data)) Fail("a re-encoded record reads back different");
  if (sf::EncodePlayerData(*second.data) != bytes) Fail("encoding is not stable");
  return 0;
}
