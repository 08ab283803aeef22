#include "core/GameManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/SaveAndLoad.h"
#include "core/SceneNames.h"
#include "platform/engine/Log.h"
#include "platform/services/Services.h"

namespace sf {

void GameManager::Awake() {
  // One manager for the whole process: a later copy (the scene that holds "GM" loaded again)
  // removes its object at once and takes none of the other steps.
  if (!instance) {
    instance = this;
  } else if (instance != this) {
    Destroy(gameObject());
    return;
  }
  DontDestroyOnLoad(gameObject());
  if (!servicesStarted_) {
    // The stand-in mobile services need no start-up of their own beyond this flag.
    servicesStarted_ = true;
  }
  sl = GetComponent<SaveAndLoad>();
  load_playerData();
  // The saved music volume applies from the start, not only once the slider moves, and by the
  // slider's rule: a volume below 0.1 is silent.
  if (BGM) {
    BGM->SetVolume(AudibleVolume(playerData->volume_bgm));
    if (!BGM->isPlaying()) BGM->Play();
  }
}

void GameManager::OnDestroy() {
  if (instance == this) {
    instance = nullptr;
    sl = nullptr;
  }
}

void GameManager::load_playerData() {
  record_ = sl ? sl->LoadGame() : PlayerData{};
  playerData = &record_;
  if (playerData->progress_lv <= 0) playerData->progress_lv = 1;
  const PlayerData defaults;
  playerData->volume_bgm = UsableVolume(playerData->volume_bgm, defaults.volume_bgm, keptBgm_);
  playerData->volume_sfx = UsableVolume(playerData->volume_sfx, defaults.volume_sfx, keptSfx_);
}

float GameManager::UsableVolume(float stored, float fallback, KeptVolume& keep) {
  float used = std::isfinite(stored) ? std::clamp(stored, 0.0f, 1.0f) : fallback;
  keep = KeptVolume{};
  // Bit for bit: a stored -0.0 is a usable 0 but is kept as written.
  if (std::memcmp(&used, &stored, sizeof used) != 0) keep = {true, stored, used};
  return used;
}

void GameManager::save_playerData() {
  if (!sl || !playerData) return;
  // A volume the game could not use as stored is written back as it was until it changes.
  PlayerData out = *playerData;
  if (keptBgm_.kept && out.volume_bgm == keptBgm_.used) out.volume_bgm = keptBgm_.stored;
  else keptBgm_.kept = false;
  if (keptSfx_.kept && out.volume_sfx == keptSfx_.used) out.volume_sfx = keptSfx_.stored;
  else keptSfx_.kept = false;
  sl->SaveGame(out);
}

void GameManager::playSound_SE(const std::string& fileName, float volume) {
  if (!prefab_se || !SE) return;
  GameObject* fx = Instantiate(prefab_se, SE->transform().position(), &SE->transform());
  if (auto* se = fx->GetComponent<SEController>()) se->set_clipAndPlay(fileName, volume);
}

void GameManager::setBGMVolume(float targetVolume) {
  if (BGM) BGM->SetVolume(targetVolume);
}

bool GameManager::check_showInstruction() { return playerData->first_shown_howToPlay; }

void GameManager::set_shownInstruction() {
  playerData->first_shown_howToPlay = true;
  save_playerData();
}

int64_t GameManager::GetTimeStamp(bool bflag) {
  double seconds = DeviceClock::NowSeconds();
  double value = bflag ? seconds : seconds * 1000.0;
  // Nearest whole number, halves to the even neighbour (the default rounding mode).
  return static_cast<int64_t>(std::nearbyint(value));
}

int64_t GameManager::UnixTimestampToDateTime(double unixTime) {
  return static_cast<int64_t>(unixTime * 10000000.0);  // truncated toward zero
}

void GameManager::Inspect(FieldWriter& out) const {
  out.Field("isGamePause", isGamePause);
  out.Field("current_gameMode", static_cast<int>(current_gameMode));
  out.Field("gameMode_normal_selectedLevel", gameMode_normal_selectedLevel);
  out.Field("SE", SE);
}

void SEController::Awake() { audioSource = GetComponent<AudioSource>(); }

void SEController::set_clipAndPlay(const std::string& fileName, float volume) {
  if (!audioSource) return;
  audioSource->clip = Resources::LoadClip(names::kSoundSE + fileName);
  audioSource->SetVolume(volume);
  audioSource->Play();
  startPlayed = true;
}

void SEController::Update() {
  // A finished effect removes its object, so effects do not pile up under SE. A clip that
  // could not load is finished at once.
  if (startPlayed && !audioSource->isPlaying()) Destroy(gameObject());
}

void SEController::Inspect(FieldWriter& out) const { out.Field("startPlayed", startPlayed); }

void IntroSceneManager::Start() { StartSequence(GoToMainScene()); }

Task IntroSceneManager::GoToMainScene() {
  co_await WaitSeconds(2.0f);
  Engine::Get().LoadScene(names::kMenuScene);
}

}  // namespace sf
