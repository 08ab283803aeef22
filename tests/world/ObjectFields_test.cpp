// What the automation interface's `get` shows of the world's components: every field of theirs,
// under its own name.
#include "support/GameFixture.h"

namespace sf::test {
namespace {

// One component to inspect: path is handed to Obj, type must equal the component's TypeName, and
// fields holds bare keys, without the quotes and colon that the search adds.
struct InspectCase {
  const char* path;
  const char* type;
  std::vector<const char*> fields;
};
// Must stay in the namespace of InspectCase, where GoogleTest finds it by argument lookup.
void PrintTo(const InspectCase& c, std::ostream* os) { *os << c.type; }

// Serves the TEST_P and the TEST_F below; the latter has no parameter, so it must not call
// GetParam.
class Inspected : public GameFixture, public ::testing::WithParamInterface<InspectCase> {};

TEST_P(Inspected, EveryFieldUnderItsName) {
  StartRun({.level = 1, .seed = 2});
  ASSERT_TRUE(WaitPlayable());
  GameObject* o = Obj(GetParam().path);
  ASSERT_NE(o, nullptr) << GetParam().path;
  // The component on the object or below it (an item's Item sits on its tagged child).
  std::vector<Component*> all;
  o->GetComponentsInChildren<Component>(all);
  const Component* c = nullptr;
  // The first match wins; later components of the same type are ignored.
  for (Component* each : all)
    if (!c && std::string(each->TypeName()) == GetParam().type) c = each;
  ASSERT_NE(c, nullptr) << GetParam().type;
  FieldWriter out;
  c->Inspect(out);
  const std::string json = out.Json();
  // Only the key's presence is checked, not its value. The closing quote and colon demand the
  // whole name: "velocityForZoomInWhenStart" cannot stand in for "velocity". EXPECT lets one run
  // report each missing field.
  for (const char* field : GetParam().fields)
    EXPECT_NE(json.find(std::string("\"") + field + "\":"), std::string::npos) << field << " in " << json;
}

// The type alone names each case, so it must be unique here: the two ItemManager cases share a
// path but differ in type.
INSTANTIATE_TEST_SUITE_P(
    World, Inspected,
    ::testing::Values(
        InspectCase{"StairsManager", "StairsManager",
                    {"PlayerObj", "stairsPrefab", "numberOfStairs", "stairsWidth", "stairsHeight", "distanceX",
                     "distanceY", "childTransformList", "lastStarePos", "gm"}},
        InspectCase{"Player Parent/Player", "Player",
                    {"triggerCount", "direction", "sideMoveDistance", "downMoveDistance", "isDead", "fx_Dead",
                     "stairsManager", "timeText", "timeRemaining", "itemMagerObj", "fxItem_1", "fxItem_2", "fxItem_3",
                     "fxItem_4", "fxItemText", "isStairsReady", "isFirstTouch", "respawnPos", "source", "moveClip",
                     "itemClip", "deadClip", "isPlayingTimeClose", "gm"}},
        InspectCase{"ItemManager", "ItemManager",
                    {"bonusItemType", "itemPrefab_time", "itemPrefab_coin", "itemPrefab_gem", "stairsManager",
                     "percentage_bonusItem"}},
        InspectCase{"ItemManager", "Item", {"value", "timeText"}},
        InspectCase{"Main Camera", "CameraManager",
                    {"PlayerObj", "velocity", "yOffset", "followTime", "ZoomInStart", "ZoomInEnd", "smoothTime",
                     "velocityForZoomInWhenStart", "smoothTimeDead", "velocityForZoomInWhenDead"}}),
    [](const auto& info) { return std::string(info.param.type); });

TEST_F(Inspected, TheStaircaseListsItsStairsPositionsInOrder) {
  StartRun({.level = 1, .seed = 2});
  ASSERT_TRUE(WaitPlayable());
  // This step moves stair 0 to the end of the list, so the order checked is that of a recycled
  // staircase.
  ASSERT_TRUE(StepRight());
  FieldWriter out;
  stairs()->Inspect(out);
  std::string list;
  // Built with the writer's own Vec and bare commas because the search below compares exact text.
  for (Transform* t : stairs()->childTransformList) list += (list.empty() ? "" : ",") + FieldWriter::Vec(t->position());
  EXPECT_NE(out.Json().find("\"childTransformList\":[" + list + "]"), std::string::npos) << out.Json();
  // An object reference is written as its path, in the form Obj takes above.
  EXPECT_NE(out.Json().find("\"PlayerObj\":\"Player Parent/Player\""), std::string::npos);
}

}  // namespace
}  // namespace sf::test
