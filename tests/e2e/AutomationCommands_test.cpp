// The automation commands in process, on a small scene of our own with a stepping backend: what
// a click, a slide or a get does to the game, and how each bad command is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "automation/Automation.h"
#include "core/PlayerDataFile.h"
#include "e2e/Json.h"
#include "platform/Backend.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"
#include "platform/services/Services.h"
#include "platform/ui/UISystem.h"
#include "scenes/UiKit.h"
#include "support/Process.h"

namespace sf {
namespace {

using test::Json;

// Frames of exactly 1/60 s and no devices: enough for commands that run frames.
class StepBackend : public Backend {
 public:
  // There is nothing to open, so the error text is left untouched.
  bool Open(std::string&) override { return true; }
  // Passes the same fixed step for both times, which makes the number of frames in a wait
  // repeatable, and reports success so that the commands carry on.
  bool Frame() override {
    Engine::Get().Frame(1.0f / 60, 1.0f / 60);
    return true;
  }
  // Fails with a fixed text, which the refusal test looks for in the answer to a screenshot
  // command.
  bool Screenshot(const std::string&, std::string& error) override {
    error = "no renderer here";
    return false;
  }
  bool headless() const override { return true; }
  // The backend keeps no clock of its own but hands back the engine's real time.
  double Now() const override { return Engine::Get().realTime(); }
};

// Keeps every pause call in order, so a test can check both the number of calls and their
// sequence.
class PauseProbe : public Component {
 public:
  const char* TypeName() const override { return "PauseProbe"; }
  void OnApplicationPause(bool paused) override { calls.push_back(paused); }
  std::vector<bool> calls;
};

// Each test gets its own engine, scene and counters, so clicks counted in one do not show in
// another.
class AutomationCommands : public ::testing::Test {
 protected:
  // The scene must be registered before it is loaded by index, and 0 is the only one here. The
  // frame at the end means the counter has already moved when a test begins, so tests compare
  // against a count they take themselves.
  void SetUp() override {
    engine.RegisterScene("TestScene", [this] { Build(); });
    engine.LoadSceneNow(0);
    backend.Frame();  // Start runs
  }

  // Rectangles are x, y, width and height within the parent. Among overlapping objects the one
  // made later lies on top and takes the tap, so the order of these calls is part of what the
  // tests check.
  void Build() {
    GameObject* canvas = ui::MakeCanvas("Canvas", 0);
    // Covers x 100 to 400 and y 100 to 250, so its middle is (250, 175), the point that the tap
    // test uses.
    ui::MakeButton(canvas, "btn_ok", {100, 100, 300, 150}, "OK", ui::palette::kGreen, [this] { ++okClicks; });
    GameObject* hidden = ui::MakePanel(canvas, "panel_hidden", {0, 300, 1080, 200}, ui::palette::kPanel);
    ui::MakeButton(hidden, "btn_hidden", {100, 20, 300, 150}, "Hidden", ui::palette::kBlue, [this] { ++otherClicks; });
    // Only the panel is switched off. The button inside keeps its own flag and is hidden through
    // its parent, a difference that get must report.
    hidden->SetActive(false);
    Button* locked = ui::MakeButton(canvas, "btn_locked", {500, 100, 300, 150}, "Locked", ui::palette::kGrey,
                                    [this] { ++otherClicks; });
    locked->interactable = false;
    // Spans y 900 to 1050, wholly inside the cover made next, which runs from 850 to 1150.
    ui::MakeButton(canvas, "btn_under", {100, 900, 300, 150}, "Under", ui::palette::kRed, [this] { ++otherClicks; });
    ui::MakePanel(canvas, "panel_cover", {0, 850, 1080, 300}, ui::palette::kShade);  // made later: drawn on top
    for (const char* panel : {"PanelA", "PanelB"}) {
      // The sixth letter tells the panels apart: A sits at y 1200 and B at 1350, directly below it
      // without overlap.
      GameObject* node = ui::MakeNode(canvas, panel, {0, panel[5] == 'A' ? 1200.0f : 1350.0f, 1080, 150});
      std::string which = panel;
      // The panel's name is captured by value, because the local string is gone by the time the
      // button is pressed.
      ui::MakeButton(node, "btn_twin", {100, 0, 300, 150}, "Twin", ui::palette::kViolet,
                     [this, which] { twinClicks.push_back(which); });
    }
    Slider* slider = ui::MakeSlider(canvas, "slider_bgm", {100, 1600, 800, 80}, 0.5f);
    slider->onValueChanged.push_back([this](float v) { slides.push_back(v); });
    Slider* stuck = ui::MakeSlider(canvas, "slider_stuck", {100, 1750, 800, 80}, 0.5f);
    stuck->interactable = false;

    // What a tap handled before a click's tap can do to the button under it, each from a
    // button of its own: cover it, turn it off, or put another button in its place.
    lateCover = ui::MakePanel(canvas, "panel_late", {0, 80, 1080, 200}, ui::palette::kShade);
    // Starts switched off so that btn_ok can be clicked. Once on, it spans y 80 to 280 and covers
    // the whole button.
    lateCover->SetActive(false);
    // Has the same rectangle as btn_ok and is made later, so while active it takes every tap meant
    // for that button.
    standIn = ui::MakeButton(canvas, "btn_stand_in", {100, 100, 300, 150}, "Other", ui::palette::kBlue,
                             [this] { ++otherClicks; })->gameObject();
    standIn->SetActive(false);
    ui::MakeButton(canvas, "btn_cover_ok", {100, 560, 250, 120}, "Cover", ui::palette::kGrey,
                   [this] { lateCover->SetActive(true); });
    // Looks the button up when pressed, so nothing needs to be captured.
    ui::MakeButton(canvas, "btn_lock_ok", {400, 560, 250, 120}, "Lock", ui::palette::kGrey,
                   [] { GameObject::Find("btn_ok")->GetComponent<Button>()->interactable = false; });
    ui::MakeButton(canvas, "btn_swap_ok", {700, 560, 250, 120}, "Swap", ui::palette::kGrey,
                   [this] { standIn->SetActive(true); });

    // Two children of the same name make even the full path Row/cell ambiguous, unlike the twin
    // buttons, which their paths tell apart.
    GameObject* row = GameObject::Create("Row");
    GameObject::Create("cell", &row->transform());
    GameObject::Create("cell", &row->transform());
    // Two components of one class on one object, to see that get lists both.
    GameObject* sounds = GameObject::Create("Sounds");
    sounds->AddComponent<AudioSource>();
    sounds->AddComponent<AudioSource>();
    probe = sounds->AddComponent<PauseProbe>();
  }

  /// Runs a command and reads its one answer; the test fails on anything but one JSON object.
  Json Run(const std::string& command) {
    std::string line = automation.Handle(command);
    // These checks are EXPECT and not ASSERT, because a fatal assertion cannot be used in a
    // function that returns a value. After a bad answer the caller still gets whatever was parsed.
    EXPECT_EQ(line.find('\n'), std::string::npos) << command << ": one line";
    Json j;
    std::string error;
    EXPECT_TRUE(test::JsonReader::Parse(line, j, error)) << command << " -> " << line << ": " << error;
    EXPECT_EQ(j["ok"].type, Json::Type::Bool) << command << " -> " << line;
    return j;
  }

  // The order matters: the automation is built on the backend, and members are destroyed in
  // reverse, so it goes first and the engine last.
  Engine engine;
  StepBackend backend;
  Automation automation{backend};
  // Presses of any button that is neither btn_ok nor a twin and counts at all land in otherClicks,
  // so a wrong hit shows up there.
  int okClicks = 0, otherClicks = 0;
  GameObject* lateCover = nullptr;
  GameObject* standIn = nullptr;
  std::vector<std::string> twinClicks;
  std::vector<float> slides;
  PauseProbe* probe = nullptr;
};

TEST_F(AutomationCommands, ClickTapsTheButtonThroughTheInputSystemInOneFrame) {
  // Taken before the command, to show that a click costs exactly one frame.
  uint64_t before = engine.frame();
  Json a = Run("click btn_ok");
  EXPECT_TRUE(a["ok"].b);
  EXPECT_EQ(a["clicked"].s, "Canvas/btn_ok");
  EXPECT_EQ(okClicks, 1);
  EXPECT_EQ(engine.frame(), before + 1);

  // The same name under two parents: the path picks one.
  EXPECT_TRUE(Run("click Canvas/PanelB/btn_twin")["ok"].b);
  // Comparing the whole list also rules out a press of PanelA's twin and a second press of this
  // one.
  EXPECT_EQ(twinClicks, std::vector<std::string>{"PanelB"});
}

TEST_F(AutomationCommands, ClickAnswersWhatItsTapMetWhenAnEarlierTapChangedTheScreen) {
  // Another tap of the same frame (a bot's, a finger's) is handled first.
  struct Case {
    const char* before;  // the button that the earlier tap presses
    const char* error;   // a part of the click's refusal
  };
  // At the moment the command is given btn_ok is free and interactable in all three cases. What
  // stops the click happens only within its frame.
  const Case cases[] = {
      {"btn_cover_ok", "pressed nothing: it met Canvas/panel_late"},
      {"btn_lock_ok", "pressed nothing: Canvas/btn_ok was not interactable"},
      {"btn_swap_ok", "pressed Canvas/btn_stand_in instead"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Rect r = GameObject::Find(c.before)->GetComponent<UIRect>()->ScreenRect();
    // Queued before the click adds its own tap, so it is handled first when the frame runs.
    engine.ui().QueueTap(r.cx(), r.cy());
    Json a = Run("click btn_ok");
    EXPECT_FALSE(a["ok"].b) << "clicked " << a["clicked"].s;
    EXPECT_NE(a["error"].s.find(c.error), std::string::npos) << a["error"].s;
    EXPECT_EQ(okClicks, 0);
    // Undoes all three changes whichever case ran, so the next one starts from the same screen.
    lateCover->SetActive(false);
    standIn->SetActive(false);
    GameObject::Find("btn_ok")->GetComponent<Button>()->interactable = true;
  }
  // The cover is a plain panel and the locked button ignores its tap, so only the swap case leads
  // to a counted press.
  EXPECT_EQ(otherClicks, 1) << "the stand-in took the tap";
  EXPECT_TRUE(Run("click btn_ok")["ok"].b) << "nothing in the way: clicked";
  EXPECT_EQ(okClicks, 1);
}

TEST_F(AutomationCommands, TapHitsWhatIsUnderThePoint) {
  Json a = Run("tap 250 175");
  EXPECT_EQ(a["hit"].s, "Canvas/btn_ok");
  EXPECT_EQ(okClicks, 1);
  // No object of the scene reaches this corner, so the hit is null.
  EXPECT_TRUE(Run("tap 5 1915")["hit"].isNull());
}

TEST_F(AutomationCommands, RefusalsGiveTheReasonAndChangeNothing) {
  // Some reasons depend on the scene: it has no game manager, and no ad has been shown. Where a
  // name or path fits two objects the command must refuse, not pick one.
  const std::pair<const char*, const char*> cases[] = {
      {"click btn_hidden", "hidden"},
      {"click btn_locked", "not interactable"},
      {"click btn_under", "covered by Canvas/panel_cover"},
      {"click btn_twin", "name btn_twin is shared by 2 active objects; use the path"},
      {"click btn_nothing", "no button named btn_nothing"},
      {"click panel_cover", "Canvas/panel_cover is not a button"},
      {"get btn_nothing", "no object named btn_nothing"},
      {"get Row/cell", "shared by 2"},
      {"get Nowhere/cell", "no object at the path Nowhere/cell"},
      {"slide btn_ok 0.5", "is not a slider"},
      {"slide slider_stuck 0.2", "not interactable"},
      {"slide slider_none 0.2", "no slider named slider_none"},
      {"ad finish completed", "no ad on screen"},
      {"playerdata", "no game manager yet"},
      {"screenshot shot.png", "no renderer here"},
  };
  // These commands fail on what is visible beforehand, so no frame may run. That differs from a
  // click spoiled by an earlier tap, which is found out only by running one.
  uint64_t before = engine.frame();
  for (auto& [command, reason] : cases) {
    Json a = Run(command);
    EXPECT_FALSE(a["ok"].b) << command;
    EXPECT_NE(a["error"].s.find(reason), std::string::npos) << command << ": '" << a["error"].s << "'";
  }
  EXPECT_EQ(engine.frame(), before) << "a refused command runs no frame";
  EXPECT_EQ(okClicks + otherClicks, 0);
  EXPECT_TRUE(slides.empty());
}

TEST_F(AutomationCommands, MalformedCommandsAreRefusedAndTheGameGoesOn) {
  // Covers empty input, unknown verbs, a verb in the wrong case, missing and surplus arguments,
  // and numbers of the wrong form: a frame count must be plain digits, so 1.5 and 1e3 are refused.
  // A tap can also fail on its range, as with -1 or 2000.
  const char* malformed[] = {
      "",          "   ",          "jump",         "FRAMES 1",      "frames",      "frames -1",
      "frames x",  "frames 2 3",   "frames 1.5",   "frames 1e3",    "wait",        "wait -1",
      "wait soon", "wait 1 2",     "scene now",    "quit now",      "log all",     "find",
      "get",       "click",        "tap",          "tap 1",         "tap 1 2 3",   "tap -1 5",
      "tap 2000 5", "tap 5 x",     "key",          "key left right", "slide",      "slide slider_bgm",
      "slide slider_bgm x",       "ad",           "ad ready",      "ad ready yes", "ad finish maybe",
      "ad show",   "clock",        "clock abc",    "clock -5",      "screenshot",  "background now",
  };
  uint64_t before = engine.frame();
  for (const char* command : malformed) {
    Json a = Run(command);
    EXPECT_FALSE(a["ok"].b) << "'" << command << "'";
    EXPECT_FALSE(a["error"].s.empty()) << "'" << command << "'";
  }
  EXPECT_EQ(engine.frame(), before);
  EXPECT_FALSE(automation.finished());
  // Two frames after the saved count shows that none of the bad commands ran a frame or stopped
  // the game. JSON numbers are read as double, hence the cast.
  EXPECT_EQ(Run("frames 2")["frame"].n, static_cast<double>(before + 2));
}

TEST_F(AutomationCommands, GetDescribesHiddenObjectsAndEveryComponent) {
  // Unlike click and find, get also reaches objects that are switched off.
  Json a = Run("get btn_hidden");
  ASSERT_TRUE(a["ok"].b) << a["error"].s;
  const Json& o = a["object"];
  EXPECT_EQ(o["name"].s, "btn_hidden");
  EXPECT_EQ(o["path"].s, "Canvas/panel_hidden/btn_hidden");
  // Hidden by its panel, while its own flag below is still on.
  EXPECT_FALSE(o["active"].b);
  EXPECT_TRUE(o["activeSelf"].b);
  EXPECT_EQ(o["tag"].s, "Untagged");
  EXPECT_EQ(o["position"].size(), 3u);
  EXPECT_EQ(o["scale"].size(), 3u);
  ASSERT_EQ(o["children"].size(), 1u);
  EXPECT_EQ(o["children"][0].s, "Text");
  EXPECT_TRUE(o["Button"]["interactable"].b);
  // The rectangle on the canvas: the panel's offset added to the button's own.
  ASSERT_EQ(o["rect"].size(), 4u);
  // The panel's y of 300 plus the button's own 20.
  EXPECT_EQ(o["rect"][1].n, 320);

  Json label = Run("get Canvas/btn_ok/Text");
  EXPECT_EQ(label["object"]["Label"]["text"].s, "OK");

  // Two components of one class both appear.
  Json sounds = Run("get Sounds");
  // The first component of a class keeps the plain name, and the second gets a number after it.
  EXPECT_TRUE(sounds["object"].Has("AudioSource"));
  EXPECT_TRUE(sounds["object"].Has("AudioSource#2"));
  EXPECT_TRUE(sounds["object"].Has("PauseProbe"));
}

TEST_F(AutomationCommands, FindListsActiveObjectsOnly) {
  Json a = Run("find btn_");
  std::vector<std::string> paths;
  for (const Json& p : a["objects"].items) paths.push_back(p.s);
  EXPECT_NE(std::find(paths.begin(), paths.end(), "Canvas/btn_ok"), paths.end());
  EXPECT_NE(std::find(paths.begin(), paths.end(), "Canvas/PanelA/btn_twin"), paths.end());
  // The name matches, but its panel is switched off, so the button must not be listed.
  EXPECT_EQ(std::find(paths.begin(), paths.end(), "Canvas/panel_hidden/btn_hidden"), paths.end());
}

TEST_F(AutomationCommands, SlideSetsTheValueAsADragWould) {
  Json a = Run("slide slider_bgm 0.25");
  ASSERT_TRUE(a["ok"].b) << a["error"].s;
  EXPECT_FLOAT_EQ(static_cast<float>(a["value"].n), 0.25f);
  // One slide must notify the listeners exactly once, with the final value.
  ASSERT_EQ(slides.size(), 1u);
  EXPECT_FLOAT_EQ(slides[0], 0.25f);
  // Past the end of the track: the handle stops at the end.
  EXPECT_FLOAT_EQ(static_cast<float>(Run("slide slider_bgm 7")["value"].n), 1.0f);
}

TEST_F(AutomationCommands, WaitRunsGameTimeUntilTheSecondsHavePassed) {
  double start = engine.gameTime();
  Json a = Run("wait 0.5");
  ASSERT_TRUE(a["ok"].b);
  // The time can only move in steps of 1/60 s, so it may end a little past the target. Taking one
  // step off must bring it back below, which shows that no extra frame ran.
  EXPECT_GE(a["time"].n, start + 0.5);
  EXPECT_LT(a["time"].n - 1.0 / 60, start + 0.5) << "stops at the first frame past the wait";
  EXPECT_EQ(a["frame"].n, static_cast<double>(engine.frame()));
}

// The path for a caller that runs the frames itself: Submit accepts the command, each RunFrame is
// followed by AfterFrame, and the answer comes from the AfterFrame that follows the last frame
// needed.
TEST_F(AutomationCommands, WindowStepsAnswerOnlyOnceTheirFramesHaveRun) {
  uint64_t start = engine.frame();
  // An empty string means that the answer is still to come.
  EXPECT_EQ(automation.Submit("frames 2"), "");
  EXPECT_TRUE(automation.busy());
  automation.RunFrame();
  // One of the two frames has run, so there is no answer yet.
  EXPECT_EQ(automation.AfterFrame(), "");
  automation.RunFrame();
  std::string answer = automation.AfterFrame();
  Json j;
  std::string error;
  ASSERT_TRUE(test::JsonReader::Parse(answer, j, error)) << answer;
  EXPECT_EQ(j["frame"].n, static_cast<double>(start + 2));
  EXPECT_FALSE(automation.busy());
  // Commands without frames answer at once.
  EXPECT_NE(automation.Submit("scene").find("TestScene"), std::string::npos);
}

TEST_F(AutomationCommands, FrameLimitEndsTheGameMidCommand) {
  // The limit is a frame number and not a count, so the current frame is added: the ten frames
  // asked for below are cut off at three more.
  Automation limited(backend, static_cast<int64_t>(engine.frame()) + 3);
  std::string answer = limited.Handle("frames 10");
  // The engine's frame is read after the command, so the answer must give the frame really
  // reached, not the one asked for.
  EXPECT_NE(answer.find("\"frame\":" + std::to_string(engine.frame())), std::string::npos) << answer;
  EXPECT_TRUE(limited.finished());
  // Once finished, even a valid command is refused.
  EXPECT_NE(limited.Handle("frames 1").find("\"ok\":false"), std::string::npos);
}

TEST_F(AutomationCommands, QuitEndsTheGame) {
  EXPECT_TRUE(Run("quit")["ok"].b);
  EXPECT_TRUE(automation.finished());
}

TEST_F(AutomationCommands, ApplicationPauseAdsAndClockReachTheGame) {
  Run("background");
  Run("foreground");
  EXPECT_EQ(probe->calls, (std::vector<bool>{true, false}));

  int completed = 0;
  // The callback refers to a local variable and the subscription is not tied to this test, so the
  // id is kept to remove it before the variable goes away.
  int id = Advertising::OnCompleted([&](const std::string&, const std::string&) { ++completed; });
  EXPECT_TRUE(Run("ad ready false")["ok"].b);
  EXPECT_FALSE(Advertising::IsRewardedAdReady());
  Run("ad ready true");
  // An ad must be on screen before it can be finished; without this call the next command is
  // refused.
  Advertising::ShowRewardedAd();
  EXPECT_TRUE(Run("ad finish completed")["ok"].b);
  EXPECT_EQ(completed, 1);
  Advertising::Unsubscribe(id);

  Run("clock 1700000000");
  EXPECT_DOUBLE_EQ(DeviceClock::NowSeconds(), 1700000000.0);
}

TEST_F(AutomationCommands, SaveFileIsReadBackFromDisk) {
  test::TempDir data;
  // The data path belongs to the whole process, so the old one is kept and put back at the end for
  // the tests that follow.
  std::string oldPath = Application::persistentDataPath();
  Application::SetPersistentDataPath(data.path());
  // With no file in the new folder the answer holds null.
  EXPECT_TRUE(Run("savefile")["savefile"].isNull());

  PlayerData d;
  d.coin = 7;
  d.progress_lv = 3;
  ASSERT_TRUE(SavePlayerDataFile(data / "save.dat", d));
  Json a = Run("savefile");
  EXPECT_EQ(a["savefile"]["coin"].n, 7);
  EXPECT_EQ(a["savefile"]["progress_lv"].n, 3);
  // All eight fields of the record appear, including those left at their defaults.
  EXPECT_EQ(a["savefile"].size(), 8u);

  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before the next command reads it.
  std::ofstream(data / "save.dat", std::ios::trunc) << "not a save file";
  Json bad = Run("savefile");
  EXPECT_FALSE(bad["ok"].b);
  EXPECT_NE(bad["error"].s.find("cannot be read"), std::string::npos) << bad["error"].s;
  Application::SetPersistentDataPath(oldPath);
}

// The commands are one table: the unknown-command answer names every verb of it, and the
// manual's list is the table as written (a verb added to the code and not to the manual fails).
TEST_F(AutomationCommands, TheVerbTableIsTheUnknownAnswerAndTheManual) {
  // An unknown verb is used to get the list, since its refusal names the known ones.
  std::string unknown = Run("jump")["error"].s;
  for (const Automation::VerbHelp& v : Automation::Commands())
    EXPECT_NE(unknown.find(v.verb), std::string::npos) << v.verb << " is missing from: " << unknown;

  // The path starts at the source folder set by the build, so the test does not depend on where it
  // is run from.
  std::ifstream in(std::string(STAIRFALL_SOURCE_DIR) + "/docs/automation.md");
  ASSERT_TRUE(in) << "docs/automation.md is missing";
  // The extra parentheses around the first iterator keep the line from being read as a function
  // declaration.
  std::string manual((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string table = Automation::CommandsTable();
  // The table must appear in the manual character for character, spacing included.
  EXPECT_NE(manual.find(table), std::string::npos)
      << "docs/automation.md does not hold the commands' table as the code has it; put this in:\n"
      << table;
}

}  // namespace
}  // namespace sf
