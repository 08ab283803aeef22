#pragma once
// The game scene is built in two parts: the world (staircase, character, items, camera) and the
// screens (HUD, in-run buttons, boost shop, how-to, pause, game over, loading, wallet).
namespace sf {

class CameraManager;
class ItemManager;
class MainGameController;
class Player;
class StairsManager;

struct MainSceneWorld {
  MainGameController* mainGameController = nullptr;
  Player* player = nullptr;
  StairsManager* stairsManager = nullptr;
  ItemManager* itemManager = nullptr;
  CameraManager* cameraManager = nullptr;
};

/// Builds every canvas of the game scene, wires the widget fields of the MainGameController,
/// makes the GameBoostController and the wallet, binds the in-run buttons (btn_move, btn_change)
/// to the character and the keys to the buttons. Called after the world exists.
void BuildMainSceneUI(const MainSceneWorld& world);

}  // namespace sf
