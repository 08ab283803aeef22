// The game scene's world: the run controller's object, the camera, the staircase with its stair
// template, the item spawner with the three item templates, and the character with its effects.
// The screens are built by BuildMainSceneUI once the world exists.
#include <string>

#include "core/SceneNames.h"
#include "platform/audio/Audio.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Effects.h"
#include "platform/render/Render.h"
#include "platform/ui/Widgets.h"
#include "run/MainGameController.h"
#include "run/Feedback.h"
#include "run/RunRecorder.h"
#include "scenes/MainSceneParts.h"
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"
#include "world/CameraManager.h"
#include "world/ItemManager.h"
#include "world/Player.h"
#include "world/StairsManager.h"

namespace sf {
namespace {

// Draw order of the world's sprites, back to front.
constexpr int kOrderShadow = -2;
constexpr int kOrderStair = 0;
constexpr int kOrderDoor = 1;
constexpr int kOrderItem = 3;
constexpr int kOrderPlayer = 5;

// The stair's size: the staircase scales every stair to (3, 0.5). Children are laid out in the
// stair's own units, so a child that should keep its own proportions divides by that scale.
constexpr float kStairW = 3.0f, kStairH = 0.5f;

// The character's scale; it enters the height of stair 0 (its top face meets the feet).
constexpr float kPlayerScale = 1.2f;

SpriteRenderer* AddSprite(GameObject* go, const std::string& sprite, int order, Vector2 size = {1, 1}) {
  auto* sr = go->AddComponent<SpriteRenderer>();
  sr->sprite = sprite;
  sr->sortingOrder = order;
  sr->size = size;
  return sr;
}

Label* AddWorldLabel(GameObject* go, float size, Color color) {
  auto* label = go->AddComponent<Label>();
  label->fontSize = size;
  label->color = color;
  label->outline = 4;
  return label;
}

// The best time-limit run's character: the character's sprite, see-through, drawn under the
// player's; no collider and no sound.
GameObject* MakeGhost() {
  GameObject* ghost = GameObject::Create("Ghost");
  ghost->transform().localScale = {kPlayerScale, kPlayerScale, 1};
  AddSprite(ghost, "player", kOrderPlayer - 1)->color = {0.75f, 0.9f, 1.0f, 0.45f};
  ghost->AddComponent<Ghost>();
  return ghost;
}

// A friend's run: the character's sprite, see-through and warm, so that it stands apart from
// the best run's cool one, with that run's score over it.
GameObject* MakeFriendGhost() {
  GameObject* root = GameObject::Create("FriendGhost");
  GameObject* ghost = GameObject::Create("Ghost", &root->transform());
  ghost->transform().localScale = {kPlayerScale, kPlayerScale, 1};
  AddSprite(ghost, "player", kOrderPlayer - 2)->color = {1.0f, 0.62f, 0.72f, 0.5f};
  ghost->AddComponent<Ghost>();
  GameObject* labelObj = GameObject::Create("lab_ghostScore", &ghost->transform());
  labelObj->transform().localPosition = {0, 0.95f, 0};
  AddWorldLabel(labelObj, 0.5f / kPlayerScale, {1.0f, 0.75f, 0.82f, 0.9f});
  return root;
}

// A small badge at the top while a replay plays.
GameObject* MakeReplayBadge() {
  GameObject* canvas = ui::MakeCanvas("Canvas_Replay", 90);
  GameObject* badge = ui::MakePanel(canvas, "img_replay", {40, 220, 260, 90}, {0.1f, 0.1f, 0.15f, 0.7f}, 45);
  badge->GetComponent<Image>()->raycastTarget = false;
  ui::MakeLabel(badge, "lab_replay", {0, 8, 260, 74}, "Replay", 50, ui::palette::kGold);
  return canvas;
}

GameObject* MakeStair() {
  GameObject* stair = GameObject::Create("Stairs");
  stair->tag = names::kTagStairs;
  AddSprite(stair, "stair", kOrderStair);

  // First child: the door marker of the level's last stair, standing on the top face towards
  // the right end (the item and the character take the middle), about 1.0 x 1.25 world units
  // whatever the stair's squashed scale.
  GameObject* door = GameObject::Create("door", &stair->transform());
  const float doorW = 1.0f, doorH = 1.25f;
  door->transform().localScale = {doorW / kStairW, doorH / kStairH, 1};
  door->transform().localPosition = {0.85f / kStairW, (kStairH * 0.5f + doorH * 0.5f - 0.09f) / kStairH, 0};
  AddSprite(door, "door", kOrderDoor);

  // A soft shadow a little below and to the right, drawn behind the stair.
  GameObject* shadow = GameObject::Create("shadow", &stair->transform());
  shadow->transform().localPosition = {0.12f / kStairW, -0.22f / kStairH, 0};
  AddSprite(shadow, "stair_shadow", kOrderShadow, {3.3f / kStairW, 0.8f / kStairH});

  // Sized to the sprite: 1 x 1 in the stair's units is the whole 3 x 0.5 stair.
  auto* box = stair->AddComponent<BoxCollider2D>();
  box->isTrigger = true;
  box->size = {1, 1};
  stair->AddComponent<Stairs>();
  door->SetActive(false);
  return stair;
}

// An item: a root with the tagged child that carries the trigger, the Item and the label.
Prefab ItemTemplate(const char* rootName, const char* tag, const char* sprite, Color labelColor) {
  return [=] {
    GameObject* root = GameObject::Create(rootName);
    GameObject* body = GameObject::Create("item", &root->transform());
    body->tag = tag;
    AddSprite(body, sprite, kOrderItem, {1.1f, 1.1f});
    // The item floats 1.0 above the top face, its centre 0.4 above the character's when the
    // character stands on that stair: a 0.55 circle touches it then, and never from the
    // stair before it (2.1 lower, 1.5 aside).
    auto* circle = body->AddComponent<CircleCollider2D>();
    circle->isTrigger = true;
    circle->radius = 0.55f;
    GameObject* labelObj = GameObject::Create(names::kTimeText, &body->transform());
    labelObj->transform().localPosition = {0, -0.02f, 0};
    Label* label = AddWorldLabel(labelObj, 0.55f, labelColor);
    body->AddComponent<Item>()->timeText = label;
    return root;
  };
}

// A pick-up burst. Bigger values get more, larger and faster particles, and from the second
// effect on expanding rings: one, two, then three.
Prefab BurstTemplate(const char* name, int count, const char* sprite, Color color, float speed, float size) {
  return [=] {
    GameObject* fx = GameObject::Create(name);
    auto* burst = fx->AddComponent<ParticleBurst>();
    burst->count = count;
    burst->sprite = sprite;
    burst->color = color;
    burst->speedMin = speed * 0.5f;
    burst->speedMax = speed;
    burst->lifetime = 0.75f;
    burst->gravity = 4;
    burst->startSize = size;
    burst->endSize = size * 0.2f;
    burst->destroyWhenDone = false;  // the character removes each copy after 1 s
    return fx;
  };
}

// One ring that grows from the pick-up point and fades.
void AddRing(GameObject* fx, Color color, float startSize, float endSize, float lifetime) {
  GameObject* ring = GameObject::Create("ring", &fx->transform());
  auto* burst = ring->AddComponent<ParticleBurst>();
  burst->count = 1;
  burst->sprite = "fx_ring";
  burst->color = color;
  burst->speedMin = burst->speedMax = 0;
  burst->gravity = 0;
  burst->lifetime = lifetime;
  burst->startSize = startSize;
  burst->endSize = endSize;
  burst->destroyWhenDone = false;
}

Prefab BurstWithRings(Prefab burst, Color ringColor, int rings, float reach) {
  return [=] {
    GameObject* fx = burst();
    for (int i = 0; i < rings; ++i)
      AddRing(fx, ringColor, 0.4f + 0.3f * static_cast<float>(i), reach * (1.0f - 0.25f * static_cast<float>(i)),
              0.5f + 0.12f * static_cast<float>(i));
    return fx;
  };
}

GameObject* MakeDeadEffect() {
  GameObject* fx = GameObject::Create("fx_Dead");
  AddSprite(fx, "fx_dead", 12, {3.4f, 3.4f});
  auto* fade = fx->AddComponent<FloatUp>();
  fade->riseSpeed = 0;
  fade->lifetime = 0.9f;
  fade->destroyWhenDone = false;
  GameObject* sparks = GameObject::Create("sparks", &fx->transform());
  auto* burst = sparks->AddComponent<ParticleBurst>();
  burst->count = 36;
  burst->sprite = "fx_circle";
  burst->color = {1.0f, 0.35f, 0.3f, 1};
  burst->speedMin = 3;
  burst->speedMax = 9;
  burst->lifetime = 0.85f;
  burst->startSize = 0.75f;
  burst->endSize = 0.1f;
  burst->destroyWhenDone = false;
  AddRing(fx, {1.0f, 0.4f, 0.35f, 1}, 0.8f, 4.5f, 0.6f);
  return fx;
}

GameObject* MakeFloatingText() {
  GameObject* root = GameObject::Create("fxItemText");
  auto* rise = root->AddComponent<FloatUp>();
  rise->riseSpeed = 1.6f;
  rise->lifetime = 1.0f;
  rise->destroyWhenDone = false;  // the character removes each copy after 1 s
  // The text itself a little higher; it is placed beside the character, clear of its timer.
  GameObject* text = GameObject::Create(names::kTimeText, &root->transform());
  text->transform().localPosition = {0, 0.2f, 0};
  // Sized to fit between the level bar and the countdown, where it is held when it would rise
  // further.
  auto* label = AddWorldLabel(text, 0.62f, {1.0f, 0.9f, 0.3f, 1});
  label->outline = 5;
  // After the rise: the text never climbs into the score or the level bar.
  text->AddComponent<HudClearance>();
  // A burst of pick-ups: one text per kind, the kinds stacked.
  text->AddComponent<PickUpStack>();
  return root;
}

}  // namespace

void BuildMainScene() {
  BuildGM();

  // Created first, so that the run's set-up (level target and time) is in place before the
  // staircase lays itself out and the boost shop shows its prices: Start runs in creation order.
  GameObject* controllerObj = GameObject::Create(names::kMainGameController);
  // The run itself (its code, streams and recording) begins before anything else wakes.
  auto* recorder = controllerObj->AddComponent<RunRecorder>();
  recorder->ghostPrefab = MakeGhost;
  recorder->friendGhostPrefab = MakeFriendGhost;
  recorder->replayBadgePrefab = MakeReplayBadge;
  auto* controller = controllerObj->AddComponent<MainGameController>();

  GameObject* camObj = GameObject::Create("Main Camera");
  camObj->tag = names::kTagMainCamera;
  camObj->transform().localPosition = {0, -3, -10};
  auto* camera = camObj->AddComponent<Camera>();
  camera->orthographicSize = 25;
  auto* cameraManager = camObj->AddComponent<CameraManager>();

  GameObject* stairsObj = GameObject::Create(names::kStairsManager);
  auto* stairs = stairsObj->AddComponent<StairsManager>();
  stairs->stairsPrefab = MakeStair;

  GameObject* itemsObj = GameObject::Create(names::kItemManager);
  auto* items = itemsObj->AddComponent<ItemManager>();
  items->itemPrefab_time = ItemTemplate("Item_time", names::kTagItem, "item_time", {1, 1, 1, 1});
  items->itemPrefab_coin = ItemTemplate("Item_coin", names::kTagCoin, "item_coin", {1, 1, 1, 1});
  items->itemPrefab_gem = ItemTemplate("Item_gem", names::kTagGem, "item_gem", {1, 1, 1, 1});
  items->stairsManager = stairs;

  // The character stands at the world origin.
  GameObject* parentObj = GameObject::Create(names::kPlayerParent);
  GameObject* playerObj = GameObject::Create(names::kPlayer, &parentObj->transform());
  playerObj->transform().localScale = {kPlayerScale, kPlayerScale, 1};
  AddSprite(playerObj, "player", kOrderPlayer);
  auto* body = playerObj->AddComponent<Rigidbody2D>();
  body->gravityScale = 0;
  // Half-width 0.24 (world): far from the stair's edge 1.5 away after a wrong step. Half-height
  // 0.75 reaches 0.15 into the stair under the feet and nowhere near the stair above.
  auto* box = playerObj->AddComponent<BoxCollider2D>();
  box->isTrigger = true;
  box->size = {0.4f, 1.25f};
  playerObj->AddComponent<AudioSource>();
  auto* player = playerObj->AddComponent<Player>();
  player->moveClip = Resources::LoadClip(names::kClipMove);
  player->itemClip = Resources::LoadClip(names::kClipItem);
  player->deadClip = Resources::LoadClip(names::kClipDead);

  GameObject* timeObj = GameObject::Create(names::kTimeText, &playerObj->transform());
  timeObj->transform().localPosition = {0, 0.95f, 0};
  player->timeText = AddWorldLabel(timeObj, 0.6f / kPlayerScale, {1, 1, 1, 1});
  player->timeText->text = "9.9";
  timeObj->AddComponent<TimerLook>()->player = player;

  player->fx_Dead = MakeDeadEffect;
  // The four pick-up effects, by the item's value: 1, 2, 3, then 4 and more (and every gem).
  player->fxItem_1 = BurstTemplate("fxItem_1", 12, "fx_spark", {1.0f, 1.0f, 0.85f, 1}, 3.5f, 0.5f);
  player->fxItem_2 = BurstWithRings(BurstTemplate("fxItem_2", 18, "fx_circle", {0.45f, 1.0f, 0.6f, 1}, 4.5f, 0.55f),
                                    {0.6f, 1.0f, 0.7f, 1}, 1, 2.4f);
  player->fxItem_3 = BurstWithRings(BurstTemplate("fxItem_3", 24, "fx_star", {1.0f, 0.85f, 0.25f, 1}, 5.5f, 0.7f),
                                    {1.0f, 0.9f, 0.4f, 1}, 2, 3.0f);
  player->fxItem_4 = BurstWithRings(BurstTemplate("fxItem_4", 32, "fx_star", {0.78f, 0.58f, 1.0f, 1}, 6.5f, 0.85f),
                                    {1.0f, 0.9f, 0.45f, 1}, 3, 3.8f);
  player->fxItemText = MakeFloatingText;
  player->itemMagerObj = itemsObj;

  controller->obj_player = player;

  // The first step made obvious: the stair to take marked, the facing shown large.
  GameObject* cueObj = GameObject::Create("FirstStepCue");
  auto* cue = cueObj->AddComponent<FirstStepCue>();
  cue->player = player;
  cue->stairs = stairs;
  // A soft oval of light under the stair, and a ring around it.
  GameObject* mark = GameObject::Create("img_firstStair", &cueObj->transform());
  cue->ring = AddSprite(mark, "fx_ring", kOrderShadow + 1, {kStairW * 1.3f, kStairW * 0.6f});
  cue->glow = AddSprite(GameObject::Create("img_firstStairGlow", &mark->transform()), "fx_circle", kOrderShadow,
                        {kStairW * 1.2f, kStairW * 0.5f});
  cue->arrow = AddSprite(GameObject::Create("img_facing", &cueObj->transform()), "ui_arrow_right", kOrderPlayer + 1,
                         {1.3f, 1.3f});
  cue->arrow->color = {0.23f, 0.82f, 0.48f, 1};

  MainSceneWorld world;
  world.mainGameController = controller;
  world.player = player;
  world.stairsManager = stairs;
  world.itemManager = items;
  world.cameraManager = cameraManager;
  BuildMainSceneUI(world);
}

}  // namespace sf
