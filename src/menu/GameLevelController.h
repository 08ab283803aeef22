#pragma once
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/ui/Widgets.h"

namespace sf {

class GameManager;

/// The level pages of the menu's level panel. It sits on that panel, so showing the panel
/// enables it and rebuilds the page. A page holds N = array_btn_levels.size() levels; level L
/// is on page floor((L - 1) / N) at position (L - 1) mod N. Levels up to progress_lv can be
/// picked; the pages reach as far as progress_lv does.
class GameLevelController : public Component {
 public:
  const char* TypeName() const override { return "GameLevelController"; }

  /// Holds the level buttons; hidden while a page is rebuilt and shown again after.
  GameObject* panel_levels = nullptr;
  /// The page shown, from 0. Set to floor(progress_lv / N) on the first frame; kept while the
  /// scene stays loaded, so closing and reopening the panel shows the same page.
  int current_page = 0;
  /// The last page the next-page button reaches; worked out again at every rebuild.
  int max_page = 0;
  Button* btn_leftPage = nullptr;
  Button* btn_rightPage = nullptr;
  /// The level buttons of one page, in order; each one's first child carries its Label.
  std::vector<Button*> array_btn_levels;
  /// Found by the name "GM" when the object wakes.
  GameManager* gm = nullptr;

  void Awake() override;
  /// Every time the panel is shown (the first time before the first frame): refresh_UI.
  void OnEnable() override;
  void Start() override;

  /// Adds one click listener per level button, passing its position on the page from 1.
  void setupUI();
  /// Rebuilds the current page: captions, which levels can be picked, the page buttons.
  void refresh_UI();
  void leftPageSelected();
  void rightPageSelected();
  /// A level button was clicked; `btnIndex` is its position on the page, counted from 1.
  void levelSelected(int btnIndex);

  void Inspect(FieldWriter& out) const override;

 private:
  int PageSize() const { return static_cast<int>(array_btn_levels.size()); }
  /// floor(progress_lv / N), the quotient taken in floating point.
  int LastPage() const;
  /// progress_lv as the pages use it: within 0 .. GameSetting::maxLevel.
  int Progress() const;
};

}  // namespace sf
