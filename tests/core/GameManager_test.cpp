// The persistent manager on "GM": one instance across loads, the record it loads and saves,
// sound effects by name, the clock, and the intro's hand-over to the menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/GameManager.h"
#include "core/PlayerDataCodec.h"
#include "core/PlayerDataFile.h"
#include "core/SaveAndLoad.h"
#include "core/SceneNames.h"
#include "platform/engine/Log.h"
#include "platform/services/Services.h"
#include "scenes/Scenes.h"
#include "support/AssetRoot.h"
#include "support/TempDir.h"

namespace sf {
namespace {

namespace fs = std::filesystem;

// Plays nothing; a voice lasts as long as its clip, on the engine's real clock.
class FakeDevice : public AudioDevice {
 public:
  // A voice is nothing but its end time: the current real time plus the clip's length, or 1e18 for
  // a loop, which no test can reach. Handles count up from 1 and are not reused, so a stopped
  // voice's handle can't come to mean a later one. Engine::Get() is read here, so an engine must
  // exist before anything plays.
  int Play(const AudioClip& clip, float, bool loop) override {
    voices_[next_] = loop ? 1e18 : Engine::Get().realTime() + clip.length;
    return next_++;
  }
  // The count() test comes first because voices_[v] would insert an unknown handle with end time
  // 0. A voice that ran out stays in the map but reads as finished.
  bool IsPlaying(int v) override { return voices_.count(v) && Engine::Get().realTime() < voices_[v]; }
  void SetVolume(int, float) override {}
  void Stop(int v) override { voices_.erase(v); }

 private:
  std::map<int, double> voices_;
  int next_ = 1;
};

// SetUp prepares the folder, assets and device but builds no engine: a test first writes the save
// file it wants, then calls Boot, which reads it.
class GameManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty()) << "no temporary folder";
    dir_ = temp_.path();
    Application::SetPersistentDataPath(dir_.string());
    Resources::SetAssetRoot(test::AssetRoot());
    Resources::SetAudioDevice(&device_);
    // The lines are dropped so that a test finds only what was logged after this point.
    Log::TakeLines();
  }
  void TearDown() override {
    // The engine goes first, while the device its objects may still use is registered; the pointer
    // is then cleared because device_ dies with the fixture.
    engine_.reset();
    Resources::SetAudioDevice(nullptr);
  }
  // The real scene registry, so the intro and "GM" are as the game builds them.
  Engine& Boot() {
    // The new Engine is constructed before the assignment destroys the old one, so a test that
    // boots in a loop calls engine_.reset() at the end of each pass.
    engine_ = std::make_unique<Engine>();
    RegisterScenes(*engine_);
    engine_->LoadSceneNow(0);
    return *engine_;
  }
  void Step(int n = 1) {
    // Time advances by fixed sixtieths without sleeping, so tests count seconds in frames: 60
    // steps are one second.
    for (int i = 0; i < n; ++i) engine_->Frame(1 / 60.f, 1 / 60.f);
  }
  std::string SaveFile() const { return (dir_ / "save.dat").string(); }
  static bool LogHas(const std::vector<std::string>& lines, const std::string& start) {
    // rfind with position 0 can match only at the start of the line, which makes this a prefix
    // test.
    for (auto& l : lines)
      if (l.rfind(start, 0) == 0) return true;
    return false;
  }

  test::TempDir temp_{"stairfall-gm"};
  fs::path dir_;
  FakeDevice device_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(GameManagerTest, FirstLaunchLogsThePathAndSavesANewRecord) {
  Boot();
  auto lines = Log::TakeLines();
  EXPECT_TRUE(LogHas(lines, "save path:" + SaveFile()));
  PlayerDataLoad loaded = LoadPlayerDataFile(SaveFile());
  ASSERT_EQ(loaded.status, PlayerDataLoad::Status::Ok);
  EXPECT_EQ(loaded.data, PlayerData{});
  EXPECT_EQ(*GameManager::instance->playerData, PlayerData{});
}

TEST_F(GameManagerTest, ReloadingTheSceneThatHoldsGMKeepsOneManagerAndItsUnsavedRecord) {
  Boot();
  GameManager* first = GameManager::instance;
  // The file still holds the default record from Boot, so a manager that read it again would lose
  // the 77.
  first->playerData->coin = 77;  // not saved
  first->gameMode_normal_selectedLevel = 4;
  engine_->LoadScene(0);
  // LoadScene only asks for the load; this frame carries it out.
  Step();
  int managers = 0;
  engine_->ForEachObject([&](GameObject* o) { managers += o->GetComponent<GameManager>() ? 1 : 0; });
  EXPECT_EQ(managers, 1);
  EXPECT_EQ(GameManager::instance, first);
  EXPECT_EQ(GameObject::Find(names::kGM)->GetComponent<GameManager>(), first);
  EXPECT_EQ(first->playerData->coin, 77);
  EXPECT_EQ(first->gameMode_normal_selectedLevel, 4);
}

TEST_F(GameManagerTest, ProgressZeroOrNegativeLoadsAsOneWithoutRewritingTheFile) {
  for (int stored : {0, -5}) {
    PlayerData d;
    d.progress_lv = stored;
    d.coin = 3;
    ASSERT_TRUE(SavePlayerDataFile(SaveFile(), d).ok);
    Boot();
    EXPECT_EQ(GameManager::instance->playerData->progress_lv, 1) << stored;
    EXPECT_EQ(GameManager::instance->playerData->coin, 3);
    EXPECT_EQ(LoadPlayerDataFile(SaveFile()).data.progress_lv, stored) << "the file keeps its value";
    engine_.reset();
  }
}

// A file that is there but is no record: kept aside, logged, and a new record saved in its place.
TEST_F(GameManagerTest, BadSaveFileIsMovedAsideAndANewRecordStarts) {
  std::vector<uint8_t> good = EncodePlayerData(PlayerData{}, "Stairfall");
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
      {"garbage", {0x42, 0x41, 0x44, 0x21}},
      {"trailing bytes", [&] { auto b = good; b.push_back(0); return b; }()},
  };
  for (auto& c : cases) {
    // Emptying the folder removes the previous case's set-aside file and new record, so the count
    // below covers this case alone.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    { std::ofstream(SaveFile(), std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                         static_cast<std::streamsize>(c.bytes.size())); }
    DeviceClock::Set(1700000000);
    Boot();
    EXPECT_EQ(*GameManager::instance->playerData, PlayerData{}) << c.what;
    EXPECT_EQ(LoadPlayerDataFile(SaveFile()).status, PlayerDataLoad::Status::Ok) << c.what << ": new record saved";
    int aside = 0;
    for (auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind("save.dat.bad-", 0) == 0) {
        ++aside;
        EXPECT_EQ(fs::file_size(e.path()), c.bytes.size()) << c.what << ": the bad file is kept whole";
      }
    EXPECT_EQ(aside, 1) << c.what;
    EXPECT_TRUE(LogHas(Log::TakeLines(), "The save file ")) << c.what;
    engine_.reset();
  }
}

TEST_F(GameManagerTest, TimeStampRoundsHalvesToEven) {
  Boot();
  struct Row {
    double clock;
    int64_t seconds;
  };
  // 100.5 and 101.5 are exact in binary and tell the rules apart: rounding halves up would give
  // 101 for the first, truncating would give 101 for the second.
  for (Row r : {Row{100.4, 100}, Row{100.6, 101}, Row{100.5, 100}, Row{101.5, 102}, Row{1.7e9, 1700000000}}) {
    DeviceClock::Set(r.clock);
    EXPECT_EQ(GameManager::GetTimeStamp(true), r.seconds) << r.clock;
  }
  DeviceClock::Set(1.25);
  EXPECT_EQ(GameManager::GetTimeStamp(false), 1250);
  EXPECT_EQ(GameManager::UnixTimestampToDateTime(1.5), 15000000);
  // At ten million ticks a second this is about -1.5 ticks; rounding down would give -2.
  EXPECT_EQ(GameManager::UnixTimestampToDateTime(-0.00000015), -1) << "truncated toward zero";
}

TEST_F(GameManagerTest, EveryEffectNameResolvesAndFinishedEffectsAreRemoved) {
  Boot();
  GameManager* gm = GameManager::instance;
  for (const char* name : names::kSoundEffects)
    EXPECT_NE(Resources::LoadClip(std::string(names::kSoundSE) + name), nullptr) << name;
  // Discards whatever was recorded during Boot, so that plays holds just the two effects below.
  TakeSoundRecords();
  // Two effects in the same frame both play, each on its own object, until their clips end.
  gm->playSound_SE("se_yes", 0.5f);
  gm->playSound_SE("se_lvUp", 1.0f);
  auto plays = TakeSoundRecords();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].name, "se_yes");
  EXPECT_FLOAT_EQ(plays[0].volume, 0.5f);
  EXPECT_EQ(plays[1].name, "se_lvUp");
  EXPECT_EQ(gm->SE->transform().childCount(), 2);
  float longest = Resources::LoadClip("Sound/SE/se_lvUp")->length;
  // The product is cut to whole frames, so two are added to get past the clip's end: 0.31 s gives
  // 18 + 2 = 20 frames, or 0.33 s. The check after it needs se_lvUp to outlast se_yes by more than
  // that margin.
  Step(static_cast<int>(Resources::LoadClip("Sound/SE/se_yes")->length * 60) + 2);
  EXPECT_EQ(gm->SE->transform().childCount(), 1) << "the short one is gone, the long one still plays";
  Step(static_cast<int>(longest * 60) + 2);
  EXPECT_EQ(gm->SE->transform().childCount(), 0);
}

TEST_F(GameManagerTest, IntroShowsTheMenuTwoSecondsAfterItsFirstFrame) {
  Boot();
  Step(1);  // the intro's first frame starts the wait
  // 119 frames after the wait began is 1.98 s, just short of the two seconds; the next frame
  // reaches 2.0 s.
  Step(119);
  EXPECT_NE(engine_->activeSceneName(), names::kMenuScene);
  Step(2);  // the load asked for at 2.0 s happens at the start of the next frame
  EXPECT_EQ(engine_->activeSceneName(), names::kMenuScene);
  // The manager's object must outlive the intro scene that brought it in.
  EXPECT_NE(GameObject::Find(names::kGM), nullptr);
}

}  // namespace
}  // namespace sf
