// The screens of the game scene, on canvases stacked by sorting order:
//   10 the run's HUD (score, level progress, takings, pause, boost button, the two big buttons)
//   20 the game-over card          25 the best score of a time-limit run (above the card's shade)
//   30 the boost shop              40 pause          50 how to play
//   60 the wallet (shown over pause, the shop and the game over)
//   80 the loading overlay         100 the stand-in ad break      110 the keyboard focus ring
// Widgets that the run controller drives carry its field names as object names.
#include <algorithm>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/services/Services.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ControlLines.h"
#include "platform/ui/Looks.h"
#include "platform/ui/Motion.h"
#include "platform/ui/UISystem.h"
#include "run/AdBreak.h"
#include "run/BoardLink.h"
#include "run/CoinAndGemController.h"
#include "run/Feedback.h"
#include "run/GameBoostController.h"
#include "run/MainGameController.h"
#include "run/RunRecorder.h"
#include "run/ScreenOnWhilePlaying.h"
#include "scenes/MainSceneParts.h"
#include "scenes/UiKit.h"
#include "world/Player.h"

namespace sf {
namespace {

namespace pal = ui::palette;

constexpr Color kSubText{1, 1, 1, 0.85f};
constexpr Color kPill{0.13f, 0.15f, 0.24f, 0.72f};
constexpr Color kBestIdle{1, 1, 1, 128.0f / 255.0f};

GameObject* Card(GameObject* parent, const std::string& name, Rect rect, const std::string& title) {
  GameObject* c = ui::MakePanel(parent, name, rect, pal::kPanel, 56);
  auto* img = c->GetComponent<Image>();
  img->outlineColor = {1, 1, 1, 0.12f};
  img->outlineWidth = 4;
  if (!title.empty()) ui::MakeLabel(c, "lab_title", {0, 40, rect.w, 120}, title, 80, pal::kGold, TextAlign::Center, 6);
  return c;
}

/// A wide button with an icon on the left and a caption beside it.
Button* IconTextButton(GameObject* parent, const std::string& name, Rect rect, const std::string& sprite,
                       const std::string& caption, Color color, float fontSize = 64) {
  Button* b = ui::MakeButton(parent, name, rect, "", color);
  GameObject* go = b->gameObject();
  const float icon = std::min(110.0f, rect.h - 40);
  const float textW = rect.w - icon - 90;
  ui::MakeIcon(go, "Icon", {40, (rect.h - icon) * 0.5f, icon, icon}, sprite);
  ui::MakeLabel(go, "Text", {40 + icon + 20, 0, textW, rect.h}, caption, fontSize, pal::kText, TextAlign::Center, 4);
  return b;
}

Button* Hide(Button* b) {
  b->gameObject()->SetActive(false);
  return b;
}

/// The panel fades in and out and `body` (its card) grows in with it.
void Ease(GameObject* panel, GameObject* body) {
  auto* motion = panel->AddComponent<PanelMotion>();
  motion->body = body ? body->GetComponent<UIRect>() : nullptr;
}

// --- the run's HUD -----------------------------------------------------------------------------

void BuildHud(MainGameController* mgc, Player* player) {
  GameObject* canvas = ui::MakeCanvas("Canvas_HUD", 10);

  // The run's coins (normal) or gems (time limit), counting up as they come.
  GameObject* collected = ui::MakePanel(canvas, "panel_collectedCoins", {40, 50, 340, 130}, kPill, 65);
  collected->GetComponent<Image>()->raycastTarget = false;
  mgc->img_coinsOrGems =
      ui::MakeIcon(collected, "img_coinsOrGems", {22, 17, 96, 96}, mgc->sp_coins)->GetComponent<Image>();
  Label* count = ui::MakeLabel(collected, "lab_collectedCoinsOrGems", {130, 15, 200, 100}, "0", 64, pal::kText,
                               TextAlign::Left, 4);
  mgc->lab_collectedCoinsOrGems = count->gameObject()->AddComponent<IntTextChanging>();
  mgc->panel_collectedCoins = collected;
  collected->SetActive(false);

  mgc->btn_pause = ui::MakeIconButton(canvas, "btn_pause", {890, 40, 150, 150}, "ui_pause", pal::kViolet,
                                      [mgc] { mgc->PauseClicked(); })
                       ->gameObject();
  mgc->btn_pause->SetActive(false);

  mgc->currentScoreText = ui::MakeLabel(canvas, "currentScoreText", {140, 190, 800, 220}, "0", 200, pal::kText,
                                        TextAlign::Center, 9);

  // Level progress: the level number in a badge, the bar, and score "/" target under it.
  GameObject* progress = ui::MakePanel(canvas, "panel_scoresProgres", {170, 420, 740, 140}, kPill, 70);
  progress->GetComponent<Image>()->raycastTarget = false;
  GameObject* badge = ui::MakePanel(progress, "img_levelBadge", {12, 12, 116, 116}, pal::kGold, 58);
  badge->GetComponent<Image>()->raycastTarget = false;
  ui::MakeLabel(badge, "lab_lv", {0, 10, 116, 36}, "LV", 30, pal::kDarkText, TextAlign::Center, 0);
  mgc->lab_currentLv = ui::MakeLabel(badge, "lab_currentLv", {0, 40, 116, 66}, "1", 60, pal::kDarkText,
                                     TextAlign::Center, 0);
  // A display, not a control: left interactable (a non-interactable slider is drawn greyed)
  // and covered by a clear guard that swallows taps.
  Slider* bar = ui::MakeSlider(progress, "slider_progress", {160, 28, 540, 40}, 0);
  bar->showHandle = false;
  bar->fillColor = pal::kGold;
  mgc->slider_progress = bar;
  ui::MakePanel(progress, "img_progressGuard", {160, 28, 540, 40}, {0, 0, 0, 0}, 0);
  mgc->lab_scoresProgres = ui::MakeLabel(progress, "lab_scoresProgres", {160, 72, 540, 56}, "0/9", 46, pal::kText,
                                         TextAlign::Center, 3);
  mgc->panel_scoresProgres = progress;
  progress->SetActive(false);

  // The boost shop's door: only before the first step of a normal run.
  // Beside the character, level with it: nothing of the staircase below is under it.
  mgc->btn_buyBoost = Hide(IconTextButton(canvas, "btn_buyBoost", {700, 640, 350, 140}, "ui_clock", "BOOST",
                                          pal::kPrimary, 56))
                          ->gameObject();
  mgc->btn_buyBoost->GetComponent<Button>()->AddListener([mgc] { mgc->boostClicked(); });

  // The two buttons: turn-and-step on the left, step on the right. Wide and low, in the gap
  // between the fifth and the sixth stair below the character: with the camera settled (its
  // size 13.0 to 13.1, 3.6 units under the character) the fifth stair's plate ends above
  // y = 1699 and the sixth's begins below y = 1839, wherever the staircase has turned, so every
  // stair down to the sixth is in view. Slightly see-through over what passes under.
  GameObject* buttons = ui::MakeNode(canvas, "panel_buttons", {0, 1704, kCanvasWidth, 130});
  Color turn = pal::kBlue, step = pal::kGreen;
  turn.a = step.a = 0.92f;
  // They step the moment they are pressed (every other button clicks on release).
  ui::MakeIconButton(buttons, "btn_change", {40, 0, 440, 130}, "ui_turn", turn, [player] { player->changeClicked(); })
      ->actsOnPress = true;
  ui::MakeIconButton(buttons, "btn_move", {600, 0, 440, 130}, "ui_move", step, [player] { player->moveClicked(); })
      ->actsOnPress = true;
  mgc->panel_buttons = buttons;
  buttons->SetActive(false);

  // "Level N" and "New best!": a ribbon for a moment, passing in front of the score at the top,
  // where it hides none of the stairs ahead.
  GameObject* ribbon = ui::MakePanel(canvas, "img_banner", {140, 230, 800, 160}, {0.13f, 0.15f, 0.24f, 0.9f}, 80);
  ribbon->GetComponent<Image>()->raycastTarget = false;
  ribbon->GetComponent<Image>()->outlineColor = pal::kGold;
  ribbon->GetComponent<Image>()->outlineWidth = 6;
  auto* banner = canvas->AddComponent<RunBanner>();
  banner->banner = ribbon;
  banner->text = ui::MakeLabel(ribbon, "lab_banner", {130, 0, 540, 160}, "", 84, pal::kGold, TextAlign::Center, 6);
  for (float x : {30.0f, 670.0f}) {
    GameObject* star = ui::MakeIcon(ribbon, "img_bannerStar", {x, 30, 100, 100}, "fx_star", pal::kGold);
    banner->stars.push_back(star->GetComponent<UIRect>());
  }

  GameObject* fade = ui::MakeShade(canvas, "fadeInPanel", {0.05f, 0.06f, 0.1f, 1});
  fade->AddComponent<PanelFade>();
  mgc->fadeInPanel = fade;
  fade->SetActive(false);
}

// --- game over ---------------------------------------------------------------------------------

void BuildGameOver(MainGameController* mgc) {
  GameObject* canvas = ui::MakeCanvas("Canvas_GameOver", 20);
  GameObject* panel = ui::MakeShade(canvas, "GameOverPanel");
  mgc->GameOverPanel = panel;
  GameObject* card = Card(panel, "card", {90, 600, 900, 1200}, "GAME OVER");

  ui::MakeLabel(card, "lab_score", {0, 165, 900, 60}, "SCORE", 44, kSubText, TextAlign::Center, 3);
  mgc->currentScoreText_gameover =
      ui::MakeLabel(card, "currentScoreText_gameover", {0, 220, 900, 150}, "0", 140, pal::kText, TextAlign::Center, 7);

  mgc->img_gameover_coinsOrGems =
      ui::MakeIcon(card, "img_gameover_coinsOrGems", {290, 385, 100, 100}, mgc->sp_coins)->GetComponent<Image>();
  mgc->lab_gameover_coinsOrGems =
      ui::MakeLabel(card, "lab_gameover_coinsOrGems", {410, 385, 320, 100}, "0", 76, pal::kText, TextAlign::Left, 4);

  // The ad offers start off: they come on at the game over when an ad is ready.
  Button* twice = IconTextButton(card, "btn_gameover_doubleCoins", {190, 500, 520, 150}, "ui_ad", "x2", pal::kViolet, 72);
  twice->interactable = false;
  twice->AddListener([mgc] { mgc->gameover_continue_doubleCoin_clicked(); });
  mgc->btn_gameover_doubleCoins = twice->gameObject();

  GameObject* cont = ui::MakeNode(card, "panel_continue", {0, 670, 900, 230});
  ui::MakeLabel(cont, "lab_continue", {0, 0, 900, 60}, "CONTINUE?", 44, kSubText, TextAlign::Center, 3);
  Button* gem = IconTextButton(cont, "btn_gameover_continue_gem", {60, 70, 380, 150}, "icon_gem", "10", pal::kBlue, 72);
  gem->AddListener([mgc] { mgc->gameover_continue_gem_clicked(); });
  mgc->btn_gameover_continue_gem = gem->gameObject();
  Button* ads = IconTextButton(cont, "btn_gameover_continue_ads", {460, 70, 380, 150}, "ui_ad", "FREE", pal::kGreen, 60);
  ads->interactable = false;
  ads->AddListener([mgc] { mgc->gameover_continue_ads_clicked(); });
  mgc->btn_gameover_continue_ads = ads->gameObject();
  mgc->panel_continue = cont;

  // Spread evenly over the card's width, whichever of the three show (the time-limit mode hides
  // the restart).
  GameObject* row = ui::MakeNode(card, "panel_gameoverButtons", {0, 935, 900, 200});
  row->AddComponent<EvenRow>();
  // The keys start on the restart, or on home where the restart is hidden: never on an offer.
  ui::MakeIconButton(row, "btn_home", {90, 0, 200, 200}, "ui_home", pal::kRed, [mgc] { mgc->HomeButton(); })
      ->focusFirst = 1;
  Button* restart = ui::MakeIconButton(row, "btn_restart", {350, 0, 200, 200}, "ui_restart", pal::kPrimary,
                                       [mgc] { mgc->Restart(); });
  restart->focusFirst = 2;
  mgc->btn_restart = restart->gameObject();
  ui::MakeIconButton(row, "btn_share", {610, 0, 200, 200}, "ui_share", pal::kBlue, [mgc] { mgc->shareClicked(); });
  // Beside the share when the player set a board; the board's answer shows under the row.
  Label* boardAnswer = ui::MakeLabel(card, "lab_boardAnswer", {0, 1145, 900, 50}, "", 36, pal::kText, TextAlign::Center, 3);
  auto* sender = boardAnswer->gameObject()->AddComponent<BoardSendButton>();
  sender->answer = boardAnswer;
  sender->row = row->GetComponent<UIRect>();
  sender->button = ui::MakeButton(row, "btn_sendToBoard", {0, 0, 200, 200}, "SEND\nTO\nBOARD", pal::kGreen,
                                  [sender] { sender->Clicked(); }, 40);
  // Hidden continue offers leave no gap: the bottom row moves up and the card shrinks.
  auto* reflow = card->AddComponent<CardReflow>();
  reflow->offers = cont;
  reflow->row = row->GetComponent<UIRect>();
  reflow->gap = 240;
  Ease(panel, card);
  // It comes up after a fall: Enter pressed in the fall or as it shows does not restart yet.
  panel->GetComponent<PanelMotion>()->keysWaitForIn = true;
  // The run's code, small in the corner: the shared picture carries it.
  ui::MakeLabel(panel, "lab_runCode", {520, 1836, 530, 60}, "", 36, {0.9f, 0.9f, 0.95f, 1}, TextAlign::Right, 2)
      ->gameObject()
      ->AddComponent<RunCodeLabel>();
  panel->SetActive(false);

  // The best score sits above the card's shade: faint during a time-limit run, bright on its
  // game-over screen.
  GameObject* best = ui::MakeCanvas("Canvas_Best", 25);
  // A dark plate behind them keeps them readable on the lightest run colours.
  GameObject* plate = ui::MakePanel(best, "img_bestPlate", {290, 414, 460, 92}, kPill, 46);
  plate->GetComponent<Image>()->raycastTarget = false;
  plate->SetActive(false);
  mgc->BestText = ui::MakeLabel(best, "BestText", {150, 410, 380, 100}, "BEST", 60, kBestIdle, TextAlign::Right, 4);
  mgc->BestScoreText = ui::MakeLabel(best, "BestScoreText", {560, 410, 380, 100}, "0", 76, kBestIdle, TextAlign::Left, 5);
  mgc->BestText->gameObject()->SetActive(false);
  mgc->BestScoreText->gameObject()->SetActive(false);
  auto* showPlate = best->AddComponent<ShowWith>();
  showPlate->plate = plate;
  showPlate->target = mgc->BestText->gameObject();
}

// --- boost shop --------------------------------------------------------------------------------

GameBoostController* BuildBoostShop(MainGameController* mgc) {
  GameObject* canvas = ui::MakeCanvas("Canvas_Boost", 30);
  // On the always-active canvas, so its first frame (prices, labels) comes right after the run
  // controller's, not when the panel is first opened.
  auto* shop = canvas->AddComponent<GameBoostController>();
  shop->mainGameController = mgc;

  GameObject* panel = ui::MakeShade(canvas, "panel_buyBoost");
  mgc->panel_buyBoost = panel;
  GameObject* card = Card(panel, "card", {90, 380, 900, 1160}, "Boosts");

  struct Row { const char* icon; const char* caption; const char* name; Label** field; };
  const Row rows[] = {{"icon_coin", "Coins", "lab_boost_coin", &shop->lab_boost_coin},
                      {"ui_clock", "Time", "lab_boost_time", &shop->lab_boost_time},
                      {"ui_move", "Stairs", "lab_boost_stairs", &shop->lab_boost_stairs}};
  float y = 190;
  for (const Row& row : rows) {
    ui::MakeIcon(card, std::string("img_") + row.caption, {120, y, 84, 84}, row.icon);
    ui::MakeLabel(card, std::string("lab_") + row.caption, {230, y, 280, 84}, row.caption, 50, kSubText,
                  TextAlign::Left, 3);
    *row.field = ui::MakeLabel(card, row.name, {510, y, 300, 84}, ":", 56, pal::kGold, TextAlign::Left, 4);
    y += 100;
  }

  auto buyButton = [card](const std::string& name, float x, const std::string& title, const std::string& icon,
                          Color color, const std::string& priceName, Label*& price) {
    Button* b = ui::MakeButton(card, name, {x, 540, 380, 340}, "", color);
    GameObject* go = b->gameObject();
    ui::MakeLabel(go, "Text", {0, 20, 380, 80}, title, 60, pal::kText, TextAlign::Center, 5);
    ui::MakeIcon(go, "Icon", {125, 105, 130, 130}, icon);
    GameObject* tag = ui::MakePanel(go, "img_price", {70, 250, 240, 72}, {0, 0, 0, 0.3f}, 36);
    tag->GetComponent<Image>()->raycastTarget = false;
    ui::MakeIcon(tag, "img_coin", {20, 8, 56, 56}, "icon_coin");
    price = ui::MakeLabel(tag, priceName, {84, 0, 140, 72}, "0", 52, pal::kText, TextAlign::Left, 3);
    return b;
  };
  shop->btn_boost_coin = buyButton("btn_boost_coin", 60, "x2 Coins", "icon_coin", pal::kPrimary, "lab_price_coin",
                                   shop->lab_price_coin);
  shop->btn_boost_coin->AddListener([shop] { shop->buy_boost_coin_clicked(); });
  shop->btn_boost_time = buyButton("btn_boost_time", 460, "x1.5 Time", "ui_clock", pal::kBlue, "lab_price_time",
                                   shop->lab_price_time);
  shop->btn_boost_time->AddListener([shop] { shop->buy_boost_time_clicked(); });

  ui::MakeButton(card, "btn_boost_go", {200, 940, 500, 170}, "GO!", pal::kGreen, [shop] { shop->go_clicked(); }, 84);
  // Closing the shop buys nothing and starts the run as GO! does.
  ui::MakeIconButton(card, "btn_closeBoost", {770, -30, 160, 160}, "ui_close", pal::kRed, [shop] { shop->go_clicked(); })
      ->closesPopup = true;
  Ease(panel, card);
  panel->SetActive(false);
  return shop;
}

// --- pause and how to play ---------------------------------------------------------------------

void BuildPause(MainGameController* mgc) {
  GameObject* canvas = ui::MakeCanvas("Canvas_Pause", 40);
  // A veil over the frozen game, in the run's pause colour: the run is seen where it stopped.
  // It catches every tap.
  GameObject* panel = ui::MakeShade(canvas, "panel_pause", pal::kBlue);
  panel->AddComponent<VeilAlpha>();
  // Under the panel's own widgets, a dark layer: the game reads as dimmed, the colour as a tint.
  ui::MakeShade(panel, "img_dim", {0.02f, 0.03f, 0.08f, 0.38f})
      ->GetComponent<Image>()
      ->raycastTarget = false;
  mgc->panel_pause = panel;
  ui::MakeLabel(panel, "lab_paused", {0, 500, kCanvasWidth, 180}, "PAUSED", 140, pal::kText, TextAlign::Center, 9);
  IconTextButton(panel, "btn_resume", {270, 760, 540, 200}, "ui_play", "RESUME", pal::kGreen, 70)
      ->AddListener([mgc] { mgc->pause_contuineClicked(); });
  IconTextButton(panel, "btn_howTo", {270, 1010, 540, 170}, "ui_question", "HOW TO", pal::kViolet, 60)
      ->AddListener([mgc] { mgc->HowToButton(); });
  IconTextButton(panel, "btn_home", {270, 1230, 540, 170}, "ui_home", "HOME", pal::kRed, 60)
      ->AddListener([mgc] { mgc->HomeButton(); });
  // The veil only fades: grown from the middle it would leave the screen's edges open to taps.
  panel->AddComponent<PanelMotion>()->fromScale = 1;
  panel->SetActive(false);
}

void BuildHowTo(MainGameController* mgc) {
  GameObject* canvas = ui::MakeCanvas("Canvas_HowTo", 50);
  GameObject* panel = ui::MakeShade(canvas, "instructionPanel");
  mgc->instructionPanel = panel;
  GameObject* card = Card(panel, "card", {60, 280, 960, 1360}, "How to play");
  ui::MakeIconButton(card, "btn_closeHowTo", {780, 20, 160, 160}, "ui_close", pal::kRed, [mgc] { mgc->CloseButton(); })
      ->closesPopup = true;
  // The picture faces the way the character faces in the run about to start.
  auto* picture = ui::MakeIcon(card, "img_howto", {80, 190, 800, 500}, "howto")->AddComponent<FacingPicture>();
  picture->player = mgc->obj_player;
  picture->right = "howto";
  picture->left = "howto_left";

  struct Line { const char* icon; Color color; const char* text; };
  const Line lines[] = {{"ui_turn", pal::kBlue, "TURN: face the other way\nand step down"},
                        {"ui_move", pal::kGreen, "STEP: step down\nthe way you face"}};
  float y = 730;
  for (const Line& line : lines) {
    GameObject* dot = ui::MakePanel(card, std::string("img_") + line.icon, {80, y, 130, 130}, line.color, 65);
    dot->GetComponent<Image>()->raycastTarget = false;
    ui::MakeIcon(dot, "Icon", {26, 26, 78, 78}, line.icon);
    ui::MakeLabel(card, std::string("lab_") + line.icon, {240, y, 680, 130}, line.text, 48, pal::kText,
                  TextAlign::Left, 3);
    y += 160;
  }
  ui::MakeLabel(card, "lab_tip", {40, 1060, 880, 80}, "Every stair is a point. Miss one, or run", 42, kSubText,
                TextAlign::Center, 3);
  ui::MakeLabel(card, "lab_tip2", {40, 1130, 880, 80}, "out of time, and you fall!", 42, kSubText,
                TextAlign::Center, 3);
  // The controls of the device in use: touch, keys, or a gamepad's buttons.
  const Color hintColor{1, 1, 1, 0.75f};
  Label* touch = ui::MakeLabel(card, "lab_touch", {40, 1215, 880, 60}, "Tap TURN (blue) or STEP (green) below", 38,
                               hintColor, TextAlign::Center, 2);
  Label* touch2 = ui::MakeLabel(card, "lab_touch2", {40, 1275, 880, 60}, "Pause: the button at the top right", 38,
                                hintColor, TextAlign::Center, 2);
  Label* keys = ui::MakeLabel(card, "lab_keys", {40, 1215, 880, 60}, "Keys: Left / Right  step down that way", 38,
                              hintColor, TextAlign::Center, 2);
  Label* keys2 = ui::MakeLabel(card, "lab_keys2", {40, 1275, 880, 60}, "F  turn,  J / Space  step,  Esc  pause", 38,
                               hintColor, TextAlign::Center, 2);
  Label* pad = ui::MakeLabel(card, "lab_pad", {40, 1215, 880, 60}, "Pad: d-pad Left / Right  step down that way",
                             38, hintColor, TextAlign::Center, 2);
  Label* pad2 = ui::MakeLabel(card, "lab_pad2", {40, 1275, 880, 60}, "X  turn,  A  step,  Start  pause,  B  close", 38,
                              hintColor, TextAlign::Center, 2);
  auto* controls = card->AddComponent<ControlLines>();
  controls->touchLines = {touch->gameObject(), touch2->gameObject()};
  controls->keyLines = {keys->gameObject(), keys2->gameObject()};
  controls->padLines = {pad->gameObject(), pad2->gameObject()};
  Ease(panel, card);
  panel->SetActive(false);
}

// --- wallet, loading, ad break -----------------------------------------------------------------

CoinAndGemController* BuildWallet() {
  GameObject* canvas = ui::MakeCanvas("Canvas_Wallet", 60);
  GameObject* wallet = ui::MakePanel(canvas, "wallet", {40, 50, 600, 130}, pal::kPanel, 65);
  wallet->GetComponent<Image>()->raycastTarget = false;
  ui::MakeIcon(wallet, "img_coin", {24, 17, 96, 96}, "icon_coin");
  Label* coin = ui::MakeLabel(wallet, "lab_coin", {130, 15, 160, 100}, "0", 56, pal::kText, TextAlign::Left, 3);
  ui::MakeIcon(wallet, "img_gem", {310, 17, 96, 96}, "icon_gem");
  Label* gem = ui::MakeLabel(wallet, "lab_gem", {416, 15, 170, 100}, "0", 56, pal::kText, TextAlign::Left, 3);
  auto* controller = wallet->AddComponent<CoinAndGemController>();
  controller->lab_coin = coin->gameObject()->AddComponent<IntTextChanging>();
  controller->lab_gem = gem->gameObject()->AddComponent<IntTextChanging>();
  // Hidden until pause, the shop or the game over shows it; it wakes then and counts up.
  wallet->SetActive(false);
  return controller;
}

void BuildLoading(MainGameController* mgc) {
  GameObject* canvas = ui::MakeCanvas("Canvas_Loading", 80);
  GameObject* panel = ui::MakeShade(canvas, "panel_loading", {0.03f, 0.04f, 0.08f, 0.8f});
  ui::MakeIcon(panel, "img_loading", {440, 760, 200, 200}, "ui_ad");
  ui::MakeLabel(panel, "lab_loading", {0, 990, kCanvasWidth, 120}, "Loading...", 72, pal::kText, TextAlign::Center, 5);
  mgc->panel_loading = panel;
  panel->SetActive(false);
}

void BuildAdBreak() {
  GameObject* canvas = ui::MakeCanvas("Canvas_AdBreak", 100);
  GameObject* panel = ui::MakeShade(canvas, "panel_adBreak", {0.06f, 0.07f, 0.12f, 1});
  GameObject* card = Card(panel, "card", {90, 460, 900, 1100}, "Ad break");
  ui::MakeLabel(card, "lab_adText", {0, 170, 900, 70}, "Your reward is on its way", 48, kSubText, TextAlign::Center, 3);
  GameObject* ring = ui::MakePanel(card, "img_countdown", {300, 300, 300, 300}, pal::kViolet, 150);
  ring->GetComponent<Image>()->raycastTarget = false;
  Label* countdown = ui::MakeLabel(ring, "lab_countdown", {0, 0, 300, 300}, "5", 150, pal::kText, TextAlign::Center, 7);
  ui::MakeLabel(card, "lab_adNote", {0, 650, 900, 70}, "Watch to the end to get it", 40, kSubText, TextAlign::Center, 3);

  // The component (and with it the presenter) lives on the canvas, active for the whole scene.
  auto* adBreak = canvas->AddComponent<AdBreak>();
  adBreak->panel = panel;
  adBreak->lab_countdown = countdown;
  ui::MakeButton(card, "btn_ad_skip", {250, 830, 400, 160}, "Skip", pal::kGrey, [adBreak] { adBreak->skipClicked(); }, 64);
  // The break arrives the way a real ad does: the loading overlay under it is seen for a
  // moment, then the break fades in.
  panel->AddComponent<FadeInChildren>();
  panel->SetActive(false);
}

void BindKeys(Player* player) {
  UISystem& ui = Engine::Get().ui();
  // Bindings name objects of a scene: start afresh with every load of this one, so a
  // restart does not pile them up.
  ui.ClearBindings();
  // Left and right (and A / D, the d-pad) step down that way: the key presses step or turn,
  // whichever goes there from the way the character faces now.
  auto toward = [player](int side) {
    return [player, side]() -> std::string {
      if (player->direction == 0) return "";
      return player->direction == side ? "btn_move" : "btn_change";
    };
  };
  for (const char* key : {"left", "a"}) ui.BindKey(key, toward(-1));
  for (const char* key : {"right", "d"}) ui.BindKey(key, toward(1));
  // The two-button scheme: turn and step, whatever the facing.
  for (const char* key : {"f", "pad_x"}) ui.BindKey(key, "btn_change");
  for (const char* key : {"j", "space", "pad_a"}) ui.BindKey(key, "btn_move");
  // Escape (the pad's B) closes the top-most thing that can be closed, or pauses.
  for (const char* key : {"escape", "pad_b"}) {
    ui.BindKey(key, "btn_closeHowTo");
    ui.BindKey(key, "btn_boost_go");
    ui.BindKey(key, "btn_pause");
    ui.BindKey(key, "btn_resume");
  }
  // Enter with no focus shown takes the game over's first choice: the restart, else home.
  ui.BindKey("return", "btn_restart");
  ui.BindKey("return", "Canvas_GameOver/GameOverPanel/card/panel_gameoverButtons/btn_home");
  // The pad going away in a run pauses it (and does nothing more when it is paused already).
  ui.BindKey(kPadGoneKey, "btn_pause");
}


}  // namespace

void BuildMainSceneUI(const MainSceneWorld& world) {
  MainGameController* mgc = world.mainGameController;
  mgc->obj_player = world.player;

  BuildHud(mgc, world.player);
  BuildGameOver(mgc);
  mgc->gameBoostController = BuildBoostShop(mgc);
  BuildPause(mgc);
  BuildHowTo(mgc);
  mgc->coinAndGemController = BuildWallet();
  BuildLoading(mgc);
  BuildAdBreak();
  ui::MakeFocusRing(110);
  auto* screenOn = mgc->gameObject()->AddComponent<ScreenOnWhilePlaying>();
  screenOn->player = world.player;
  screenOn->controller = mgc;
  BindKeys(world.player);
}

}  // namespace sf
