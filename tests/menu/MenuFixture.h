#pragma once
// The game fixture started in the menu with a given player record, driven the way a player
// drives it: taps on buttons' centres, slider drags, frames. Its look-ups see hidden widgets too
// (a closed panel's labels and buttons), and a name must be there once.
#include <string>
#include <vector>

#include "support/GameFixture.h"

namespace sf::test {

class MenuFixture : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Random::Seed(1);
  }

  /// Saves `record` as the player's file, loads the menu and runs its first frame. What the
  /// load itself wrote (sounds, log lines) is dropped.
  void StartMenu(const PlayerData& record = PlayerData{}) {
    ASSERT_TRUE(SavePlayerDataFile(SaveAndLoad::SavePath(), record).ok);
    engine_->LoadSceneNow(engine_->SceneIndexOf(names::kMenuScene));
    Step();
    TakeSoundRecords();
    Log::TakeLines();
  }

  /// The one object of that name is shown.
  bool Shown(const std::string& name) {
    GameObject* o = Any(name);
    return o && o->activeInHierarchy();
  }
  /// The text of the label of that name, shown or hidden.
  std::string Text(const std::string& name) {
    auto* l = Get<Label>(name);
    return l ? l->text : "<no label " + name + ">";
  }

  /// A tap on the button's centre, then one frame. Fails when the tap would not click it.
  /// Several buttons may share the name (the game scene's two home buttons) if one is shown.
  ::testing::AssertionResult Press(const std::string& name) {
    Button* b = nullptr;
    int shown = 0;
    engine_->ForEachObject([&](GameObject* o) {
      if (o->name == name && o->activeInHierarchy() && o->GetComponent<Button>()) {
        b = o->GetComponent<Button>();
        ++shown;
      }
    });
    if (shown > 1) return ::testing::AssertionFailure() << shown << " buttons named " << name << " are shown";
    if (!b) b = Get<Button>(name);
    if (!b) return ::testing::AssertionFailure() << "no button " << name;
    return PressButton(b, name);
  }
  /// Moves a shown slider to `v` as a drag would.
  ::testing::AssertionResult Slide(const std::string& name, float v) {
    auto* s = Get<Slider>(name);
    if (!s) return ::testing::AssertionFailure() << "no slider " << name;
    std::string why = engine_->ui().WhyNotSlidable(s);
    if (!why.empty()) return ::testing::AssertionFailure() << name << " cannot be moved: " << why;
    s->Set(v);
    return ::testing::AssertionSuccess();
  }

  /// Sound effects played since the last call, as "name@volume" (the music left out).
  std::vector<std::string> Sounds() {
    return SoundsWithVolume([](const std::string& name) { return name != "bgm"; });
  }
};

}  // namespace sf::test
