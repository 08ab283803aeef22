// The engine's object model and frame, tested without a backend: an Engine, objects made by
// hand, and frames stepped with the headless clock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/UISystem.h"

namespace sf {
namespace {

// Checks the engine by running small scenes on a fixed 1/60 s clock and comparing what happened
// with exact expected lists and numbers. Most object tests append the name of each callback to one
// shared log, reached through Calls(), and compare the whole log, so an extra, missing or
// reordered call fails. The log is static while the engine belongs to the fixture, so the fixture
// empties the log before a test body runs. The last tests need no engine: they compare the damping
// and colour functions with values worked out by hand.
constexpr float kDt = 1.0f / 60.0f;

// A function-local static, because components are made by AddComponent without arguments and so
// have no way to be handed a fixture's list. It returns a reference so that tests can clear the
// log between the phase that sets up and the phase they measure.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// Records its lifecycle calls, tagged with its object's name.
class Recorder : public Component {
 public:
  const char* TypeName() const override { return "Recorder"; }
  void Awake() override { Calls().push_back(gameObject()->name + ".Awake"); }
  void OnEnable() override { Calls().push_back(gameObject()->name + ".OnEnable"); }
  void Start() override { Calls().push_back(gameObject()->name + ".Start"); }
  void Update() override { Calls().push_back(gameObject()->name + ".Update"); }
  void OnDisable() override { Calls().push_back(gameObject()->name + ".OnDisable"); }
  void OnDestroy() override { Calls().push_back(gameObject()->name + ".OnDestroy"); }
  void OnTriggerEnter2D(Collider2D*) override { Calls().push_back(gameObject()->name + ".Enter"); }
};

// gtest builds a new fixture for each test, so object counts and frame numbers start afresh.
// Expectations such as an objectCount of 0 or a first frame numbered 1 depend on that.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { Calls().clear(); }
  // Both time arguments get the same 1/60 s, so waits on game time and on real time advance alike:
  // n frames are n/60 s of either.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) engine.Frame(kDt, kDt);
  }
  Engine engine;
};

// "b" is made before "a" so that creation order and alphabetical order differ. Both Starts come
// before the first Update of either object, and the second frame adds no further Start.
TEST_F(EngineTest, AwakeAndOnEnableAtCreationStartOnceInCreationOrderThenUpdates) {
  GameObject::Create("b")->AddComponent<Recorder>();
  GameObject::Create("a")->AddComponent<Recorder>();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"b.Awake", "b.OnEnable", "a.Awake", "a.OnEnable"}));
  Calls().clear();
  Step(2);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"b.Start", "a.Start", "b.Update", "a.Update", "b.Update", "a.Update"}));
}

TEST_F(EngineTest, SceneBuilderDefersAwakeUntilTheWholeSceneExists) {
  // A component that looks another object up in Awake finds it even if it was made later.
  struct Finder : Component {
    const char* TypeName() const override { return "Finder"; }
    void Awake() override { found = GameObject::Find("later") != nullptr; }
    bool found = false;
  };
  Finder* finder = nullptr;
  // The builder runs later, inside LoadSceneNow, and hands the component out through the captured
  // pointer. Outside a builder Awake runs within AddComponent, as the previous test shows, and the
  // look-up here would come before "later" exists.
  engine.RegisterScene("s", [&] {
    finder = GameObject::Create("first")->AddComponent<Finder>();
    GameObject::Create("later");
  });
  engine.LoadSceneNow(0);
  EXPECT_TRUE(finder->found);
}

TEST_F(EngineTest, InactiveObjectsWakeOnFirstActivation) {
  GameObject* o = GameObject::Create("o");
  // Deactivated before the component is added, so that even Awake is held back. Had the component
  // come first, Awake and OnEnable would already be in the log.
  o->SetActive(false);
  o->AddComponent<Recorder>();
  EXPECT_TRUE(Calls().empty());
  Step();
  EXPECT_TRUE(Calls().empty()) << "no Start or Update while inactive";
  o->SetActive(true);
  Step();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"o.Awake", "o.OnEnable", "o.Start", "o.Update"}));
  Calls().clear();
  o->SetActive(false);
  // Checked without a frame in between: OnDisable is called inside SetActive, and deactivating
  // does not count as destroying.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"o.OnDisable"}));
}

// Where each kind of callback lands within one frame.
TEST_F(EngineTest, FramePhasesRunInOrder) {
  struct Phases : Component {
    const char* TypeName() const override { return "Phases"; }
    void Start() override { StartSequence(Run()); }
    void Update() override { Calls().push_back("update"); }
    void OnTriggerEnter2D(Collider2D*) override { Calls().push_back("physics"); }
    // One pass of the loop covers one frame: it resumes in the sequence phase, then again after
    // rendering, and the next NextFrame carries it into the following frame.
    Task Run() {
      for (;;) {
        co_await NextFrame();
        Calls().push_back("sequence");
        co_await EndOfFrame();
        Calls().push_back("endOfFrame");
      }
    }
  };
  // A key bound to no button: its binding is asked in the input phase, every frame it is queued.
  engine.ui().BindKey("f9", [] {
    Calls().push_back("input");
    return std::string();
  });
  engine.onRender = [] { Calls().push_back("render"); };
  GameObject* mover = GameObject::Create("mover");
  mover->AddComponent<Phases>();
  // Without gravity the body stays where the test puts it, and as both boxes are triggers the
  // overlap is reported without pushing them apart.
  mover->AddComponent<Rigidbody2D>()->gravityScale = 0;
  mover->AddComponent<BoxCollider2D>()->isTrigger = true;
  // Starts well away from the wall, so the contact cannot begin during the two warm-up frames.
  // Those frames let Start run and the sequence reach its loop before the log is cleared.
  mover->transform().localPosition = {100, 100, 0};
  GameObject* wall = GameObject::Create("wall");
  wall->AddComponent<BoxCollider2D>()->isTrigger = true;
  Step(2);
  Calls().clear();
  mover->transform().localPosition = {0, 0, 0};
  // Two frames: the physics step of 0.02 s needs more than one 1/60 s frame of game time.
  for (int i = 0; i < 2; ++i) {
    engine.ui().QueueKey("f9");
    Step(1);
  }
  std::vector<std::string> calls = Calls();
  // Gives the index of the first entry with that name, or -1 if there is none.
  auto pos = [&](const std::string& s) {
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i] == s) return static_cast<int>(i);
    return -1;
  };
  ASSERT_GE(pos("physics"), 0) << "the trigger contact was delivered";
  // Within the frame that had the physics step, its callback came first.
  int p = pos("physics");
  // Searches from the physics entry onwards, since the contact may fall in the second frame and
  // the entries of the first would then give wrong positions. A name that is missing gives -1,
  // which makes one of the comparisons below fail rather than pass unnoticed.
  auto after = [&](const std::string& s) {
    for (size_t i = static_cast<size_t>(p); i < calls.size(); ++i)
      if (calls[i] == s) return static_cast<int>(i);
    return -1;
  };
  EXPECT_LT(p, after("input"));
  EXPECT_LT(after("input"), after("update"));
  EXPECT_LT(after("update"), after("sequence"));
  EXPECT_LT(after("sequence"), after("render"));
  EXPECT_LT(after("render"), after("endOfFrame"));
}

TEST_F(EngineTest, SequenceFirstStepRunsAtOnceAndWaitsResumeOnTheRightFrame) {
  struct Waiter : Component {
    const char* TypeName() const override { return "Waiter"; }
    std::vector<uint64_t> frames;
    Task Run() {
      frames.push_back(Time::frameCount());
      co_await WaitSeconds(0.1f);  // 6 frames of 1/60 s: 0.1000000 >= 0.1
      frames.push_back(Time::frameCount());
      co_await WaitRealtime(0.03f);  // 2 frames
      frames.push_back(Time::frameCount());
      co_await NextFrame();
      frames.push_back(Time::frameCount());
      co_await WaitSeconds(0);  // never the same frame
      frames.push_back(Time::frameCount());
    }
  };
  Step();  // frame 1
  auto* w = GameObject::Create("w")->AddComponent<Waiter>();
  w->StartSequence(w->Run());
  ASSERT_EQ(w->frames.size(), 1u) << "the first step ran inside StartSequence";
  EXPECT_EQ(w->frames[0], 1u);
  Step(20);
  // Worked through: the start is in frame 1; 0.1 s takes 6 frames, to 7; 0.03 s takes 2, as one
  // frame is only 0.0167 s, to 9; NextFrame gives 10; and a wait of zero still costs one frame,
  // 11.
  EXPECT_EQ(w->frames, (std::vector<uint64_t>{1, 7, 9, 10, 11}));
}

TEST_F(EngineTest, SequenceIsDroppedWhenItsOwnerIsDeactivatedOrDestroyed) {
  struct Counter : Component {
    const char* TypeName() const override { return "Counter"; }
    int ticks = 0;
    Task Run() {
      for (;;) {
        co_await NextFrame();
        ++ticks;
      }
    }
  };
  auto* a = GameObject::Create("a")->AddComponent<Counter>();
  auto* b = GameObject::Create("b")->AddComponent<Counter>();
  a->StartSequence(a->Run());
  b->StartSequence(b->Run());
  Step(3);
  // StartSequence ran each body up to its first wait with no tick, so three frames give exactly
  // three ticks.
  EXPECT_EQ(a->ticks, 3);
  a->gameObject()->SetActive(false);
  // From here on b must not be read, because the component goes with its object. For b the test
  // shows that frames keep running after a sequence's owner is gone.
  Destroy(b->gameObject());
  Step(3);
  EXPECT_EQ(a->ticks, 3) << "deactivated: the sequence does not resume";
  a->gameObject()->SetActive(true);
  Step(3);
  EXPECT_EQ(a->ticks, 3) << "reactivation does not bring a dropped sequence back";
}

TEST_F(EngineTest, SequenceThatDeactivatesItsOwnObjectStopsAtItsNextWait) {
  struct SelfStop : Component {
    const char* TypeName() const override { return "SelfStop"; }
    int after = 0;
    Task Run() {
      co_await NextFrame();
      // The coroutine is running at this point, and a coroutine may be destroyed only while
      // suspended, so the engine has to let it go on to its next co_await before dropping it.
      gameObject()->SetActive(false);
      ++after;  // this step still finishes
      co_await NextFrame();
      ++after;  // never reached
    }
  };
  auto* s = GameObject::Create("s")->AddComponent<SelfStop>();
  s->StartSequence(s->Run());
  Step(4);
  EXPECT_EQ(s->after, 1);
}

TEST_F(EngineTest, SceneLoadKeepsOnlySurvivingObjects) {
  engine.RegisterScene("one", [] {
    GameObject* keep = GameObject::Create("keep");
    GameObject::Create("child", &keep->transform());
    // Marking the root is enough: the child is found under it after the load.
    DontDestroyOnLoad(keep);
    GameObject::Create("plain")->AddComponent<Recorder>();
  });
  engine.RegisterScene("two", [] { GameObject::Create("fresh"); });
  engine.LoadSceneNow(0);
  Calls().clear();
  engine.LoadScene("two");
  EXPECT_NE(GameObject::Find("plain"), nullptr) << "a load waits for the next frame";
  Step();
  EXPECT_EQ(engine.activeSceneName(), "two");
  EXPECT_NE(GameObject::Find("keep/child"), nullptr);
  EXPECT_EQ(GameObject::Find("plain"), nullptr);
  EXPECT_NE(GameObject::Find("fresh"), nullptr);
  // The list holds no Start or Update of "plain", so the load takes place before those phases of
  // the frame.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"plain.OnDisable", "plain.OnDestroy"}));
  engine.LoadScene(1);  // by build index
  Step();
  // Loading the same scene again replaces its own "fresh" instead of adding a second one: keep,
  // its child and one fresh make 3.
  EXPECT_EQ(engine.objectCount(), 3u);
}

#ifndef NDEBUG
// A scene loaded now from inside a frame would take the frame's objects from under it: it stops
// there with a line that says what to call instead.
TEST(EngineDeathTest, LoadSceneNowInsideAFrameStopsWithAHint) {
  struct LoadsNow : Component {
    const char* TypeName() const override { return "LoadsNow"; }
    void Update() override { Engine::Get().LoadSceneNow(0); }
  };
  // gtest runs the block in a child process and matches its error output against the text. The
  // engine is built inside the block, so the parent process has none. The first LoadSceneNow is
  // allowed, being outside a frame; the one in Update ends the process.
  EXPECT_DEATH(
      {
        Engine engine;
        engine.RegisterScene("one", [] { GameObject::Create("loader")->AddComponent<LoadsNow>(); });
        engine.LoadSceneNow(0);
        engine.Frame(kDt, kDt);
      },
      "LoadSceneNow inside a frame: use LoadScene");
}
#endif

TEST_F(EngineTest, FindByNameAndPath) {
  GameObject* parent = GameObject::Create("Player Parent");
  GameObject* player = GameObject::Create("Player", &parent->transform());
  GameObject* other = GameObject::Create("Player");
  EXPECT_EQ(GameObject::Find("Player Parent/Player"), player);
  EXPECT_EQ(GameObject::Find("Player"), player) << "first active in creation order";
  player->SetActive(false);
  EXPECT_EQ(GameObject::Find("Player"), other);
  EXPECT_EQ(GameObject::Find("Player Parent/Player"), nullptr) << "look-ups find active objects";
  // A path must match from its parent down: an active "Player" exists, but not under "Nobody".
  EXPECT_EQ(GameObject::Find("Nobody/Player"), nullptr);
  // Path() still answers for player, which is inactive by now, unlike the look-ups above.
  EXPECT_EQ(player->Path(), "Player Parent/Player");
}

TEST_F(EngineTest, TransformChainAndInstantiateUnderParent) {
  GameObject* root = GameObject::Create("root");
  root->transform().localPosition = {10, 0, 0};
  root->transform().localRotation = 90;
  root->transform().localScale = {2, 2, 1};
  // Scale, then rotation, then translation: (1, 0) doubles to (2, 0), turns by 90 degrees to (0,
  // 2) and moves to (10, 2). The z scale is 1, so -10 is kept.
  Vector3 p = root->transform().TransformPoint({1, 0, -10});
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  EXPECT_NEAR(p.z, -10, 1e-5);

  Prefab prefab = [] {
    GameObject* o = GameObject::Create("copy");
    o->transform().localRotation = 45;
    GameObject::Create("inner", &o->transform())->AddComponent<Recorder>();
    return o;
  };
  // The position is in world space, although the parent is moved, turned and scaled: world (3, 4)
  // corresponds to local (2, 3.5) under this root. The rotation is also a world value, so neither
  // the parent's 90 degrees nor the prefab's 45 shows.
  GameObject* copy = Instantiate(prefab, {3, 4, 0}, &root->transform());
  EXPECT_EQ(copy->parent(), root);
  EXPECT_NEAR(copy->transform().position().x, 3, 1e-4);
  EXPECT_NEAR(copy->transform().position().y, 4, 1e-4);
  EXPECT_NEAR(copy->transform().rotation(), 0, 1e-4) << "copies are made with no rotation";
  EXPECT_EQ(Calls(), (std::vector<std::string>{"inner.Awake", "inner.OnEnable"}));
}

TEST_F(EngineTest, DelayedDestroyHappensAtTheEndOfTheDueFrame) {
  GameObject* o = GameObject::Create("fx");
  Destroy(o, 1.0f);
  // 59 frames are 0.983 s, just short of the delay; the 60th reaches it, and the object is already
  // gone when that frame returns.
  Step(59);
  EXPECT_NE(GameObject::Find("fx"), nullptr);
  Step(1);
  EXPECT_EQ(GameObject::Find("fx"), nullptr);
  EXPECT_EQ(engine.objectCount(), 0u);
}

TEST_F(EngineTest, DestroyIsImmediateForLookupsAndChildrenGoToo) {
  GameObject* o = GameObject::Create("o");
  GameObject::Create("kid", &o->transform())->AddComponent<Recorder>();
  Step();
  Calls().clear();
  Destroy(o);
  // No frame has run since Destroy, so this shows that look-ups skip the object at once.
  EXPECT_EQ(GameObject::Find("o"), nullptr);
  EXPECT_EQ(GameObject::Find("o/kid"), nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"kid.OnDisable", "kid.OnDestroy"}));
  Step();
  EXPECT_EQ(engine.objectCount(), 0u);
}

// Taps go to the top-most widget; keys press bound buttons by the same path.
TEST_F(EngineTest, ClicksReachOnlyShownInteractableUncoveredButtons) {
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<UIRect>()->rect = {0, 0, 1080, 1920};
  auto make = [&](const char* name, Rect r) {
    GameObject* o = GameObject::Create(name, &canvas->transform());
    o->AddComponent<UIRect>()->rect = r;
    o->AddComponent<Image>();
    return o;
  };
  int clicks = 0;
  Button* button = make("btn", {100, 100, 200, 200})->AddComponent<Button>();
  button->AddListener([&] { ++clicks; });
  UISystem& ui = engine.ui();
  ui.BindKey("space", "btn");

  struct Case {
    const char* what;
    std::function<void()> setup;
    int expected;
    const char* reason;
  };
  GameObject* cover = nullptr;
  std::vector<Case> cases = {
      {"shown and interactable", [] {}, 1, ""},
      {"not interactable", [&] { button->interactable = false; }, 0, "not interactable"},
      {"hidden", [&] { button->gameObject()->SetActive(false); }, 0, "hidden"},
      {"covered", [&] { cover = make("cover", {0, 0, 1080, 1920}); }, 0, "covered by Canvas/cover"},
  };
  // Each case starts from a clickable button: what the previous one changed is undone first, as
  // the setups alter the same button and leave their cover behind.
  for (auto& c : cases) {
    button->interactable = true;
    button->gameObject()->SetActive(true);
    if (cover) {
      Destroy(cover);
      cover = nullptr;
    }
    c.setup();
    clicks = 0;
    EXPECT_EQ(ui.WhyNotClickable(button), c.reason) << c.what;
    ui.QueueTap(200, 200);
    Step();
    EXPECT_EQ(clicks, c.expected) << c.what << " (tap)";
    // Counted anew, so that the tap and the key are each judged alone; a shared count could hide
    // one click too many behind one too few.
    clicks = 0;
    ui.QueueKey("space");
    Step();
    EXPECT_EQ(clicks, c.expected) << c.what << " (key)";
  }
}

// Expected values from the exact critically damped spring x(t) = (x0 + (v0 + w x0) t) e^(-wt),
// w = 2 / smoothTime, worked out apart from the engine's approximation.
TEST(SmoothDamp, FollowsTheCriticallyDampedSpringAndNeverPassesTheTarget) {
  struct Row {
    float current, target, velocity, smoothTime, dt, expected;
  };
  // First row: the distance is 12 and w = 4, so after 1/60 s it is (12 + 48/60) * e^(-0.0667) =
  // 11.9745, and adding the target 13 gives 24.97449. The third row enters already moving towards
  // its target; the last is at rest on it and must stay.
  const Row rows[] = {
      {25, 13, 0, 0.5f, 1 / 60.f, 24.97449f},
      {0, 10, 0, 0.3f, 1 / 60.f, 0.05734f},
      {10, 0, -5, 0.1f, 1 / 60.f, 9.49404f},
      {-3, -3, 0, 0.3f, 1 / 60.f, -3.0f},
  };
  for (const Row& r : rows) {
    // A copy, because SmoothDamp writes the new velocity back through this argument and the row is
    // const.
    float v = r.velocity;
    float got = SmoothDamp(r.current, r.target, v, r.smoothTime, r.dt);
    // The tolerance grows with the distance, since the engine's approximation errs in proportion
    // to it: 0.0044 for the first row's 12 units.
    EXPECT_NEAR(got, r.expected, 0.002f + 0.0002f * std::fabs(r.current - r.target))
        << r.current << " -> " << r.target;
  }
  // Many steps: monotone approach, never past the target, ends on it.
  float x = 25, v = 0;
  // 600 frames are 10 s, twenty times the smoothing time. The velocity v carries over from call to
  // call; resetting it would restart the motion from rest in each frame.
  for (int i = 0; i < 600; ++i) {
    float next = SmoothDamp(x, 13, v, 0.5f, 1 / 60.f);
    ASSERT_LE(next, x);
    ASSERT_GE(next, 13.0f);
    x = next;
  }
  EXPECT_NEAR(x, 13, 1e-3);
  Vector3 vel;
  Vector3 pos = SmoothDamp(Vector3{0, 0, -10}, Vector3{0, -3, -10}, vel, 0.3f, 1 / 60.f);
  EXPECT_NEAR(pos.y, -0.017202f, 0.001f);
  EXPECT_FLOAT_EQ(pos.z, -10);
}

TEST(HSVToRGB, PrimaryHuesAndTheGameBackground) {
  struct Row {
    float h, s, v;
    Color rgb;
  };
  // For hue 0.6, 6h = 3.6 falls in sector 3 with fraction 0.6: red is 0.8 * (1 - 0.6) = 0.32,
  // green 0.8 * (1 - 0.6 * 0.6) = 0.512 and blue the full 0.8. The last row has no saturation, so
  // its hue must not matter and the result is grey.
  const Row rows[] = {
      {0.0f, 1, 1, {1, 0, 0, 1}},
      {1.0f / 3, 1, 1, {0, 1, 0, 1}},
      {2.0f / 3, 1, 1, {0, 0, 1, 1}},
      {0.6f, 0.6f, 0.8f, {0.32f, 0.512f, 0.8f, 1}},
      {0.5f, 0, 0.5f, {0.5f, 0.5f, 0.5f, 1}},
  };
  for (const Row& r : rows) {
    Color c = HSVToRGB(r.h, r.s, r.v);
    EXPECT_NEAR(c.r, r.rgb.r, 1e-4) << r.h;
    EXPECT_NEAR(c.g, r.rgb.g, 1e-4) << r.h;
    EXPECT_NEAR(c.b, r.rgb.b, 1e-4) << r.h;
  }
}

}  // namespace
}  // namespace sf
