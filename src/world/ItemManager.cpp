// Bonus items: the spawner picks a stair a few steps ahead and the kind, then the item draws its
// value (an item made some other way draws it on its own first frame).
#include "world/ItemManager.h"

#include <string>

#include "core/GameSetting.h"
#include "core/SceneNames.h"
#include "platform/engine/Random.h"
#include "world/FieldHelpers.h"
#include "world/StairsManager.h"

namespace sf {

// --- ItemManager -----------------------------------------------------------------------------

void ItemManager::MakeNewItem() {
  if (!stairsManager) return;
  // The stair is drawn first, then the kind, then the item's value.
  const Vector3 stair = stairsManager->GetNextStairsForItem();
  const Vector3 position{stair.x, stair.y + (0.5f * stairsManager->stairsHeight + 1.0f), 0};

  const int r = Random::Range(0, 10000);
  const Prefab* prefab = &itemPrefab_time;
  // "<=": with 25 percent the bonus kind wins for r = 0 to 2500, 2501 chances in 10000.
  if (r <= static_cast<int>(percentage_bonusItem * 100)) {
    switch (bonusItemType) {
      case BonusItemType::gem: prefab = &itemPrefab_gem; break;
      case BonusItemType::coin: prefab = &itemPrefab_coin; break;
      case BonusItemType::none: prefab = &itemPrefab_time; break;
    }
  }
  if (!*prefab) return;
  GameObject* made = Instantiate(*prefab, position, transform());
  // Made mid-frame, the item is drawn in this frame already, before its own first frame: its
  // value goes on the label now, so that no frame shows it empty.
  if (auto* item = made->GetComponentInChildren<Item>(true)) item->DrawValue();
}

void ItemManager::Inspect(FieldWriter& out) const {
  out.Field("bonusItemType", static_cast<int>(bonusItemType));
  TemplateField(out, "itemPrefab_time", itemPrefab_time);
  TemplateField(out, "itemPrefab_coin", itemPrefab_coin);
  TemplateField(out, "itemPrefab_gem", itemPrefab_gem);
  out.Field("stairsManager", stairsManager);
  out.Field("percentage_bonusItem", percentage_bonusItem);
}

// --- Item ------------------------------------------------------------------------------------

void Item::Start() { DrawValue(); }

void Item::DrawValue() {
  if (drawn_) return;
  drawn_ = true;
  bool labelled = false;
  if (gameObject()->CompareTag(names::kTagItem)) {
    SetTimeOfItem();
    labelled = true;
  } else if (gameObject()->CompareTag(names::kTagCoin)) {
    SetCoinsOfItem();
    labelled = true;
  }
  // A gem item has no number to show.
  if (timeText) timeText->gameObject()->SetActive(labelled);
}

void Item::SetTimeOfItem() {
  // 1 s: 40 %, 2 s: 30 %, 3 s: 20 %, 4 s: 10 %.
  const int k = Random::Range(0, 10);
  value = k <= 3 ? 1 : k <= 6 ? 2 : k <= 8 ? 3 : 4;
  if (timeText) timeText->text = std::to_string(value);
}

void Item::SetCoinsOfItem() {
  // The label shows the coins before the coin boost, which applies when they are added.
  value = Random::Range(GameSetting::coinRange_base_min, GameSetting::coinRange_base_max + 1);
  if (timeText) timeText->text = std::to_string(value);
}

void Item::Inspect(FieldWriter& out) const {
  out.Field("value", value);
  out.Field("timeText", timeText);
}

}  // namespace sf
