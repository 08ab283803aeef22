#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/PlayerData.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"

namespace sf {

class SaveAndLoad;

/// The one manager that lives for the whole process, on "GM": the player's record, the chosen
/// mode and level, the pause flag, the music source and sound effects by name.
class GameManager : public Component {
 public:
  const char* TypeName() const override { return "GameManager"; }
  enum class Game_mode { Normal = 0, TimeLimit = 1 };

  /// The single registered instance; null before the first "GM" wakes.
  static inline GameManager* instance = nullptr;
  /// Parent of the effect objects; lives under "GM" so it survives loads with it.
  GameObject* SE = nullptr;
  /// The background-music source.
  AudioSource* BGM = nullptr;
  /// Template of one effect object: an AudioSource and an SEController.
  Prefab prefab_se;
  /// The save component on "GM".
  static inline SaveAndLoad* sl = nullptr;
  /// The live player record (owned by the manager).
  PlayerData* playerData = nullptr;
  /// True while a run is paused; only the character's timer looks at it.
  bool isGamePause = false;
  Game_mode current_gameMode = Game_mode::Normal;
  /// Level of the run; raised by one at each level cleared. 0 until a level is chosen.
  int32_t gameMode_normal_selectedLevel = 0;

  void Awake() override;
  void OnDestroy() override;

  /// Loads the record (a new one when there is no file); progress_lv 0 or less becomes 1, unsaved.
  void load_playerData();
  void save_playerData();
  /// Plays "Sound/SE/<fileName>" once at `volume` through a new effect object under SE.
  void playSound_SE(const std::string& fileName, float volume);
  void setBGMVolume(float targetVolume);
  bool check_showInstruction();
  void set_shownInstruction();
  /// Current Unix time: whole seconds (true) or milliseconds (false), rounded half to even.
  static int64_t GetTimeStamp(bool bflag);
  /// Unix seconds to 100-ns ticks since 1970-01-01 UTC (truncated), the date-time's own unit.
  static int64_t UnixTimestampToDateTime(double unixTime);

  void Inspect(FieldWriter& out) const override;

  /// A volume as the game plays it: below 0.1 it is silent (the sliders' rule, and the music's at
  /// start-up).
  static float AudibleVolume(float volume) { return volume < 0.1f ? 0.0f : volume; }

 private:
  /// A stored volume the game can use: NaN or infinite gives the default, out of [0, 1] is
  /// clamped. What the file held is kept in `stored` so that a save writes it back until the
  /// game's value changes (the player moved the slider).
  struct KeptVolume {
    bool kept = false;
    float stored = 0, used = 0;
  };
  static float UsableVolume(float stored, float fallback, KeptVolume& keep);

  PlayerData record_;
  KeptVolume keptBgm_, keptSfx_;
  static inline bool servicesStarted_ = false;
};

/// One sound effect: plays its clip once, and removes its object when the clip has ended.
class SEController : public Component {
 public:
  const char* TypeName() const override { return "SEController"; }
  void Awake() override;
  void Update() override;
  void set_clipAndPlay(const std::string& fileName, float volume);
  void Inspect(FieldWriter& out) const override;

 private:
  AudioSource* audioSource = nullptr;
  bool startPlayed = false;
};

/// The intro: waits 2 s of game time, then loads the menu.
class IntroSceneManager : public Component {
 public:
  const char* TypeName() const override { return "IntroSceneManager"; }
  void Start() override;

 private:
  Task GoToMainScene();
};

}  // namespace sf
