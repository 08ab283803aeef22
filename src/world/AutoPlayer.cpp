// The bot. Everything it does goes through the input system, as a player's taps would.
#include "world/AutoPlayer.h"

#include "core/GameManager.h"
#include "core/GameSetting.h"
#include "core/SceneNames.h"
#include "platform/engine/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/UISystem.h"
#include "world/Player.h"
#include "world/StairsManager.h"

namespace sf {

void AutoPlayer::Install(bool humanPace) {
  GameObject* existing = GameObject::Find("AutoPlayer");
  AutoPlayer* bot = existing ? existing->GetComponent<AutoPlayer>() : nullptr;
  if (!bot) {
    GameObject* go = GameObject::Create("AutoPlayer");
    DontDestroyOnLoad(go);
    bot = go->AddComponent<AutoPlayer>();
  }
  bot->humanPace = humanPace;
  Log::Write(humanPace ? "Autoplay: on, at a human pace." : "Autoplay: on, as fast as allowed.");
}

bool AutoPlayer::TryPress(const char* name, bool isStep) {
  GameObject* go = GameObject::Find(name);
  auto* button = go ? go->GetComponent<Button>() : nullptr;
  auto* rect = go ? go->GetComponent<UIRect>() : nullptr;
  if (!button || !rect) return false;
  UISystem& ui = Engine::Get().ui();
  if (!ui.WhyNotClickable(button).empty()) return false;
  const Rect r = rect->ScreenRect();
  ui.QueueTap(r.cx(), r.cy());
  tapQueued_ = true;
  tapIsStep_ = isStep;
  cooldown_ = humanPace ? pressInterval : 0;
  ++presses_;
  if (isStep) ++steps_;
  lastPress_ = name;
  return true;
}

void AutoPlayer::Update() {
  // A tap queued last frame was handled in this frame's input phase, before this update. A step
  // is seen by the contact count only after a physics step that comes later than the step.
  if (tapQueued_) {
    tapQueued_ = false;
    if (tapIsStep_) {
      awaitingPhysics_ = true;
      physicsMark_ = Engine::Get().physics().steps();
    }
  }
  if (cooldown_ > 0) {
    cooldown_ -= Time::unscaledDeltaTime();
    if (cooldown_ > 0) return;
  }
  const std::string scene = Engine::Get().activeSceneName();
  if (scene == names::kMenuScene) {
    PlayMenu();
  } else {
    menuFrames_ = 0;
    if (scene == names::kMainScene) PlayRun();
  }
}

void AutoPlayer::PlayMenu() {
  ++menuFrames_;
  // The classic-mode button starts the normal mode at the player's level. From another panel
  // of the menu, back to the main one first.
  for (const char* name : {"btn_classic", "btn_closeLevel", "btn_closeGameMode", "btn_closeSetting", "btn_gameMode"})
    if (TryPress(name)) return;
  // A menu without these buttons (an early build of the menu): start the normal mode at the
  // player's level directly, as the classic-mode button would.
  if (menuFrames_ > 120 && !GameObject::Find("btn_gameMode") && !GameObject::Find("btn_classic")) {
    if (GameManager* gm = GameManager::instance) {
      gm->current_gameMode = GameManager::Game_mode::Normal;
      gm->gameMode_normal_selectedLevel = gm->playerData ? GameSetting::ClampLevel(gm->playerData->progress_lv) : 1;
    }
    menuFrames_ = 0;
    Engine::Get().LoadScene(names::kMainScene);
  }
}

void AutoPlayer::PlayRun() {
  // The run controller's object: a new one is a new run.
  GameObject* mgc = GameObject::Find(names::kMainGameController);
  auto* player = FindComponent<Player>(names::kPlayerPath);
  auto* stairs = FindComponent<StairsManager>(names::kStairsManager);
  GameManager* gm = GameManager::instance;
  if (!mgc || !player || !stairs || !gm) return;
  if (mgc->id() != runId_) {
    // A new run (the scene was loaded again): nothing of the last one is pending.
    runId_ = mgc->id();
    awaitingPhysics_ = false;
  }

  if (TryPress("btn_closeHowTo")) return;
  if (gm->isGamePause) {
    TryPress("btn_resume");
    return;
  }
  if (player->isDead) {
    // The game-over screen shows its buttons about 1.6 s after the death.
    TryPress(gm->current_gameMode == GameManager::Game_mode::TimeLimit ? "btn_home" : "btn_restart");
    return;
  }
  if (!player->stairsReady()) return;
  if (awaitingPhysics_) {
    if (Engine::Get().physics().steps() <= physicsMark_) return;
    awaitingPhysics_ = false;
  }
  if (player->triggerCount <= 0 || stairs->childTransformList.size() < 2) return;

  // The next stair's side against the way the character faces.
  const float here = stairs->childTransformList[0]->position().x;
  const float next = stairs->childTransformList[1]->position().x;
  const int side = next > here ? 1 : -1;
  TryPress(side == player->direction ? "btn_move" : "btn_change", true);
}

void AutoPlayer::Inspect(FieldWriter& out) const {
  out.Field("humanPace", humanPace);
  out.Field("presses", presses_);
  out.Field("steps", steps_);
  out.Field("lastPress", lastPress_);
}

}  // namespace sf
