#pragma once
#include <string>

#include "platform/engine/Engine.h"
#include "platform/ui/Widgets.h"

namespace sf {

class GameManager;

/// The menu scene's controller, on the object "MenuController": the version label, the swaps
/// between the main, game-mode, level and settings panels, the start of a run in either mode,
/// the time-limit cool-down clock, the two volumes and the social links. It keeps no data of its
/// own: everything it shows or changes lives in the player's record and on the GameManager.
class MenuController : public Component {
 public:
  const char* TypeName() const override { return "MenuController"; }

  /// The Facebook page and the Instagram user the two link buttons open.
  static constexpr const char* kFacebookPageId = "stairfallgame";
  static constexpr const char* kInstagramUserName = "stairfallgame";

  // Set by the scene.
  /// The main panel (shown when the scene loads).
  GameObject* panel_menu = nullptr;
  GameObject* panel_gameMode = nullptr;
  /// The level panel; showing it enables the GameLevelController on it.
  GameObject* panel_gameLevel = nullptr;
  GameObject* panel_setting = nullptr;
  /// "v" and the application's version, set when the object wakes.
  Label* lab_version = nullptr;
  /// Music volume, 0 to 1.
  Slider* slider_bgm = nullptr;
  /// Effects volume, 0 to 1.
  Slider* slider_sfx = nullptr;
  /// Caption of the classic-mode button: "Lv " and the highest unlocked level, set on the
  /// first frame and not refreshed while the scene stays loaded.
  Label* lab_btnClasic_currentLevel = nullptr;
  /// Starts the normal mode at the highest unlocked level (listener added on the first frame).
  Button* btn_classic = nullptr;
  /// The time-limit cool-down left, "MM:SS" (minutes take as many digits as they need).
  Label* lab_timming_timeRemain = nullptr;
  /// Shown while the time-limit mode can be played.
  GameObject* panel_getGemHere = nullptr;
  /// Shown while the time-limit mode cools down.
  GameObject* panel_timeRemain = nullptr;
  /// The object carrying the time-limit mode's button; its interactable flag is the cool-down's
  /// only guard.
  GameObject* btn_gameMode_timming = nullptr;
  /// Found by the name "GM" on the first frame, overriding any scene value.
  GameManager* gm = nullptr;

  void Awake() override;
  void Start() override;
  /// The cool-down clock, worked out every frame from the device clock and the stored stamp.
  void Update() override;

  // Handlers bound by the scene.
  void menu_gameModeClicked();
  void menu_gameModeCloseClicked();
  void gamemode_classicSelected();
  void menu_gameLevelCloseClicked();
  void menu_settingClicked();
  /// Stores both slider values as the volumes (as the sliders hold them) and saves.
  void menu_settingCloseClicked();
  /// Normal mode at `selectedLevel`, loads the game scene. Callers pass unlocked levels only.
  void gameLevel_selected(int selectedLevel);
  /// Time-limit mode, loads the game scene; the button's interactable flag guards the cool-down.
  void gamemode_timingSelected();
  /// The music slider moved: the volume (0 below 0.1) applies to the music at once; not saved.
  void slide_bgm_didSlided();
  /// The effects slider moved: the volume (0 below 0.1) is stored and "se_yes" previews at the
  /// slider's own value; not saved.
  void slider_sfx_didSlided();
  void link_FB_Clicked();
  void link_IG_Clicked();

  /// Loads "MainScene" in place of the menu (next frame).
  void do_startGame();
  /// Puts the stored volumes on the sliders without running the sliders' handlers.
  void SetSettingPage();
  /// Main camera background: HSV(a / 10, 0.6, 0.8) for a random a from 0 to 9, like a run's.
  void SetBackgroundColor();

  /// "MM:SS" for a cool-down of `remaining` seconds: 300 gives 05:00, 86700 gives 1445:00.
  static std::string FormatRemain(int64_t remaining);

  void Inspect(FieldWriter& out) const override;

 private:
  void PlaySound(const char* name);
};

}  // namespace sf
