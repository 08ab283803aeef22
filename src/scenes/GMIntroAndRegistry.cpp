// The "GM" object, the intro scene and the scene registry.
#include "core/GameManager.h"
#include "core/SaveAndLoad.h"
#include "core/SceneNames.h"
#include "platform/render/Render.h"
#include "platform/ui/Motion.h"
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"

namespace sf {

void RegisterScenes(Engine& engine) {
  engine.RegisterScene(names::kIntroScene, BuildIntroScene);
  engine.RegisterScene(names::kMenuScene, BuildMenuScene);
  engine.RegisterScene(names::kMainScene, BuildMainScene);
}

void BuildGM() {
  GameObject* gm = GameObject::Create(names::kGM);
  auto* manager = gm->AddComponent<GameManager>();
  gm->AddComponent<SaveAndLoad>();
  GameObject* se = GameObject::Create(names::kSE, &gm->transform());
  GameObject* bgm = GameObject::Create(names::kBGM, &gm->transform());
  auto* music = bgm->AddComponent<AudioSource>();
  music->clip = Resources::LoadClip(names::kMusic);
  music->loop = true;
  manager->SE = se;
  manager->BGM = music;
  manager->prefab_se = [] {
    GameObject* fx = GameObject::Create("SoundEffect");
    fx->AddComponent<AudioSource>();
    fx->AddComponent<SEController>();
    return fx;
  };
}

namespace {
bool g_introFinished = false;
}

Color IntroColor() { return HSVToRGB(0.6f, 0.6f, 0.8f); }

bool TakeIntroFinished() {
  bool was = g_introFinished;
  g_introFinished = false;
  return was;
}

void BuildIntroScene() {
  BuildGM();
  GameObject* cam = GameObject::Create("Main Camera");
  cam->tag = names::kTagMainCamera;
  auto* camera = cam->AddComponent<Camera>();
  camera->backgroundColor = IntroColor();
  cam->AddComponent<IntroSceneManager>();
  // The menu that comes next opens under the intro's colour and lets it fade.
  g_introFinished = true;

  GameObject* canvas = ui::MakeCanvas("Canvas", 0);
  // The logo and the title fade out over the intro's last moment (it lasts 2 s of game time).
  canvas->AddComponent<FadeOutAt>()->at = 2.0f;
  ui::MakeIcon(canvas, "img_logo", {90, 560, 900, 300}, "logo");
  ui::AddBob(ui::MakeIcon(canvas, "img_character", {390, 880, 300, 300}, "player"));
  ui::MakeLabel(canvas, "lab_title", {0, 1200, kCanvasWidth, 180}, "Stairfall", 150, ui::palette::kGold,
                TextAlign::Center, 8);
  ui::MakeLabel(canvas, "lab_subtitle", {0, 1380, kCanvasWidth, 80}, "one step at a time", 54,
                {1, 1, 1, 0.85f}, TextAlign::Center, 3);
}

}  // namespace sf
