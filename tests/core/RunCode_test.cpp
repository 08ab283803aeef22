// Run codes as players type them: a code carries a check character, so that a mistyped code is
// refused instead of laying another staircase, and a refusal names the character as typed.
#include <gtest/gtest.h>

#include <string>

#include "core/RunCode.h"
#include "platform/engine/Random.h"

namespace sf {
namespace {

// A drawn code: eight characters, then the one that checks them.
const std::string kGood = "K7QX2M9BZ";

TEST(RunCodes, ATypoIsRefusedAndAGoodCodeInEitherCaseIsTaken) {
  struct Case {
    const char* what;
    std::string typed;
    std::string refusal;  // "" when the code is taken
  };
  const Case cases[] = {
      {"the code as drawn", kGood, ""},
      {"in small letters", "k7qx2m9bz", ""},
      {"one character changed", "K7QX2N9BZ", runcode::kTypo},
      {"the check character changed", "K7QX2M9BY", runcode::kTypo},
      {"two neighbours swapped", "K7XQ2M9BZ", runcode::kTypo},
      {"the last two swapped", "K7QX2M9ZB", runcode::kTypo},
      {"a character dropped", "K7QX2M9Z", runcode::kTypo},
      {"a character added", "K7QX2M9BBZ", runcode::kTypo},
      {"the check character dropped: an old code typed", "K7QX2M9B", runcode::kTypo},
      {"one character alone", "K", runcode::kTypo},
      {"empty", "", "cannot be empty"},
      {"thirteen characters", "K7QX2M9BZK7QX", "at most 12 characters, not 13"},
      {"a look-alike", "K7QX2M0BZ", "'0' is not one of them"},
      {"a letter with an accent, named whole", "K7QX2M\xC3\xA9" "BZ", "'\xC3\xA9' is not one of them"},
      {"a control character", "K7\x01QX", "U+0001 is not one of them"},
      {"an invisible one", "K7\xE2\x80\x8BQX", "U+200B is not one of them"},
      {"a byte that starts no character", "K7\xC3", "the byte 0xC3 is not one of them"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string code;
    const std::string why = runcode::Check(c.typed, code);
    if (c.refusal.empty()) {
      EXPECT_EQ(why, "");
      EXPECT_EQ(code, kGood);
    } else {
      EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
      EXPECT_EQ(code, "");
    }
  }
}

TEST(RunCodes, TheLongestCodeTakenHasTwelveCharacters) {
  // Eleven characters and the one that checks them are taken; one more is too long.
  std::string body = "K7QX2M9BZK7";
  while (runcode::CheckCharacter(body) == '\0') body.back() = body.back() == '7' ? '8' : '7';
  const std::string twelve = body + runcode::CheckCharacter(body);
  std::string code;
  EXPECT_EQ(runcode::Check(twelve, code), "");
  EXPECT_EQ(code, twelve);
  EXPECT_NE(runcode::Check(twelve + "K", code).find("at most 12 characters, not 13"), std::string::npos);
}

TEST(RunCodes, EveryChangedCharacterAndEverySwapOfNeighboursIsCaught) {
  // Over many drawn codes, each place changed to each other character and each pair of unlike
  // neighbours swapped: none checks.
  RandomStream stream(7);
  for (int n = 0; n < 200; ++n) {
    const std::string code = runcode::Draw(stream);
    ASSERT_EQ(code.size(), static_cast<size_t>(runcode::kDrawnLength + 1));
    std::string checked;
    ASSERT_EQ(runcode::Check(code, checked), "") << code;
    for (size_t i = 0; i < code.size(); ++i) {
      for (const char* a = runcode::kAlphabet; *a; ++a) {
        if (*a == code[i]) continue;
        std::string typo = code;
        typo[i] = *a;
        EXPECT_EQ(runcode::Check(typo, checked), runcode::kTypo) << code << " -> " << typo;
      }
      if (i + 1 < code.size() && code[i] != code[i + 1]) {
        std::string swapped = code;
        std::swap(swapped[i], swapped[i + 1]);
        EXPECT_EQ(runcode::Check(swapped, checked), runcode::kTypo) << code << " -> " << swapped;
      }
    }
  }
}

TEST(RunCodes, ARecordingsOldCodeWithoutACheckCharacterStillReads) {
  struct Case {
    std::string recorded;
    bool reads;
  };
  const Case cases[] = {{"K7QX2M9B", true}, {"STEP", true}, {kGood, true}, {"K7QX2M0B", false}, {"", false}};
  for (const Case& c : cases) {
    std::string code;
    EXPECT_EQ(runcode::CheckRecorded(c.recorded, code).empty(), c.reads) << c.recorded;
    EXPECT_EQ(code, c.reads ? c.recorded : "") << c.recorded;
  }
}

}  // namespace
}  // namespace sf
