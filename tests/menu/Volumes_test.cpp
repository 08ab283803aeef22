// The two volumes from the save file: the music below a tenth is silent from the start, as on
// the slider; a volume that is no number in [0, 1] is used as the default or clamped, and the
// file keeps what it held until the player moves that slider.
#include <cmath>
#include <cstring>
#include <limits>

#include "MenuFixture.h"

namespace sf::test {
namespace {

using Strings = std::vector<std::string>;

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class VolumesTest : public MenuFixture {};

TEST_F(VolumesTest, StoredVolumesAreUsedByTheSlidersRuleAndKeptUntilMoved) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float storedBgm, storedSfx;
    float bgm, sfx;  // the volumes the game uses
    float music;     // the music source's volume at start-up
  };
  const Case cases[] = {
      {"music just below a tenth", 0.05f, 0.5f, 0.05f, 0.5f, 0.0f},
      {"music at a tenth", 0.1f, 0.3f, 0.1f, 0.3f, 0.1f},
      {"NaN volumes", nan, nan, 0.5f, 0.5f, 0.5f},
      {"infinite volumes", inf, -inf, 0.5f, 0.5f, 0.5f},
      {"out of range", 1.5f, -0.25f, 1.0f, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new launch: the manager that survives loads goes, the next one reads the file.
    if (GameManager::instance) Destroy(GameManager::instance->gameObject());
    PlayerData record;
    record.volume_bgm = c.storedBgm;
    record.volume_sfx = c.storedSfx;
    StartMenu(record);
    EXPECT_EQ(data().volume_bgm, c.bgm);
    EXPECT_EQ(data().volume_sfx, c.sfx);
    EXPECT_EQ(gm().BGM->volume(), c.music) << "the music at start-up";

    ASSERT_TRUE(Press("btn_setting"));
    char sound[32];
    std::snprintf(sound, sizeof sound, "se_yes@%g", c.sfx);
    EXPECT_EQ(Sounds(), Strings{sound});
    EXPECT_EQ(Get<Slider>("slider_bgm")->value(), c.bgm);
    EXPECT_EQ(Get<Slider>("slider_sfx")->value(), c.sfx);
    // Closed without moving a slider: the save writes the stored values back as they were.
    ASSERT_TRUE(Press("btn_closeSetting"));
    EXPECT_TRUE(SameBits(SavedFile().volume_bgm, c.storedBgm)) << SavedFile().volume_bgm;
    EXPECT_TRUE(SameBits(SavedFile().volume_sfx, c.storedSfx)) << SavedFile().volume_sfx;

    // The music slider moved: its new value is saved, the other volume is still left alone.
    ASSERT_TRUE(Press("btn_setting"));
    ASSERT_TRUE(Slide("slider_bgm", 0.7f));
    ASSERT_TRUE(Press("btn_closeSetting"));
    EXPECT_EQ(SavedFile().volume_bgm, 0.7f);
    EXPECT_TRUE(SameBits(SavedFile().volume_sfx, c.storedSfx)) << SavedFile().volume_sfx;
  }
}

// The speaker and the note are struck through exactly where nothing is heard, from the slider's
// stored value on and as it moves.
TEST_F(VolumesTest, EachIconIsStruckThroughWhereItsVolumeIsSilent) {
  struct Case {
    float value;
    bool silent;
  };
  const Case cases[] = {{0.0f, true}, {0.05f, true}, {0.0999f, true}, {0.1f, false}, {0.5f, false}, {1.0f, false}};
  PlayerData record;
  record.volume_bgm = 0.0f;
  record.volume_sfx = 0.7f;
  StartMenu(record);
  ASSERT_TRUE(Press("btn_setting"));
  EXPECT_EQ(Get<Image>("img_music")->sprite, "ui_music_off") << "stored silent";
  EXPECT_EQ(Get<Image>("img_sound")->sprite, "ui_sound");
  for (const char* slider : {"slider_bgm", "slider_sfx"}) {
    const std::string icon = std::string(slider) == "slider_bgm" ? "music" : "sound";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(slider) + " at " + std::to_string(c.value));
      ASSERT_TRUE(Slide(slider, c.value));
      Step();
      EXPECT_EQ(Get<Image>("img_" + icon)->sprite, "ui_" + icon + (c.silent ? "_off" : ""));
    }
  }
}

}  // namespace
}  // namespace sf::test
