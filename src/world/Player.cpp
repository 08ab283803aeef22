// The player's character: the two inputs, the countdown, stair contacts, item pick-ups, the death
// sequence and the respawn after a continue.
#include "world/Player.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/SceneNames.h"
#include "platform/engine/NumberFormat.h"
#include "platform/services/Services.h"
#include "world/CameraManager.h"
#include "world/FieldHelpers.h"
#include "world/ItemManager.h"
#include "world/RunHooks.h"
#include "world/StairsManager.h"

namespace sf {
namespace {
RunHooks* Controller() { return FindComponent<RunHooks>(names::kMainGameController); }

CameraManager* MainCameraManager() {
  Camera* cam = Camera::main();
  return cam ? cam->GetComponent<CameraManager>() : nullptr;
}

// "+3 Seconds", "+1 Coin".
std::string PickUpText(int value, const char* unit) {
  return "+" + std::to_string(value) + " " + unit + (value == 1 ? "" : "s");
}
}  // namespace

void Player::Awake() {
  source = GetComponent<AudioSource>();
  stairsManager = FindComponent<StairsManager>(names::kStairsManager);
  // The step always equals the offset between two stairs.
  if (stairsManager) {
    sideMoveDistance = stairsManager->distanceX;
    downMoveDistance = stairsManager->distanceY;
  }
  gm = FindComponent<GameManager>(names::kGM);
}

void Player::Update() {
  if (isDead || !isStairsReady) return;
  ReduceTime();
  DeadCheck();
}

// --- Inputs ----------------------------------------------------------------------------------

void Player::moveClicked() { Move(); }

void Player::changeClicked() {
  direction = -direction;
  UpdateFlip();
  Move();
}

void Player::StartGame() {
  if (isFirstTouch) return;
  isFirstTouch = true;
  if (auto* mgc = Controller()) mgc->StartGame();
}

bool Player::LandsOnStair(Vector3 position) {
  // Contacts change only in the next physics step, so the contact count still describes the
  // stair being left. Ask the physics whether the spot stepped to touches a stair now.
  auto* collider = GetComponent<Collider2D>();
  if (!collider) return false;
  overlaps_.clear();
  Engine::Get().physics().OverlapAt(collider, position, overlaps_);
  for (Collider2D* c : overlaps_)
    if (c->gameObject()->CompareTag(names::kTagStairs)) return true;
  return false;
}

void Player::Move() {
  // A step that left the staircase already decided the run. Letting a second tap move on from
  // there would set the respawn point beside the staircase and recycle a stair that a respawn
  // cannot put back, so a paid continue would drop the character again at once.
  if (stepMissed_) return;
  StartGame();
  const Vector3 p = transform()->position();
  respawnPos = {p.x, p.y};
  const Vector3 next{p.x + sideMoveDistance * static_cast<float>(direction), p.y - downMoveDistance, 0};
  transform()->SetPosition(next);
  if (source && gm) source->PlayOneShot(moveClip, gm->playerData->volume_sfx);
  // Only a step that lands on a stair scores: a wrong step scores nothing, and a wrong step from
  // the stair before the door does not clear the level while the character falls.
  if (LandsOnStair(next)) {
    if (auto* mgc = Controller()) mgc->AddScore(1);
  } else {
    stepMissed_ = true;
  }
  // The score is counted before the stair just left is recycled.
  if (stairsManager) stairsManager->StairsReposition(!stepMissed_);
  TakeItemsAfterStep(next);
}

void Player::TakeItemsAfterStep(Vector3 position) {
  // Two steps inside one physics step never touch the stair between them, nor its item: the
  // physics would see only the second spot. So a step takes what its spot touches at once,
  // the way the score asks the physics about the stair. The contact that the next physics
  // step would report then finds the item gone.
  auto* collider = GetComponent<Collider2D>();
  if (!collider) return;
  Engine::Get().physics().OverlapAt(collider, position, overlaps_);
  touched_.clear();
  for (Collider2D* c : overlaps_) {
    GameObject* o = c->gameObject();
    if (o->CompareTag(names::kTagItem) || o->CompareTag(names::kTagCoin) || o->CompareTag(names::kTagGem))
      touched_.push_back(o);
  }
  for (GameObject* o : touched_) TakeItem(o);

  // An item on a stair above the one stood on can never be reached again, and items are only
  // made when one is taken: replace it as if taken, without its reward, so one always lies
  // ahead. Items float 0.5 x stair height + 1 above their stair.
  if (!itemMagerObj || !stairsManager || stairsManager->childTransformList.empty() || stepMissed_) return;
  const float standY = stairsManager->childTransformList.front()->position().y;
  const float lift = 0.5f * stairsManager->stairsHeight + 1.0f;
  touched_.clear();
  for (Transform* item : itemMagerObj->transform().children())
    if (item->position().y - lift > standY + 0.5f * downMoveDistance) touched_.push_back(item->gameObject());
  for (GameObject* o : touched_) {
    if (o->destroyed()) continue;
    Destroy(o);
    MakeNewItem();
  }
}

void Player::UpdateFlip() {
  if (auto* sprite = GetComponent<SpriteRenderer>()) sprite->flipX = direction == -1;
}

void Player::SetTimeRemaining(float time) {
  timeRemaining = time;
  if (timeText) timeText->text = FormatF1(timeRemaining);
}

void Player::SetToReady() { isStairsReady = true; }

// --- Timer and contact check -----------------------------------------------------------------

void Player::ReduceTime() {
  if (!isStairsReady || !isFirstTouch || (gm && gm->isGamePause)) return;
  timeRemaining -= Time::deltaTime();
  if (timeText) timeText->text = FormatF1(timeRemaining);
  if (timeRemaining <= 0 && !isDead) {
    if (gm) gm->playSound_SE("se_timesUp", 1);
    StartSequence(DeadEffect());  // sets isDead in its first step
  }
  if (timeRemaining < 3 && !isDead && !isPlayingTimeClose) {
    isPlayingTimeClose = true;
    StartSequence(playSE_timeClose());
  }
}

Task Player::playSE_timeClose() {
  if (gm) gm->playSound_SE("se_timeClosed", 1);
  co_await WaitRealtime(1.0f);
  isPlayingTimeClose = false;
}

void Player::DeadCheck() {
  // A wrong step shows here in the first frame after the physics step that ended the contact
  // with the stair just left. A time-out has already set isDead, so it never vibrates.
  if (!isDead && triggerCount == 0 && isFirstTouch) {
    Handheld::Vibrate();
    StartSequence(DeadEffect());
  }
}

// --- Contacts and items ----------------------------------------------------------------------

void Player::OnTriggerEnter2D(Collider2D* other) {
  GameObject* t = other ? other->gameObject() : nullptr;
  if (!t || t->destroyed()) return;
  if (t->CompareTag(names::kTagStairs)) {
    if (auto* stair = t->GetComponent<Stairs>()) StartSequence(stair->StairsEffect());
    ++triggerCount;
    return;
  }
  TakeItem(t);
}

bool Player::TakeItem(GameObject* t) {
  if (!t || t->destroyed()) return false;
  // An item made earlier in this frame has not had its first frame yet: its value first.
  auto* item = t->GetComponent<Item>();
  if (item) item->DrawValue();
  const int v = item ? item->value : 0;  // never set for a gem: 0, the fourth effect
  if (t->CompareTag(names::kTagItem)) {
    if (source && gm) source->PlayOneShot(itemClip, gm->playerData->volume_sfx);
    timeRemaining += static_cast<float>(v);
    ItemEffect(v);
    DisplayText_time(v);
  } else if (t->CompareTag(names::kTagCoin)) {
    if (auto* mgc = Controller()) mgc->addCoin(v);
    ItemEffect(v);
    DisplayText_coin(v);
  } else if (t->CompareTag(names::kTagGem)) {
    if (auto* mgc = Controller()) mgc->addGem(1);
    ItemEffect(v);
  } else {
    return false;
  }
  DestroyItem(t);
  MakeNewItem();
  return true;
}

void Player::OnTriggerExit2D(Collider2D* other) {
  if (other && other->gameObject()->CompareTag(names::kTagStairs)) --triggerCount;
}

void Player::ItemEffect(int time) {
  const Prefab& fx = time == 1 ? fxItem_1 : time == 2 ? fxItem_2 : time == 3 ? fxItem_3 : fxItem_4;
  if (!fx) return;
  Destroy(Instantiate(fx, transform()->position()), 1.0f);
}

void Player::ShowFloatingText(const std::string& text) {
  if (!fxItemText) return;
  const Vector3 p = transform()->position();
  GameObject* copy = Instantiate(fxItemText, {p.x, p.y + 0.8f, p.z});
  if (Transform* child = copy->transform().Find(names::kTimeText))
    if (auto* label = child->gameObject()->GetComponent<Label>()) label->text = text;
  Destroy(copy, 1.0f);
}

void Player::DisplayText_time(int time) { ShowFloatingText(PickUpText(time, "Second")); }

void Player::DisplayText_coin(int coin) { ShowFloatingText(PickUpText(coin, "Coin")); }

void Player::DestroyItem(GameObject* other) {
  // The tagged collider sits on a child of the item's root: the whole item goes.
  Destroy(other->parent() ? other->parent() : other);
}

void Player::MakeNewItem() {
  if (!itemMagerObj) return;
  if (auto* items = itemMagerObj->GetComponent<ItemManager>()) items->MakeNewItem();
}

// --- Death -----------------------------------------------------------------------------------

Task Player::DeadEffect() {
  RunHooks* mgc = Controller();
  if (mgc) mgc->HideRunButtons();
  if (auto* body = GetComponent<Rigidbody2D>()) {
    body->gravityScale = 5;
    body->AddTorque(-100.0f * static_cast<float>(direction), ForceMode2D::Force);
  }
  isDead = true;
  CallCameraZoomIn();

  // Red and black four times each, 0.08 s a tint, in real time.
  auto* sprite = GetComponent<SpriteRenderer>();
  int flicker = 4;
  do {
    if (sprite) sprite->color = Color::Red();
    co_await WaitRealtime(0.08f);
    if (sprite) sprite->color = Color::Black();
    co_await WaitRealtime(0.08f);
    --flicker;
  } while (flicker > 0);

  if (source && gm) source->PlayOneShot(deadClip, gm->playerData->volume_sfx);
  HidePlayerObj();
  CallDeadEffect();
  co_await WaitRealtime(1.0f);
  if ((mgc = Controller())) StartSequence(mgc->GameoverCoroutine());
}

void Player::CallCameraZoomIn() {
  if (auto* cm = MainCameraManager()) cm->yOffset = 0;
}

void Player::HidePlayerObj() {
  // The object stays active and keeps falling; only the label and the sprite go.
  if (timeText) {
    timeText->text.clear();
    timeText->gameObject()->SetActive(false);
  }
  if (auto* sprite = GetComponent<SpriteRenderer>()) sprite->SetEnabled(false);
}

void Player::CallDeadEffect() {
  if (fx_Dead) Destroy(Instantiate(fx_Dead, transform()->position()), 1.0f);
}

// --- Respawn ---------------------------------------------------------------------------------

void Player::respawn() {
  auto* body = GetComponent<Rigidbody2D>();
  if (body) {
    body->SetVelocity({0, 0});
    body->SetAngularVelocity(0);
  }
  isFirstTouch = false;
  stepMissed_ = false;
  transform()->SetPosition({respawnPos.x, respawnPos.y, 0});
  triggerCount = 0;
  if (body) body->gravityScale = 0;
  transform()->SetRotation(0);
  if (stairsManager) stairsManager->StairRespawn();

  RunHooks* mgc = Controller();
  if (mgc) mgc->SetPlayerTimer();
  if (timeText) {
    timeText->text = FormatF1(timeRemaining);
    timeText->gameObject()->SetActive(true);
  }
  if (auto* sprite = GetComponent<SpriteRenderer>()) {
    sprite->SetEnabled(true);
    sprite->color = Color::White();
  }
  if (mgc) StartSequence(mgc->RespawnCoroutine());
  if (auto* cm = MainCameraManager()) {
    cm->yOffset = -3;
    cm->SnapToPlayer();
    cm->InitOrthographicSize();
    StartSequence(cm->ZoomInToPlayerWhenStartGame());
  }
  isDead = false;
}

// --- Inspection ------------------------------------------------------------------------------

void Player::Inspect(FieldWriter& out) const {
  out.Field("triggerCount", triggerCount);
  out.Field("direction", direction);
  out.Field("sideMoveDistance", sideMoveDistance);
  out.Field("downMoveDistance", downMoveDistance);
  out.Field("isDead", isDead);
  TemplateField(out, "fx_Dead", fx_Dead);
  out.Field("stairsManager", stairsManager);
  out.Field("timeText", timeText);
  out.Field("timeRemaining", timeRemaining);
  out.Field("itemMagerObj", itemMagerObj);
  TemplateField(out, "fxItem_1", fxItem_1);
  TemplateField(out, "fxItem_2", fxItem_2);
  TemplateField(out, "fxItem_3", fxItem_3);
  TemplateField(out, "fxItem_4", fxItem_4);
  TemplateField(out, "fxItemText", fxItemText);
  out.Field("isStairsReady", isStairsReady);
  out.Field("isFirstTouch", isFirstTouch);
  out.Field("respawnPos", respawnPos);
  out.Field("source", source);
  ClipField(out, "moveClip", moveClip);
  ClipField(out, "itemClip", itemClip);
  ClipField(out, "deadClip", deadClip);
  out.Field("isPlayingTimeClose", isPlayingTimeClose);
  out.Field("gm", gm);
}

}  // namespace sf
