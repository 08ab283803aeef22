#pragma once
#include "platform/engine/Object.h"

namespace sf {
class Engine;
/// Registers the three scenes in build order: the intro (index 0), "MenuScene", "MainScene".
void RegisterScenes(Engine& engine);
/// Makes the "GM" object (GameManager, SaveAndLoad, SE, BGM). Every scene starts with it; a copy
/// removes itself when the surviving one exists.
void BuildGM();
void BuildIntroScene();
void BuildMenuScene();
void BuildMainScene();
/// True once after the intro scene was built: the menu built next blends in from its colour.
bool TakeIntroFinished();
/// The intro's background colour.
Color IntroColor();
}  // namespace sf
