// The game's one hash, pinned: the run codes' staircases, the made assets' digests and the
// renderer's caches all hang on these values, so a change to the hash shows here first.
#include <gtest/gtest.h>

#include <string>

#include "core/RunCode.h"
#include "platform/engine/Fnv1a.h"

namespace sf {
namespace {

TEST(Fnv1a, KeepsItsValues) {
  struct Case {
    std::string bytes;
    uint64_t hash;
  };
  const Case cases[] = {
      {"", 0xcbf29ce484222325ull},
      {"a", 0xaf63dc4c8601ec8cull},
      {"foobar", 0x85944171f73967e8ull},
      {"K7QX2M9B", 0xfc720e936fc0b1ccull},
      {std::string("\0\xff\x80", 3), 0xd6c4781869e88da0ull},  // every byte as unsigned, a NUL too
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fnv1a64(c.bytes), c.hash) << '"' << c.bytes << '"';
    EXPECT_EQ(Fnv1a().Add(c.bytes.data(), c.bytes.size()).value(), c.hash) << '"' << c.bytes << '"';
    // Going on from a value is the same as hashing the whole.
    if (!c.bytes.empty()) {
      EXPECT_EQ(Fnv1a(Fnv1a64(c.bytes.substr(0, 1))).Add(c.bytes.substr(1)).value(), c.hash) << '"' << c.bytes << '"';
    }
  }
}

// A code played again lays the same staircase: its two seeds, as they have always been.
TEST(Fnv1a, RunCodesKeepTheirSeeds) {
  struct Case {
    const char* code;
    uint64_t stairs, chance;
  };
  const Case cases[] = {
      {"K7QX2M9B", 0xca9d289299067bbbull, 0xdcd8066ee34ac36aull},
      {"2222AAAA", 0xde6c2c8fd24363e5ull, 0x57b8e5b16fdb9d7dull},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runcode::StairSeed(c.code), c.stairs) << c.code;
    EXPECT_EQ(runcode::ChanceSeed(c.code), c.chance) << c.code;
  }
}

}  // namespace
}  // namespace sf
