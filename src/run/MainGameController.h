#pragma once
#include <cstdint>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/ui/Widgets.h"
#include "world/RunHooks.h"

namespace sf {

class CoinAndGemController;
class GameBoostController;
class GameManager;
class IntTextChanging;
class Player;

/// The controller of the game scene: the run's start, score, levels, takings, the game over,
/// continues and rewards, pause, leaving and sharing.
class MainGameController : public Component, public RunHooks {
 public:
  const char* TypeName() const override { return "MainGameController"; }
  enum class RewardType { none = 0, reward_continue = 1, reward_doubldCoin = 2 };

  GameObject* GameOverPanel = nullptr;
  GameObject* fadeInPanel = nullptr;
  Label* currentScoreText = nullptr;
  Label* currentScoreText_gameover = nullptr;
  Label* BestScoreText = nullptr;
  Label* BestText = nullptr;
  GameObject* panel_buttons = nullptr;
  GameObject* btn_pause = nullptr;
  GameObject* panel_pause = nullptr;
  GameObject* instructionPanel = nullptr;
  GameObject* panel_loading = nullptr;
  GameObject* panel_continue = nullptr;
  GameObject* btn_gameover_continue_gem = nullptr;
  GameObject* btn_gameover_continue_ads = nullptr;
  GameObject* btn_gameover_doubleCoins = nullptr;
  GameObject* btn_restart = nullptr;
  Label* lab_gameover_coinsOrGems = nullptr;
  IntTextChanging* lab_collectedCoinsOrGems = nullptr;
  Image* img_coinsOrGems = nullptr;
  Image* img_gameover_coinsOrGems = nullptr;
  GameObject* panel_collectedCoins = nullptr;
  GameObject* panel_scoresProgres = nullptr;
  GameObject* panel_buyBoost = nullptr;
  GameObject* btn_buyBoost = nullptr;
  Label* lab_scoresProgres = nullptr;
  Slider* slider_progress = nullptr;
  /// Sprite names of the two icons.
  std::string sp_coins = "icon_coin";
  std::string sp_gems = "icon_gem";
  Label* lab_currentLv = nullptr;
  int32_t currentScore = 0;
  int32_t current_collectedCoin = 0;
  int32_t current_collectedGem = 0;
  float level_data_time = 1.0f;
  int32_t level_data_stairs = 1;
  GameBoostController* gameBoostController = nullptr;
  Player* obj_player = nullptr;
  CoinAndGemController* coinAndGemController = nullptr;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnApplicationPause(bool paused) override;

  // The run (start, score, levels, takings).
  void SetDifficulity();
  void InitScore();
  void setupWithGameMode();
  Task FadeIn();
  void SetBackgroundColor();
  void GetBestScore();
  void SetPlayerTimer() override;
  void check_showInstruction();
  void AddScore(int32_t score) override;
  void Check_completeLevel();
  void CompareWithBestScore();
  void do_goNextLevel();
  void SetScoreProgress();
  void SetCollectedCoins();
  void addCoin(int32_t coinToAdd) override;
  void addGem(int32_t gemToAdd) override;
  int32_t GetCurrentScore() const override { return currentScore; }
  int32_t LevelStairs() const override { return level_data_stairs; }
  void StartGame() override;
  void boostClicked();
  void boostCloseClicked();
  void loading_show(bool isShow);
  void HowToButton();
  void CloseButton();

  // The end of a run.
  /// The in-run buttons (panel_buttons, btn_pause) hidden at the character's fall.
  void HideRunButtons() override;
  Task GameoverCoroutine() override;
  void SetGameoverButtons();
  void SetPlayTimeData();
  void gameover_continue_gem_clicked();
  void gameover_continue_ads_clicked();
  void gameover_continue_doubleCoin_clicked();
  void RewardedAdCompletedHandler(const std::string& network, const std::string& location);
  void RewardedAdSkippedHandler(const std::string& network, const std::string& location);
  void do_continue();
  Task RespawnCoroutine() override;
  void Restart();
  void do_reloadScene();
  void HomeButton();
  void PauseClicked();
  void pause_contuineClicked();
  void shareClicked();

  void Inspect(FieldWriter& out) const override;

 private:
  Task SaveScreenshot();
  /// Restart and home: plays `sound` and banks the run's coins and gems, once; false when the
  /// scene is already being left.
  bool LeaveRun(const char* sound);
  /// Adds the run's coins and gems not banked yet to the record and saves it.
  void BankTakings();

  RewardType current_rewardType = RewardType::none;
  float hueValueForBackgroundColor = 0;
  bool isUsed_continue = false;
  bool isUsed_doubleCoin = false;
  float current_difficulity = 1.0f;
  GameManager* gm = nullptr;
  int adCompletedId_ = 0, adSkippedId_ = 0, adFailedId_ = 0;
  bool isLeaving_ = false;  // restart or home asked for; the scene goes next frame
  // What BankTakings has added to the record so far, and whether it ran.
  int32_t bankedCoin_ = 0, bankedGem_ = 0;
  bool takingsBanked_ = false;
  bool inBackground_ = false;  // between OnApplicationPause(true) and (false)
};

}  // namespace sf
