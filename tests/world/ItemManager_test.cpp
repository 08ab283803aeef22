// Bonus items: the kind drawn for the run's mode, the values, and what taking each kind does.
#include <cmath>
#include <map>

#include "run/GameBoostController.h"
#include "support/GameFixture.h"

namespace sf::test {
namespace {

using Mode = GameManager::Game_mode;
using Kind = ItemManager::BonusItemType;

class Items : public GameFixture {
 protected:
  /// The one item on the staircase: the tagged child of the item spawner's only child.
  GameObject* ItemBody() {
    if (items()->transform()->childCount() != 1) return nullptr;
    Transform* root = items()->transform()->GetChild(0);
    return root->childCount() > 0 ? root->GetChild(0)->gameObject() : nullptr;
  }
  bool Alive(uint64_t id) {
    bool alive = false;
    engine_->ForEachObject([&](GameObject* o) { alive = alive || o->id() == id; });
    return alive;
  }
  /// The floating text's label, when exactly one is up.
  std::string FloatingText() {
    std::string text = "<none>";
    int n = 0;
    engine_->ForEachObject([&](GameObject* o) {
      if (o->name != "fxItemText") return;
      ++n;
      if (Transform* t = o->transform().Find(names::kTimeText)) text = t->gameObject()->GetComponent<Label>()->text;
    });
    return n == 1 ? text : std::to_string(n) + " texts";
  }
};

// --- taking items --------------------------------------------------------------------------

struct PickUpCase {
  const char* name;
  Mode mode;
  const char* tag;     // the kind of item put on the staircase
  int value;           // its value (a gem keeps 0)
  int coinBoost;       // the shop's coin boost
  float addedTime;     // seconds added
  int addedCoins;      // to the run's coins
  int addedGems;
  const char* effect;  // the pick-up effect shown
  const char* text;    // the floating text, or null
  const char* sound;   // played on contact
};
void PrintTo(const PickUpCase& c, std::ostream* os) { *os << c.name; }

class PickUp : public Items, public ::testing::WithParamInterface<PickUpCase> {};

TEST_P(PickUp, TakingAnItemAddsItsValueShowsItsEffectAndMakesTheNextOne) {
  const PickUpCase& c = GetParam();
  StartRun({.mode = c.mode, .level = 1, .seed = 17});
  // All items of one kind from the first on: the run controller has set the run's bonus kind on
  // the first frame, the staircase makes the first item when its layout ends.
  if (std::string(c.tag) == names::kTagItem) {
    items()->bonusItemType = Kind::none;
  } else {
    EXPECT_EQ(items()->bonusItemType, std::string(c.tag) == names::kTagCoin ? Kind::coin : Kind::gem);
    items()->percentage_bonusItem = 100;
  }
  if (auto* shop = controller()->gameBoostController) shop->boost_coin = c.coinBoost;
  ASSERT_TRUE(WaitPlayable());
  Step();  // the item's first frame has drawn its value
  GameObject* body = ItemBody();
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(body->tag, c.tag);
  auto* item = body->GetComponent<Item>();
  if (std::string(c.tag) != names::kTagGem) item->value = c.value;  // the value this case takes
  const uint64_t taken = body->id();

  // The timer stands still while paused, so the added time shows exactly.
  gm().isGamePause = true;
  const float time = player()->timeRemaining;
  const int coins = controller()->current_collectedCoin;
  const int gems = controller()->current_collectedGem;
  Sounds();
  for (int i = 0; i < 6 && Alive(taken); ++i) ASSERT_TRUE(StepRight());
  ASSERT_FALSE(Alive(taken)) << "the item was not taken";

  EXPECT_EQ(player()->timeRemaining, time + c.addedTime);
  EXPECT_EQ(controller()->current_collectedCoin, coins + c.addedCoins);
  EXPECT_EQ(controller()->current_collectedGem, gems + c.addedGems);
  EXPECT_EQ(Count(Sounds(), c.sound), 1);
  for (const char* fx : {"fxItem_1", "fxItem_2", "fxItem_3", "fxItem_4"})
    EXPECT_EQ(CountObjects(fx), std::string(fx) == c.effect ? 1 : 0) << fx;
  EXPECT_EQ(FloatingText(), c.text ? c.text : "0 texts");
  if (c.text) {
    // 0.8 above the character, rising as it fades.
    GameObject* text = Obj("fxItemText");
    ASSERT_NE(text, nullptr);
    EXPECT_GT(text->transform().position().y, player()->transform()->position().y + 0.8f - 1e-4f);
  }
  // One item on the staircase again, a new one.
  ASSERT_NE(ItemBody(), nullptr);
  EXPECT_NE(ItemBody()->id(), taken);

  // The effect and the text go 1 s after they came.
  Step(62);
  EXPECT_EQ(CountObjects(c.effect), 0);
  EXPECT_EQ(CountObjects("fxItemText"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PickUp,
    ::testing::Values(
        PickUpCase{"TimeOne", Mode::Normal, "Item", 1, 1, 1.0f, 0, 0, "fxItem_1", "+1 Second", "item"},
        PickUpCase{"TimeTwo", Mode::Normal, "Item", 2, 1, 2.0f, 0, 0, "fxItem_2", "+2 Seconds", "item"},
        PickUpCase{"TimeThree", Mode::Normal, "Item", 3, 1, 3.0f, 0, 0, "fxItem_3", "+3 Seconds", "item"},
        PickUpCase{"TimeFour", Mode::Normal, "Item", 4, 1, 4.0f, 0, 0, "fxItem_4", "+4 Seconds", "item"},
        PickUpCase{"CoinSeven", Mode::Normal, "coin", 7, 1, 0, 7, 0, "fxItem_4", "+7 Coins", "se_getCoin"},
        PickUpCase{"CoinSevenBoosted", Mode::Normal, "coin", 7, 2, 0, 14, 0, "fxItem_4", "+7 Coins", "se_getCoin"},
        PickUpCase{"CoinOne", Mode::Normal, "coin", 1, 1, 0, 1, 0, "fxItem_1", "+1 Coin", "se_getCoin"},
        PickUpCase{"Gem", Mode::TimeLimit, "gem", 0, 1, 0, 0, 1, "fxItem_4", nullptr, "se_getCoin"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the kind ------------------------------------------------------------------------------

/// A seed whose item draw (the stair, then r in 0..9999) gives `r`, replaying the draws of
/// MakeNewItem at a score of 0.
uint64_t SeedForDraw(int r) {
  for (uint64_t seed = 1; seed < 2'000'000; ++seed) {
    Random::Seed(seed);
    Random::Range(2, 6);
    if (Random::Range(0, 10000) == r) return seed;
  }
  return 0;
}

struct KindCase {
  const char* name;
  Mode mode;
  Kind kind;          // the run's bonus kind: the mode's, unless the case sets one
  bool setKind;
  float percentage;   // < 0: the mode's
  int r;              // the kind draw
  const char* tag;    // the item made
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class ItemKind : public Items, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ItemKind, TheBonusKindWinsWhenTheDrawIsAtMostPercentTimes100) {
  const KindCase& c = GetParam();
  StartRun({.mode = c.mode, .level = 1, .seed = 2});
  ASSERT_TRUE(WaitPlayable());
  // The mode's kind and chance, as the run controller sets them.
  if (c.mode == Mode::Normal) {
    EXPECT_EQ(items()->bonusItemType, Kind::coin);
    EXPECT_EQ(items()->percentage_bonusItem, 25);
  } else {
    EXPECT_EQ(items()->bonusItemType, Kind::gem);
    EXPECT_EQ(items()->percentage_bonusItem, 20);
  }
  if (c.setKind) items()->bonusItemType = c.kind;
  if (c.percentage >= 0) items()->percentage_bonusItem = c.percentage;
  ASSERT_EQ(controller()->currentScore, 0);

  Destroy(items()->transform()->GetChild(0)->gameObject());
  const uint64_t seed = SeedForDraw(c.r);
  ASSERT_NE(seed, 0u);
  Random::Seed(seed);
  items()->MakeNewItem();
  GameObject* body = ItemBody();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->tag, c.tag) << "r = " << c.r;
}

INSTANTIATE_TEST_SUITE_P(
    Draws, ItemKind,
    ::testing::Values(KindCase{"NormalCoinAt2500", Mode::Normal, Kind::coin, false, -1, 2500, "coin"},
                      KindCase{"NormalTimeAt2501", Mode::Normal, Kind::coin, false, -1, 2501, "Item"},
                      KindCase{"NormalCoinAt0", Mode::Normal, Kind::coin, false, -1, 0, "coin"},
                      KindCase{"TimeLimitGemAt2000", Mode::TimeLimit, Kind::gem, false, -1, 2000, "gem"},
                      KindCase{"TimeLimitTimeAt2001", Mode::TimeLimit, Kind::gem, false, -1, 2001, "Item"},
                      KindCase{"ZeroPercentStillBonusAt0", Mode::Normal, Kind::coin, false, 0, 0, "coin"},
                      KindCase{"ZeroPercentTimeAt1", Mode::Normal, Kind::coin, false, 0, 1, "Item"},
                      KindCase{"HundredPercentBonusAt9999", Mode::TimeLimit, Kind::gem, false, 100, 9999, "gem"},
                      KindCase{"NoBonusKindAlwaysTime", Mode::Normal, Kind::none, true, 100, 0, "Item"}),
    [](const auto& info) { return std::string(info.param.name); });

class ModeKinds : public Items, public ::testing::WithParamInterface<Mode> {};

TEST_P(ModeKinds, AModeNeverMakesTheOtherModesBonusKind) {
  const Mode mode = GetParam();
  StartRun({.mode = mode, .level = 1, .seed = 31});
  ASSERT_TRUE(WaitPlayable());
  std::map<std::string, int> tags;
  for (int i = 0; i < 2000; ++i) {
    Destroy(items()->transform()->GetChild(0)->gameObject());
    items()->MakeNewItem();
    ASSERT_NE(ItemBody(), nullptr);
    ++tags[ItemBody()->tag];
    if (i % 100 == 99) Step();  // let the removed items go
  }
  const char* bonus = mode == Mode::Normal ? "coin" : "gem";
  const char* never = mode == Mode::Normal ? "gem" : "coin";
  EXPECT_EQ(tags[never], 0);
  EXPECT_EQ(tags[bonus] + tags["Item"], 2000);
  const double expected = mode == Mode::Normal ? 0.2501 : 0.2001;
  EXPECT_NEAR(tags[bonus] / 2000.0, expected, 0.04) << "share of bonus items";
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeKinds, ::testing::Values(Mode::Normal, Mode::TimeLimit),
                         [](const auto& info) { return info.param == Mode::Normal ? "Normal" : "TimeLimit"; });

// --- values --------------------------------------------------------------------------------

TEST_F(Items, ValuesAreDrawnOnTheFirstFrameAndShownExceptOnGems) {
  StartRun({.level = 1, .seed = 23});
  ASSERT_TRUE(WaitPlayable());
  struct Made {
    Item* item;
    const char* kind;
  };
  std::vector<Made> made;
  for (int i = 0; i < 800; ++i) {
    for (auto [prefab, kind] : {std::pair{&items()->itemPrefab_time, "Item"}, std::pair{&items()->itemPrefab_coin, "coin"},
                                std::pair{&items()->itemPrefab_gem, "gem"}}) {
      GameObject* root = Instantiate(*prefab, {500.0f + static_cast<float>(i % 40) * 3, 0, 0}, items()->transform());
      made.push_back({root->transform().GetChild(0)->gameObject()->GetComponent<Item>(), kind});
    }
  }
  for (auto& m : made) EXPECT_EQ(m.item->value, 0) << "before the first frame";
  Step();
  std::map<int, int> times, coins;
  for (auto& m : made) {
    const std::string kind = m.kind;
    GameObject* label = m.item->timeText->gameObject();
    if (kind == "gem") {
      EXPECT_EQ(m.item->value, 0);
      EXPECT_FALSE(label->activeSelf());
      continue;
    }
    EXPECT_TRUE(label->activeSelf());
    EXPECT_EQ(m.item->timeText->text, std::to_string(m.item->value));
    ++(kind == "Item" ? times : coins)[m.item->value];
  }
  // Time: 1 to 4 seconds with chances 40, 30, 20 and 10 in a hundred.
  ASSERT_EQ(times.size(), 4u);
  const std::map<int, double> chance{{1, 0.4}, {2, 0.3}, {3, 0.2}, {4, 0.1}};
  for (auto [v, n] : times) EXPECT_NEAR(n / 800.0, chance.at(v), 0.05) << v << " s";
  // Coins: 1 to 10, each alike.
  ASSERT_EQ(coins.size(), 10u);
  EXPECT_EQ(coins.begin()->first, 1);
  EXPECT_EQ(coins.rbegin()->first, 10);
  for (auto [v, n] : coins) EXPECT_NEAR(n / 800.0, 0.1, 0.035) << v << " coins";
}

TEST_F(Items, AnItemShowsItsValueFromTheFrameItIsMadeIn) {
  // Items are made mid-frame (a step takes one, the next is made) and drawn that frame: the
  // label must already show the value then, not the template's empty text.
  StartRun({.level = 1, .seed = 23});
  ASSERT_TRUE(WaitPlayable());
  player()->SetTimeRemaining(1000);
  int checked = 0;
  for (int step = 0; step < 40; ++step) {
    ASSERT_TRUE(Press(RightButton())) << "step " << step;
    for (int frame = 0; frame < 3; ++frame, Step()) {
      for (Transform* root : items()->transform()->children()) {
        Item* item = root->GetChild(0)->gameObject()->GetComponent<Item>();
        if (item->gameObject()->CompareTag(names::kTagGem)) continue;
        ++checked;
        EXPECT_TRUE(item->timeText->gameObject()->activeSelf()) << "step " << step;
        EXPECT_EQ(item->timeText->text, std::to_string(item->value)) << "step " << step << ", frame " << frame;
        EXPECT_GT(item->value, 0) << "step " << step;
      }
    }
    ASSERT_FALSE(player()->isDead);
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace sf::test
