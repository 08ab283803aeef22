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
/// Characters drawn for a code (30^8: about 6.6e11 staircases), before its check character.
inline constexpr int kDrawnLength = 8;
/// The longest code accepted, its check character included.
inline constexpr size_t kMaxLength = 12;
/// The refusal of a code whose check character does not check the rest.
inline constexpr const char kTypo[] = "that code has a typo";

/// The character that checks `body`: with it last, the code's characters weighed by their place
/// from the end (1 for the last) sum to a multiple of 31, so a changed character or two
/// neighbours swapped never check. '\0' for the few bodies that no character checks (the sum
/// would need the 31st value); a drawn code is never one.
char CheckCharacter(const std::string& body);
/// Checks a code as a player typed it: "" and the code in capitals in `code` when it is one,
/// else the line that says what is wrong with it (the first character that is not of the
/// alphabet, as typed; `kTypo` when the last character does not check the others).
std::string Check(const std::string& text, std::string& code);
/// Checks a code read from a recording: as Check, but a code recorded before codes carried a
/// check character (8 drawn ones, or what a player gave) is one too.
std::string CheckRecorded(const std::string& text, std::string& code);
/// A new code from `stream`: kDrawnLength characters, then the one that checks them.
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
