#pragma once
// The names by which the code and the scenes find each other: scene names, object names and
// paths, tags and resource paths. The scene builders and the components both use these.
namespace sf::names {

// Scenes, in build order: the intro is index 0 (the start scene).
inline constexpr const char* kIntroScene = "IntroScene";
inline constexpr const char* kMenuScene = "MenuScene";
inline constexpr const char* kMainScene = "MainScene";

// Objects looked up by name or path.
inline constexpr const char* kGM = "GM";
inline constexpr const char* kMenuController = "MenuController";
inline constexpr const char* kMainGameController = "MainGameController";
inline constexpr const char* kStairsManager = "StairsManager";
inline constexpr const char* kItemManager = "ItemManager";
inline constexpr const char* kPlayerParent = "Player Parent";
inline constexpr const char* kPlayer = "Player";
inline constexpr const char* kPlayerPath = "Player Parent/Player";
inline constexpr const char* kTimeText = "timeText";
inline constexpr const char* kSE = "SE";
inline constexpr const char* kBGM = "BGM";

// Tags compared by the code.
inline constexpr const char* kTagStairs = "Stairs";
inline constexpr const char* kTagItem = "Item";
inline constexpr const char* kTagCoin = "coin";
inline constexpr const char* kTagGem = "gem";
inline constexpr const char* kTagMainCamera = "MainCamera";

// Resources.
inline constexpr const char* kSoundSE = "Sound/SE/";
inline constexpr const char* kClipMove = "Sound/Player/move";
inline constexpr const char* kClipItem = "Sound/Player/item";
inline constexpr const char* kClipDead = "Sound/Player/dead";
inline constexpr const char* kMusic = "Sound/Music/bgm";

// Every sound-effect name the game plays.
inline constexpr const char* kSoundEffects[] = {"se_yes",     "se_no",       "se_paid",    "se_getCoin",
                                                "se_lvUp",    "se_gameover", "se_timesUp", "se_timeClosed"};

}  // namespace sf::names
