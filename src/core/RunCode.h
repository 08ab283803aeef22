#pragma once
// A run's code: a few letters and digits that lay the same staircase again. Every run draws one
// from the launch's stream (or takes the one the player gave, `--run CODE` or `?run=CODE`); the
// stair sides come from a stream seeded by it, the rest of the run's chance (items, colours)
// from another one seeded by it, so two players with one code meet the same sides at every stair
// whatever they take or miss.
#include <cstdint>
#include <string>

namespace sf {

class RandomStream;

namespace runcode {

/// The letters and digits of a code: no 0 or O, no 1, I or L, no U (it reads as V).
inline constexpr const char kAlphabet[] = "23456789ABCDEFGHJKMNPQRSTVWXYZ";
/// Characters in a drawn code (30^8: about 6.6e11 staircases).
inline constexpr int kDrawnLength = 8;
/// The longest code accepted.
inline constexpr size_t kMaxLength = 12;

/// Checks a code as a player typed it: "" and the code in capitals in `code` when it is one,
/// else the line that says what is wrong with it.
std::string Check(const std::string& text, std::string& code);
/// A new code from `stream`.
std::string Draw(RandomStream& stream);
/// The seed of the stair sides' stream of `code`.
uint64_t StairSeed(const std::string& code);
/// The seed of the run's other chance (items, their values, colours).
uint64_t ChanceSeed(const std::string& code);

}  // namespace runcode

/// The stair sides of the run under way. The run seeds them from its code as it begins; the
/// staircase asks for the side of each stair it lays by the stair's depth, so a stair laid
/// again (after a respawn) keeps its side.
class StairSides {
 public:
  static void Seed(uint64_t seed);
  /// The side of the stair `depth` steps below the first: 0 right, 1 left.
  static int At(int64_t depth);
};

}  // namespace sf
