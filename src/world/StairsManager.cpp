// The staircase: a fixed pool of stairs, laid out as a zig-zag on the first frame and recycled
// one stair per step of the character.
#include "world/StairsManager.h"

#include <algorithm>

#include "core/GameManager.h"
#include "core/SceneNames.h"
#include "platform/engine/Random.h"
#include "core/RunCode.h"
#include "world/FieldHelpers.h"
#include "world/ItemManager.h"
#include "world/Player.h"
#include "world/RunHooks.h"

namespace sf {
namespace {
// Whether the stair `stepsAhead` steps from the one stood on is where the level ends (in 64 bits:
// the score may stand at its limit).
bool EndsLevel(const RunHooks& run, int64_t stepsAhead) {
  return static_cast<int64_t>(run.GetCurrentScore()) + stepsAhead == run.LevelStairs();
}

// The stair's door marker is its first child (the stair template puts it there).
void ShowDoor(Transform* stair, bool show) {
  if (stair->childCount() > 0) stair->GetChild(0)->gameObject()->SetActive(show);
}
}  // namespace

// --- Stairs ----------------------------------------------------------------------------------

Task Stairs::StairsEffect() {
  // A pulse started while another one runs takes over: it starts again from the rest scale, and
  // the older pulse stops at its next step without touching the scale. Without this the second
  // pulse would take the enlarged scale for the rest size and leave the stair smaller for good.
  const uint64_t id = ++pulseId_;
  Transform* t = transform();
  const float sx = restScale.x, sy = restScale.y;
  xValue = sx / 20;
  yValue = sy / 20;
  originalScale = {sx, sy};
  t->localScale = {sx + sx * 0.25f, sy + sy * 0.25f, 0};
  while (t->localScale.x > originalScale.x) {
    t->localScale = {t->localScale.x - xValue, t->localScale.y - yValue, 0};
    co_await NextFrame();
    if (pulseId_ != id) co_return;
  }
  // Float steps land a few millionths off; the stair (and its collider) goes back exactly.
  t->localScale = {restScale.x, restScale.y, 0};
}

void Stairs::Inspect(FieldWriter& out) const {
  out.Field("xValue", xValue);
  out.Field("yValue", yValue);
  out.Field("originalScale", originalScale);
  out.Field("restScale", restScale);
}

// --- StairsManager ---------------------------------------------------------------------------

void StairsManager::Awake() {
  PlayerObj = GameObject::Find(names::kPlayerPath);
  gm = FindComponent<GameManager>(names::kGM);
}

void StairsManager::Start() {
  MakeStairs();
  StartSequence(SetStairsPosition());
}

void StairsManager::MakeStairs() {
  childTransformList.clear();
  for (int i = 0; i < numberOfStairs; ++i) {
    GameObject* stair = Instantiate(stairsPrefab, {0, 0, 0}, transform());
    stair->transform().SetPosition({-99999, -99999, 0});
    if (auto* s = stair->GetComponent<Stairs>()) s->restScale = {stairsWidth, stairsHeight};
    childTransformList.push_back(&stair->transform());
  }
}

Vector3 StairsManager::NextStairPosition(Vector3 from, int64_t depth) const {
  // d = 0: to the right, d = 1: to the left; always one drop lower. The side is the run code's
  // for that depth: what the player takes, misses or continues never shifts it.
  const int d = StairSides::At(depth);
  return from + Vector3{distanceX - 2 * distanceX * static_cast<float>(d), -distanceY, 0};
}

int StairsManager::FirstFacing() { return StairSides::At(1) == 1 ? -1 : 1; }

bool StairsManager::NormalMode() const {
  return gm && gm->current_gameMode == GameManager::Game_mode::Normal;
}

Task StairsManager::SetStairsPosition() {
  auto* mgc = FindComponent<RunHooks>(names::kMainGameController);
  Player* player = PlayerObj ? PlayerObj->GetComponent<Player>() : nullptr;

  // Stair 0: its top face level with the character's feet (the character stands at the origin).
  const float playerScaleY = PlayerObj ? PlayerObj->transform().localScale.y : 1.0f;
  Transform* first = childTransformList[0];
  first->SetPosition({0, -0.5f * playerScaleY - 0.5f * stairsHeight, 0});
  first->localScale = {stairsWidth, stairsHeight, 0};

  const int count = transform()->childCount();
  for (int i = 1; i < count; ++i) {
    Transform* stair = childTransformList[static_cast<size_t>(i)];
    stair->localScale = {stairsWidth, stairsHeight, 0};
    stair->SetPosition(NextStairPosition(childTransformList[static_cast<size_t>(i - 1)]->position(), i));
    farthestDepth_ = i;
    if (NormalMode() && mgc) ShowDoor(stair, i == mgc->LevelStairs());
    co_await WaitRealtime(0.03f);
  }

  if (player) player->SetToReady();
  SetFirstDirection();
  if (auto* items = FindComponent<ItemManager>(names::kItemManager)) items->MakeNewItem();
}

void StairsManager::SetFirstDirection() {
  Player* player = PlayerObj ? PlayerObj->GetComponent<Player>() : nullptr;
  if (!player || childTransformList.size() < 2) return;
  player->direction = childTransformList[0]->position().x > childTransformList[1]->position().x ? -1 : 1;
  player->UpdateFlip();
}

void StairsManager::StairsReposition(bool stepScored) {
  if (childTransformList.empty()) return;
  Transform* left = childTransformList.front();
  lastStarePos = left->position();
  Transform* farthest = childTransformList[static_cast<size_t>(transform()->childCount() - 1)];
  left->SetPosition(NextStairPosition(farthest->position(), ++farthestDepth_));
  childTransformList.erase(childTransformList.begin());
  childTransformList.push_back(left);

  // The moved stair is reached numberOfStairs - 1 steps from now; a level clear inside this
  // step's score has already set the new target and a score of 0. A wrong step scored nothing,
  // so every stair ahead, the moved one too, is a step further than the score says: judged as
  // if it had scored, the moved stair would take the door of the stair before it, and two
  // doors would stand through the fall and the game-over screen.
  if (NormalMode()) {
    if (auto* mgc = FindComponent<RunHooks>(names::kMainGameController))
      ShowDoor(left, EndsLevel(*mgc, numberOfStairs - (stepScored ? 1 : 0)));
  }
}

void StairsManager::StairRespawn() {
  if (childTransformList.empty()) return;
  Transform* moved = childTransformList.back();
  moved->SetPosition(lastStarePos);
  --farthestDepth_;
  childTransformList.pop_back();
  childTransformList.insert(childTransformList.begin(), moved);
  SetFirstDirection();
  // The restored stair is reached again, so every stair ahead is now one step further than
  // when its marker was set (after a time-out the last step had already scored). Mark them
  // anew: the stair at index i is reached at score currentScore + i.
  if (NormalMode()) {
    if (auto* mgc = FindComponent<RunHooks>(names::kMainGameController))
      for (size_t i = 0; i < childTransformList.size(); ++i)
        ShowDoor(childTransformList[i], EndsLevel(*mgc, static_cast<int64_t>(i)));
  }
}

Vector3 StairsManager::GetNextStairsForItem() {
  auto* mgc = FindComponent<RunHooks>(names::kMainGameController);
  const int32_t score = mgc ? mgc->GetCurrentScore() : 0;
  const int32_t upper = std::min(numberOfStairs, score / numberOfStairs + 6);
  const int index = Random::Range(2, upper);
  return childTransformList[static_cast<size_t>(index)]->position();
}

void StairsManager::Inspect(FieldWriter& out) const {
  out.Field("PlayerObj", PlayerObj);
  TemplateField(out, "stairsPrefab", stairsPrefab);
  out.Field("numberOfStairs", numberOfStairs);
  out.Field("stairsWidth", stairsWidth);
  out.Field("stairsHeight", stairsHeight);
  out.Field("distanceX", distanceX);
  out.Field("distanceY", distanceY);
  std::vector<Vector3> positions;
  positions.reserve(childTransformList.size());
  for (const Transform* t : childTransformList) positions.push_back(t->position());
  out.Field("childTransformList", positions);
  out.Field("lastStarePos", lastStarePos);
  out.Field("gm", gm);
}

}  // namespace sf
