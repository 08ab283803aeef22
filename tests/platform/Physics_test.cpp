// The physics phase as the game uses it: a character body with a trigger collider, placed by
// code, touching static trigger stairs and items; contacts delivered after each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"

namespace {
using namespace sf;

// Records the trigger callbacks its object hears, by the other object's name.
class Contacts : public Component {
 public:
  const char* TypeName() const override { return "Contacts"; }
  std::vector<std::string> enters, exits;
  std::function<void(Collider2D*)> onEnter;
  void OnTriggerEnter2D(Collider2D* other) override {
    enters.push_back(other->gameObject()->name);
    if (onEnter) onEnter(other);
  }
  void OnTriggerExit2D(Collider2D* other) override { exits.push_back(other->gameObject()->name); }
};

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

class PhysicsTest : public ::testing::Test {
 protected:
  static constexpr int kFramesPerStep = 10;
  Engine engine;
  bool stalled_ = false;

  PhysicsWorld& physics() { return engine.physics(); }
  void Frame() { engine.Frame(1 / 60.f, 1 / 60.f); }
  /// Runs frames until one more physics step has been taken: a step is due every 0.02 s, so
  /// within two frames of 1/60 s. A broken step fails the test here instead of hanging it; the
  /// frames that follow are skipped.
  void Step() {
    if (stalled_) return;
    const int before = physics().steps();
    for (int frame = 0; frame < kFramesPerStep; ++frame) {
      Frame();
      if (physics().steps() != before) return;
    }
    stalled_ = true;
    ADD_FAILURE() << "no physics step within " << kFramesPerStep << " frames of 1/60 s";
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }

  /// Like the character: a body with gravity scale 0 and a 1 x 1 trigger box, moved by code.
  GameObject* Character(Vector3 at) {
    GameObject* go = GameObject::Create("character");
    go->transform().localPosition = at;
    go->AddComponent<Rigidbody2D>()->gravityScale = 0;
    go->AddComponent<BoxCollider2D>()->isTrigger = true;
    go->AddComponent<Contacts>();
    return go;
  }
  /// Like a stair or an item: a static 1 x 1 trigger box (no body of its own).
  GameObject* Stair(const std::string& name, Vector3 at, Transform* parent = nullptr) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform().localPosition = at;
    go->AddComponent<BoxCollider2D>()->isTrigger = true;
    go->AddComponent<Contacts>();
    return go;
  }
  static Contacts& Log(GameObject* go) { return *go->GetComponent<Contacts>(); }
};

TEST_F(PhysicsTest, TeleportOntoSensorEntersOnceAndLeavingExits) {
  GameObject* character = Character({0, 0, -1});
  GameObject* stair = Stair("stair", {5, 0, 0});
  auto* second = character->AddComponent<Contacts>();
  auto* disabled = character->AddComponent<Contacts>();
  disabled->SetEnabled(false);
  Steps(3);
  EXPECT_TRUE(Log(character).enters.empty()) << "nothing touches yet";

  character->transform().localPosition = {5, 0, -1};
  Step();
  EXPECT_EQ(Log(character).enters, std::vector<std::string>{"stair"}) << "enter in the step after the move";
  EXPECT_EQ(second->enters, std::vector<std::string>{"stair"}) << "every component of the object hears it";
  EXPECT_TRUE(disabled->enters.empty()) << "a disabled component hears nothing";
  EXPECT_EQ(Log(stair).enters, std::vector<std::string>{"character"}) << "the stair hears it too";

  Steps(5);
  EXPECT_EQ(Log(character).enters.size(), 1u) << "staying on the stair is not a new contact";
  EXPECT_TRUE(Log(character).exits.empty());
  Vector3 p = character->transform().position();
  EXPECT_EQ(p.x, 5.0f) << "a body with gravity scale 0 stays where code put it";
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_EQ(p.z, -1.0f) << "z is kept";

  character->transform().localPosition = {0, 0, -1};
  Step();
  EXPECT_EQ(Log(character).exits, std::vector<std::string>{"stair"});
  EXPECT_EQ(second->exits, std::vector<std::string>{"stair"});
  EXPECT_EQ(Log(stair).exits, std::vector<std::string>{"character"});
  EXPECT_EQ(Log(character).enters.size(), 1u);
}

// A sleeping Box2D body moved by SetTransform reports no new contacts: the body must stay awake
// however long the character stands still.
TEST_F(PhysicsTest, BodyLeftStillForSecondsStillReportsWhenMoved) {
  GameObject* character = Character({0, 0, 0});
  Stair("stair", {5, 0, 0});
  for (int i = 0; i < 120; ++i) Frame();
  character->transform().localPosition = {5, 0, 0};
  Step();
  EXPECT_EQ(Log(character).enters, std::vector<std::string>{"stair"});
}

TEST_F(PhysicsTest, TwoStairsTouchedAtOnceCountTwice) {
  GameObject* character = Character({0, 5, 0});
  Stair("left", {-0.45f, 0, 0});
  Stair("right", {0.45f, 0, 0});
  Step();
  character->transform().localPosition = {0, 0, 0};
  Step();
  EXPECT_EQ(Sorted(Log(character).enters), (std::vector<std::string>{"left", "right"}));
  character->transform().localPosition = {0, 5, 0};
  Step();
  EXPECT_EQ(Sorted(Log(character).exits), (std::vector<std::string>{"left", "right"}));
}

TEST_F(PhysicsTest, ColliderFollowsItsWorldScale) {
  for (bool circle : {false, true}) {
    SCOPED_TRACE(circle ? "circle" : "box");
    Engine::Get();  // one engine per test; the loop uses its own objects
    GameObject* character = Character({2.2f, 0, 0});
    // The stair's scale comes from its parent, as a whole staircase can be scaled.
    GameObject* staircase = GameObject::Create("staircase");
    GameObject* stair = GameObject::Create(circle ? "disc" : "stair", &staircase->transform());
    if (circle) stair->AddComponent<CircleCollider2D>()->isTrigger = true;
    else stair->AddComponent<BoxCollider2D>()->isTrigger = true;
    Steps(2);
    EXPECT_TRUE(Log(character).enters.empty()) << "1 unit wide, 2.2 away: apart";

    staircase->transform().localScale = {4, 4, 1};
    Step();
    EXPECT_EQ(Log(character).enters.size(), 1u) << "scaled up to 4 units, it reaches the character";

    // A pulse while touching reshapes the fixture; the contact goes on.
    for (float s : {4.4f, 4.8f, 4.2f}) {
      stair->transform().localScale = {s / 4, s / 4, 1};
      Step();
    }
    EXPECT_EQ(Log(character).enters.size(), 1u) << "a pulse is not a new contact";
    EXPECT_TRUE(Log(character).exits.empty());

    staircase->transform().localScale = {1, 1, 1};
    stair->transform().localScale = {1, 1, 1};
    Step();
    EXPECT_EQ(Log(character).exits.size(), 1u) << "back to 1 unit, it lets go";

    staircase->transform().localScale = {0, 0, 1};
    Steps(2);  // a zero scale makes a tiny shape, not a crash
    EXPECT_EQ(Log(character).enters.size(), 1u);
    Destroy(staircase);
    Destroy(character);
    Frame();
  }
}

// Taking an item destroys the item's root with every collider under it, inside the enter
// callback; contacts of the same step with the destroyed colliders are dropped.
TEST_F(PhysicsTest, CallbackDestroyingTheOtherObjectIsSafe) {
  GameObject* character = Character({0, 5, 0});
  GameObject* item = GameObject::Create("item");
  GameObject* a = Stair("coin a", {0, 0, 0}, &item->transform());
  GameObject* b = Stair("coin b", {0.1f, 0, 0}, &item->transform());
  int taken = 0, coinEnters = 0;
  Log(a).onEnter = Log(b).onEnter = [&](Collider2D*) { ++coinEnters; };
  Log(character).onEnter = [&](Collider2D* other) {
    ++taken;
    Destroy(other->transform()->parent()->gameObject());
  };
  Step();
  character->transform().localPosition = {0, 0, 0};
  Step();
  EXPECT_EQ(taken, 1) << "the second coin went with the first, before its contact was handed out";
  EXPECT_LE(coinEnters, 1) << "only the coin handed out before the take hears it";
  Steps(3);
  character->transform().localPosition = {0, 5, 0};
  Steps(3);
  EXPECT_EQ(taken, 1);
  EXPECT_TRUE(Log(character).exits.empty()) << "a destroyed collider sends no exit";
}

TEST_F(PhysicsTest, ColliderThatGoesSendsNoExitAndEntersAgainWhenBack) {
  struct Case {
    const char* name;
    std::function<void(GameObject*)> remove, restore;
  };
  const Case cases[] = {
      {"object deactivated", [](GameObject* s) { s->SetActive(false); }, [](GameObject* s) { s->SetActive(true); }},
      {"collider disabled", [](GameObject* s) { s->GetComponent<BoxCollider2D>()->SetEnabled(false); },
       [](GameObject* s) { s->GetComponent<BoxCollider2D>()->SetEnabled(true); }},
      {"character's collider disabled",
       [](GameObject*) { GameObject::Find("character")->GetComponent<BoxCollider2D>()->SetEnabled(false); },
       [](GameObject*) { GameObject::Find("character")->GetComponent<BoxCollider2D>()->SetEnabled(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* character = Character({0, 0, 0});
    GameObject* stair = Stair("stair", {0, 0, 0});
    Step();
    ASSERT_EQ(Log(character).enters.size(), 1u);
    c.remove(stair);
    Steps(2);
    EXPECT_TRUE(Log(character).exits.empty());
    c.restore(stair);
    Step();
    EXPECT_EQ(Log(character).enters.size(), 2u) << "touching again after coming back";
    Destroy(character);
    Destroy(stair);
    Frame();
  }
}

TEST_F(PhysicsTest, OverlapAtFindsTheSensorAtTheTargetSpot) {
  GameObject* character = Character({0, 0, 0});
  Step();
  // Made this frame, before any step: the look-up still sees it.
  GameObject* next = Stair("next", {1.5f, -1, 0});
  GameObject* hidden = Stair("hidden", {1.5f, -1, 0});
  hidden->SetActive(false);
  auto* collider = character->GetComponent<BoxCollider2D>();
  std::vector<Collider2D*> found;

  physics().OverlapAt(collider, {1.5f, -1, 0}, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], next->GetComponent<BoxCollider2D>());
  physics().OverlapAt(collider, {4.5f, -1, 0}, found);
  EXPECT_TRUE(found.empty()) << "3 units aside, a wrong step";
  physics().OverlapAt(collider, {0, 0, 0}, found);
  EXPECT_TRUE(found.empty()) << "the collider does not find itself";

  // Moved by code since the last step: the look-up sees where it is now.
  next->transform().localPosition = {-1.5f, -1, 0};
  physics().OverlapAt(collider, {-1.5f, -1, 0}, found);
  EXPECT_EQ(found.size(), 1u);
  EXPECT_TRUE(Log(character).enters.empty()) << "a look-up is not a contact";
}

// A collider on a child is carried by the parent's body, in the parent's scaled frame, and both
// objects hear its contacts.
TEST_F(PhysicsTest, ChildColliderRidesTheParentBody) {
  GameObject* body = GameObject::Create("body");
  body->AddComponent<Rigidbody2D>()->gravityScale = 0;
  body->AddComponent<Contacts>();
  body->transform().localScale = {2, 2, 1};
  GameObject* feet = Stair("feet", {0, -1, 0}, &body->transform());  // world (0, -2), 2 x 2
  GameObject* stair = Stair("stair", {3, -2, 0});                     // spans x 2.5 .. 3.5
  Steps(2);
  EXPECT_TRUE(Log(feet).enters.empty());

  std::vector<Collider2D*> found;
  physics().OverlapAt(feet->GetComponent<BoxCollider2D>(), {3, -2, 0}, found);
  EXPECT_EQ(found.size(), 1u);

  body->transform().localPosition = {2, 0, 0};
  Step();
  EXPECT_EQ(Log(feet).enters, std::vector<std::string>{"stair"});
  EXPECT_EQ(Log(body).enters, std::vector<std::string>{"stair"});
  EXPECT_EQ(Log(stair).enters, std::vector<std::string>{"feet"});
}

TEST_F(PhysicsTest, GravityScaleTorqueAndSpin) {
  auto makeBody = [](const char* name, float gravityScale) {
    GameObject* go = GameObject::Create(name);
    go->transform().localPosition = {0, 0, 2};
    go->AddComponent<Rigidbody2D>()->gravityScale = gravityScale;
    go->AddComponent<BoxCollider2D>()->isTrigger = true;
    return go;
  };
  GameObject* plain = makeBody("plain", 1);
  GameObject* heavy = makeBody("heavy", 5);
  GameObject* still = makeBody("still", 0);
  Steps(50);  // one second
  float yPlain = plain->transform().position().y;
  float yHeavy = heavy->transform().position().y;
  EXPECT_NEAR(yPlain, -5.0f, 0.2f) << "half g t^2, stepped";
  EXPECT_NEAR(yHeavy / yPlain, 5.0f, 0.01f);
  EXPECT_EQ(heavy->transform().position().z, 2.0f);
  EXPECT_EQ(still->transform().position().y, 0.0f);

  // The death spin: one torque in force mode acts over one step, then the body turns freely.
  auto* rb = heavy->GetComponent<Rigidbody2D>();
  rb->AddTorque(-100, ForceMode2D::Force);
  Step();
  float spin = rb->angularVelocity();
  EXPECT_LT(spin, 0.0f) << "negative torque turns clockwise";
  Steps(5);
  EXPECT_FLOAT_EQ(rb->angularVelocity(), spin) << "the torque is not applied again";
  EXPECT_LT(heavy->transform().rotation(), 0.0f);
  EXPECT_FLOAT_EQ(heavy->transform().rotation(), rb->rotation()) << "rotation written back in degrees";

  auto* turning = still->GetComponent<Rigidbody2D>();
  turning->SetAngularVelocity(90);
  Steps(50);
  EXPECT_NEAR(still->transform().rotation(), 90.0f, 0.5f) << "90 degrees per second for one second";
  EXPECT_NEAR(turning->angularVelocity(), 90.0f, 1e-3f);
}

TEST_F(PhysicsTest, StepsFollowAccumulatedGameTime) {
  struct Frame {
    float dt;
    int stepsAfter;
  };
  const Frame frames[] = {{0.05f, 2}, {0.05f, 5}, {0.01f, 5}, {0.01f, 6}, {0.0f, 6}, {0.1f, 11}};
  for (const Frame& f : frames) {
    engine.Frame(f.dt, f.dt);
    EXPECT_EQ(physics().steps(), f.stepsAfter) << "after a frame of " << f.dt << " s";
  }
  for (int i = 0; i < 60; ++i) engine.Frame(1 / 60.f, 1 / 60.f);
  EXPECT_EQ(physics().steps(), 11 + 50) << "a second of 1/60 s frames is 50 steps";
}

}  // namespace
