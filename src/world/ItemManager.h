#pragma once
#include <cstdint>

#include "platform/engine/Engine.h"
#include "platform/ui/Widgets.h"

namespace sf {

class StairsManager;

/// Makes the bonus items: a time item, or the run's bonus kind, a few stairs ahead.
class ItemManager : public Component {
 public:
  const char* TypeName() const override { return "ItemManager"; }
  enum class BonusItemType { none = 0, coin = 1, gem = 2 };
  BonusItemType bonusItemType = BonusItemType::none;
  Prefab itemPrefab_time, itemPrefab_coin, itemPrefab_gem;
  StairsManager* stairsManager = nullptr;
  /// Chance in percent that an item is of the bonus kind.
  float percentage_bonusItem = 0;

  void MakeNewItem();
  void Inspect(FieldWriter& out) const override;
};

/// On the tagged child of an item: draws the item's value and shows it on the item's label.
class Item : public Component {
 public:
  const char* TypeName() const override { return "Item"; }
  /// Seconds of a time item, coins of a coin item; stays 0 for a gem item.
  int32_t value = 0;
  Label* timeText = nullptr;
  void Start() override;
  /// Draws the value and sets the label, once: when the spawner makes the item, else on its
  /// first frame or when the character takes it first.
  void DrawValue();
  void Inspect(FieldWriter& out) const override;

 private:
  void SetTimeOfItem();
  void SetCoinsOfItem();
  bool drawn_ = false;
};

}  // namespace sf
