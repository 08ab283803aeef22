// The menu scene: the main panel, the game-mode panel with the time-limit cool-down, the level
// pages and the settings, over the camera's background colour. The main panel is the one shown
// when the scene loads; the wallet stays at the top on every panel.
#include <algorithm>
#include <functional>
#include <string>

#include "core/SceneNames.h"
#include "menu/GameLevelController.h"
#include "menu/LevelPageCaption.h"
#include "menu/LockMark.h"
#include "menu/MenuController.h"
#include "menu/StartCaption.h"
#include "menu/RaceLeader.h"
#include "menu/TodayChoice.h"
#include "menu/VolumeIcon.h"
#include "platform/render/Render.h"
#include "platform/ui/Looks.h"
#include "platform/ui/Motion.h"
#include "platform/ui/UISystem.h"
#include "run/BoardLink.h"
#include "run/CoinAndGemController.h"
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"

namespace sf {
namespace {

namespace pal = ui::palette;

/// Level buttons on one page: a 4 x 5 grid.
constexpr int kLevelColumns = 4;
constexpr int kLevelRows = 5;
constexpr float kLevelButton = 190;
constexpr float kLevelGap = 30;

constexpr Color kSubText{1, 1, 1, 0.85f};
constexpr Color kBadgeDark{0, 0, 0, 0.35f};

/// A wide button: an icon on the left, a title and an optional line under it. With a line, the
/// title sits high to leave room for a badge under the line.
Button* WideButton(GameObject* parent, const std::string& name, Rect rect, const std::string& sprite,
                   const std::string& title, const std::string& sub, Color color, float titleSize = 80) {
  Button* b = ui::MakeButton(parent, name, rect, "", color);
  GameObject* go = b->gameObject();
  // No sprite: no icon, the text from the left edge.
  const float icon = sprite.empty() ? -40 : std::min(160.0f, rect.h - 60);
  if (!sprite.empty()) ui::MakeIcon(go, "Icon", {40, (rect.h - icon) * 0.5f, icon, icon}, sprite);
  const float textX = 40 + icon + 40;
  const float textW = rect.w - textX - 30;
  if (sub.empty()) {
    ui::MakeLabel(go, "Text", {textX, 0, textW, rect.h}, title, titleSize, pal::kText, TextAlign::Left, 5);
  } else {
    ui::MakeLabel(go, "Text", {textX, 60, textW, 110}, title, titleSize, pal::kText, TextAlign::Left, 5);
    ui::MakeLabel(go, "Sub", {textX, 170, textW, 70}, sub, 38, kSubText, TextAlign::Left, 3);
  }
  return b;
}

/// A pill under a wide button's line: an icon and a short text (or a label the caller fills).
GameObject* Badge(GameObject* button, const std::string& name, Color color, const std::string& sprite,
                  const std::string& labelName, const std::string& text, float textSize, Label** label = nullptr) {
  GameObject* badge = ui::MakePanel(button, name, {240, 280, 440, 100}, color, 50);
  badge->GetComponent<Image>()->raycastTarget = false;
  ui::MakeIcon(badge, "Icon", {18, 10, 80, 80}, sprite);
  Label* l = ui::MakeLabel(badge, labelName, {112, 0, 318, 100}, text, textSize, pal::kText, TextAlign::Left, 4);
  if (label) *label = l;
  return badge;
}

/// A full-screen panel with a rounded card in it, a title and a close button at the card's top
/// right. Returns the card; `panel` gets the full-screen object.
GameObject* CardPanel(GameObject* canvas, const std::string& name, Rect card, const std::string& title,
                      const std::string& closeName, std::function<void()> onClose, GameObject*& panel) {
  panel = ui::MakeNode(canvas, name, {0, 0, kCanvasWidth, kCanvasHeight});
  GameObject* c = ui::MakePanel(panel, "card", card, pal::kPanel, 56);
  auto* img = c->GetComponent<Image>();
  img->outlineColor = {1, 1, 1, 0.12f};
  img->outlineWidth = 4;
  ui::MakeLabel(c, "lab_title", {0, 40, card.w, 120}, title, 80, pal::kGold, TextAlign::Center, 6);
  // Over the card's top right corner, clear of the title.
  ui::MakeIconButton(c, closeName, {card.w - 130, -30, 160, 160}, "ui_close", pal::kRed, std::move(onClose))
      ->closesPopup = true;
  panel->AddComponent<PanelMotion>()->body = c->GetComponent<UIRect>();
  return c;
}

/// The coin and gem balances: a CoinAndGemController with two counting labels.
void BuildWallet(GameObject* canvas) {
  GameObject* wallet = ui::MakePanel(canvas, "wallet", {40, 50, 660, 130}, pal::kPanel, 65);
  ui::MakeIcon(wallet, "img_coin", {24, 17, 96, 96}, "icon_coin");
  Label* coin = ui::MakeLabel(wallet, "lab_coin", {130, 15, 210, 100}, "0", 56, pal::kText, TextAlign::Left, 3);
  ui::MakeIcon(wallet, "img_gem", {350, 17, 96, 96}, "icon_gem");
  Label* gem = ui::MakeLabel(wallet, "lab_gem", {456, 15, 190, 100}, "0", 56, pal::kText, TextAlign::Left, 3);
  auto* controller = wallet->AddComponent<CoinAndGemController>();
  controller->lab_coin = coin->gameObject()->AddComponent<IntTextChanging>();
  controller->lab_gem = gem->gameObject()->AddComponent<IntTextChanging>();
}

void BuildMainPanel(GameObject* canvas, MenuController* menu) {
  GameObject* panel = ui::MakeNode(canvas, "panel_menu", {0, 0, kCanvasWidth, kCanvasHeight});
  menu->panel_menu = panel;
  // Fades in as the scene opens and back whenever a panel closes over it; it grows only a
  // little, being the whole screen.
  panel->AddComponent<PanelMotion>()->fromScale = 0.96f;
  ui::MakeIconButton(panel, "btn_setting", {880, 40, 160, 160}, "ui_settings", pal::kBlue,
                     [menu] { menu->menu_settingClicked(); });
  ui::MakeIcon(panel, "img_logo", {90, 280, 900, 300}, "logo");
  ui::MakeLabel(panel, "lab_title", {0, 590, kCanvasWidth, 180}, "Stairfall", 150, pal::kGold, TextAlign::Center, 8);
  ui::AddBob(ui::MakeIcon(panel, "img_character", {390, 800, 300, 300}, "player"));

  WideButton(panel, "btn_gameMode", {165, 1170, 750, 230}, "ui_play", "PLAY", "", pal::kPrimary, 110)
      ->AddListener([menu] { menu->menu_gameModeClicked(); });

  // The quick start at the highest unlocked level; its listener is added by the controller.
  Button* classic = ui::MakeButton(panel, "btn_classic", {165, 1440, 750, 200}, "", pal::kGreen);
  ui::MakeLabel(classic->gameObject(), "lab_caption", {0, 22, 750, 60}, "Continue", 42, kSubText,
                TextAlign::Center, 3)
      ->gameObject()
      ->AddComponent<StartCaption>();
  menu->lab_btnClasic_currentLevel = ui::MakeLabel(classic->gameObject(), "lab_btnClasic_currentLevel",
                                                   {0, 80, 750, 100}, "Lv 1", 80, pal::kText, TextAlign::Center, 5);
  menu->btn_classic = classic;

  menu->lab_version = ui::MakeLabel(panel, "lab_version", {0, 1830, kCanvasWidth, 60}, "", 40, kSubText,
                                    TextAlign::Center, 3);
}

void BuildGameModePanel(GameObject* canvas, MenuController* menu) {
  GameObject* panel = nullptr;
  GameObject* card = CardPanel(canvas, "panel_gameMode", {90, 230, 900, 1460}, "Game Mode", "btn_closeGameMode",
                               [menu] { menu->menu_gameModeCloseClicked(); }, panel);
  menu->panel_gameMode = panel;

  Button* normal = WideButton(card, "btn_normalMode", {60, 220, 780, 420}, "ui_play", "Classic", "Pick a level",
                              pal::kBlue);
  normal->AddListener([menu] { menu->gamemode_classicSelected(); });
  Badge(normal->gameObject(), "panel_earnCoins", kBadgeDark, "icon_coin", "lab_earnCoins", "Earn coins", 40);

  Button* timing = WideButton(card, "btn_gameMode_timming", {60, 690, 780, 420}, "ui_clock", "Time Limit",
                              "Go as far as you can", pal::kViolet);
  timing->AddListener([menu] { menu->gamemode_timingSelected(); });
  GameObject* t = timing->gameObject();
  menu->btn_gameMode_timming = t;
  // One of the two badges is up, as the cool-down clock decides every frame.
  menu->panel_getGemHere = Badge(t, "panel_getGemHere", pal::kGold, "icon_gem", "lab_getGemHere", "Get gems here!", 40);
  menu->panel_timeRemain = Badge(t, "panel_timeRemain", kBadgeDark, "ui_clock", "lab_timming_timeRemain", "05:00", 60,
                                 &menu->lab_timming_timeRemain);
  menu->panel_timeRemain->SetActive(false);

  // The day's staircase, the same for everyone today, played by the time-limit rules.
  // Its line names the day's code, as the choice finds it.
  // With a board set, "Race the leader" stands beside it and the choice gives up its icon.
  const bool board = BoardLink::Get().configured();
  Button* today = WideButton(card, "btn_gameMode_today", {60, 1160, board ? 560.0f : 780.0f, 260},
                             board ? "" : "ui_move", "Today", " ", pal::kGreen);
  auto* choice = today->gameObject()->AddComponent<TodayChoice>();
  if (Transform* sub = today->transform()->Find("Sub")) choice->lab_code = sub->gameObject()->GetComponent<Label>();
  today->AddListener([choice] { choice->Chosen(); });
  if (board) {
    Button* race = ui::MakeButton(card, "btn_gameMode_raceLeader", {640, 1160, 200, 260}, "", pal::kViolet);
    // The friend's ghost's tint.
    ui::MakeIcon(race->gameObject(), "Icon", {45, 22, 110, 110}, "player", {1.0f, 0.62f, 0.72f, 0.9f});
    ui::MakeLabel(race->gameObject(), "Text", {10, 140, 180, 100}, "Race the\nleader", 36, pal::kText,
                  TextAlign::Center, 3);
    auto* leader = race->gameObject()->AddComponent<RaceLeaderButton>();
    leader->today = choice;
    leader->line = ui::MakeLabel(panel, "lab_raceLeader", {60, 1700, 960, 60}, "", 36, pal::kText, TextAlign::Center, 3);
    race->AddListener([leader] { leader->Clicked(); });
  }

  panel->SetActive(false);
}

void BuildLevelPanel(GameObject* canvas, MenuController* menu) {
  GameObject* panel = nullptr;
  GameObject* card = CardPanel(canvas, "panel_gameLevel", {60, 230, 960, 1540}, "Levels", "btn_closeLevel",
                               [menu] { menu->menu_gameLevelCloseClicked(); }, panel);
  menu->panel_gameLevel = panel;
  // On the panel itself: showing the panel enables it and rebuilds the page.
  auto* levels = panel->AddComponent<GameLevelController>();

  const float gridW = kLevelColumns * kLevelButton + (kLevelColumns - 1) * kLevelGap;
  const float gridH = kLevelRows * kLevelButton + (kLevelRows - 1) * kLevelGap;
  const float gridX = (960 - gridW) * 0.5f;
  levels->panel_levels = ui::MakeNode(card, "panel_levels", {gridX, 210, gridW, gridH});
  levels->panel_levels->AddComponent<FocusGrid>()->columns = kLevelColumns;
  for (int i = 0; i < kLevelColumns * kLevelRows; ++i) {
    const float x = static_cast<float>(i % kLevelColumns) * (kLevelButton + kLevelGap);
    const float y = static_cast<float>(i / kLevelColumns) * (kLevelButton + kLevelGap);
    // The caption label is the button's first child; the page rebuild writes the level there.
    Button* b = ui::MakeButton(levels->panel_levels, "btn_level_" + std::to_string(i + 1),
                               {x, y, kLevelButton, kLevelButton}, std::to_string(i + 1), pal::kBlue, {}, 72);
    GameObject* badge = ui::MakePanel(b->gameObject(), "img_lock", {122, 122, 64, 64}, pal::kPanel, 32);
    badge->GetComponent<Image>()->raycastTarget = false;
    ui::MakeIcon(badge, "Icon", {12, 10, 40, 40}, "ui_lock", pal::kGold);
    b->gameObject()->AddComponent<LockMark>()->lock = badge;
    levels->array_btn_levels.push_back(b);
  }

  const float pageY = 210 + gridH + 40;
  // Between the two page buttons; inside panel_levels, so every rebuild rewrites it.
  Label* caption = ui::MakeLabel(levels->panel_levels, "lab_page", {250, pageY - 210, gridW - 500, 170}, "", 48,
                                 kSubText, TextAlign::Center, 3);
  caption->gameObject()->AddComponent<LevelPageCaption>()->levels = levels;
  levels->btn_leftPage = ui::MakeIconButton(card, "btn_leftPage", {gridX, pageY, 240, 170}, "ui_arrow_left",
                                            pal::kGreen, [levels] { levels->leftPageSelected(); });
  levels->btn_rightPage = ui::MakeIconButton(card, "btn_rightPage", {gridX + gridW - 240, pageY, 240, 170},
                                             "ui_arrow_right", pal::kGreen, [levels] { levels->rightPageSelected(); });
  // No page that way: the arrow fades well back, not only greyed.
  levels->btn_leftPage->gameObject()->AddComponent<FadeWhenDisabled>();
  levels->btn_rightPage->gameObject()->AddComponent<FadeWhenDisabled>();
  panel->SetActive(false);
}

void BindMenuKeys() {
  UISystem& ui = Engine::Get().ui();
  ui.ClearBindings();
  // Escape (the pad's B) closes the panel on top; the main panel has nothing to close.
  for (const char* key : {"escape", "pad_b"})
    for (const char* close : {"btn_closeSetting", "btn_closeLevel", "btn_closeGameMode"}) ui.BindKey(key, close);
}

void BuildSettingsPanel(GameObject* canvas, MenuController* menu) {
  GameObject* panel = nullptr;
  GameObject* card = CardPanel(canvas, "panel_setting", {90, 420, 900, 1060}, "Settings", "btn_closeSetting",
                               [menu] { menu->menu_settingCloseClicked(); }, panel);
  menu->panel_setting = panel;

  // Both sliders run 0 to 1: the values are the volumes themselves.
  // Each icon is struck through while its slider is where nothing is heard.
  auto volumeIcon = [card](const std::string& name, float y, const std::string& sprite, Slider* slider) {
    auto* icon = ui::MakeIcon(card, name, {60, y, 110, 110}, sprite)->AddComponent<VolumeIcon>();
    icon->slider = slider;
    icon->on = sprite;
    icon->off = sprite + "_off";
  };
  ui::MakeLabel(card, "lab_music", {250, 190, 400, 70}, "Music", 48, pal::kText, TextAlign::Left, 3);
  menu->slider_bgm = ui::MakeSlider(card, "slider_bgm", {250, 260, 570, 150}, 0.5f);
  menu->slider_bgm->onValueChanged.push_back([menu](float) { menu->slide_bgm_didSlided(); });
  volumeIcon("img_music", 280, "ui_music", menu->slider_bgm);

  ui::MakeLabel(card, "lab_sound", {250, 460, 400, 70}, "Effects", 48, pal::kText, TextAlign::Left, 3);
  menu->slider_sfx = ui::MakeSlider(card, "slider_sfx", {250, 530, 570, 150}, 0.5f);
  menu->slider_sfx->onValueChanged.push_back([menu](float) { menu->slider_sfx_didSlided(); });
  volumeIcon("img_sound", 550, "ui_sound", menu->slider_sfx);

  ui::MakeLabel(card, "lab_follow", {0, 720, 900, 70}, "Follow us", 48, kSubText, TextAlign::Center, 3);
  ui::MakeIconButton(card, "btn_fb", {250, 820, 170, 170}, "ui_fb", pal::kBlue, [menu] { menu->link_FB_Clicked(); });
  ui::MakeIconButton(card, "btn_ig", {480, 820, 170, 170}, "ui_ig", pal::kViolet, [menu] { menu->link_IG_Clicked(); });
  panel->SetActive(false);
}

}  // namespace

void BuildMenuScene() {
  BuildGM();

  GameObject* cam = GameObject::Create("Main Camera");
  cam->tag = names::kTagMainCamera;
  // The controller draws the run's kind of colour on the first frame.
  cam->AddComponent<Camera>()->backgroundColor = HSVToRGB(0.6f, 0.6f, 0.8f);

  auto* menu = GameObject::Create(names::kMenuController)->AddComponent<MenuController>();

  GameObject* canvas = ui::MakeCanvas("Canvas", 0);
  BuildMainPanel(canvas, menu);
  BuildGameModePanel(canvas, menu);
  BuildLevelPanel(canvas, menu);
  BuildSettingsPanel(canvas, menu);
  BuildWallet(canvas);
  BindMenuKeys();

  GameObject* top = ui::MakeFocusRing(10);
  if (TakeIntroFinished()) {
    // The intro's colour over the first menu, fading: the two scenes blend into each other.
    GameObject* veil = ui::MakeShade(top, "img_introVeil", IntroColor());
    veil->GetComponent<Image>()->raycastTarget = false;
    veil->AddComponent<FadeAway>();
  }
}

}  // namespace sf
