// The built game against what another program, another copy of the game or a careless script can
// do to it: a second game on the same data directory, links planted under the names the game
// writes, a FIFO in the save file's place, writes that fail, and automation input that is huge
// or no text at all. Nothing the first game saved is lost, nothing outside the folder is touched,
// and every answer is one line of valid UTF-8 JSON.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/PlayerData.h"
#include "core/PlayerDataCodec.h"
#include "e2e/Json.h"
#include "support/Process.h"

namespace sf {
namespace {

using test::Json;
namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

/// One game under automation, asked one command at a time.
class Game {
 public:
  explicit Game(const std::string& dataDir, const std::vector<std::string>& more = {},
                const test::EnvChanges& env = {}) {
    std::vector<std::string> args{STAIRFALL_BINARY, "--headless", "--automation", "--data-dir", dataDir};
    args.insert(args.end(), more.begin(), more.end());
    child_ = std::make_unique<test::Child>(args, env);
  }
  /// The answer line of one command ("" when none came).
  std::string AskRaw(const std::string& command) {
    std::string line;
    if (!child_->Send(command) || !child_->ReadLine(line)) return "";
    return line;
  }
  Json Ask(const std::string& command) {
    Json j;
    std::string line = AskRaw(command), error;
    EXPECT_TRUE(test::JsonReader::Parse(line, j, error)) << command << " -> " << line << ": " << error;
    return j;
  }
  /// Quits and returns the exit status.
  int Quit() {
    child_->Send("quit");
    child_->CloseInput();
    child_->ReadRest();
    return child_->Wait();
  }
  std::string Stderr() const { return child_->Stderr(); }

 private:
  std::unique_ptr<test::Child> child_;
};

// In the menu: the settings panel's music slider moved to `volume` and the panel closed (a save).
const char* kSaveAtVolume = "click btn_setting\nslide slider_bgm %s\nclick btn_closeSetting";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(text.substr(start, nl - start));
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

bool SaveAtVolume(Game& game, const std::string& volume) {
  char script[160];
  std::snprintf(script, sizeof script, kSaveAtVolume, volume.c_str());
  bool ok = true;
  for (const std::string& command : Lines(script)) ok = game.Ask(command)["ok"].b && ok;
  return ok;
}

/// From the intro into level 1 and off the staircase at the first step: the game-over screen.
void PlayToGameOver(Game& game) {
  game.Ask("frames 200");  // the intro, then the menu
  for (const char* b : {"btn_gameMode", "btn_normalMode", "btn_level_1"}) EXPECT_TRUE(game.Ask(std::string("click ") + b)["ok"].b) << b;
  game.Ask("frames 60");
  if (game.Ask("find btn_closeHowTo")["objects"].size() > 0) game.Ask("click btn_closeHowTo");
  for (int i = 0; i < 100 && !game.Ask("get Player Parent/Player")["object"]["Player"]["isStairsReady"].b; ++i)
    game.Ask("frames 6");
  const Json list = game.Ask("get StairsManager")["object"]["StairsManager"]["childTransformList"];
  const int dir = static_cast<int>(game.Ask("get Player Parent/Player")["object"]["Player"]["direction"].n);
  const bool moveIsRight = (list[1][0].n > list[0][0].n ? 1 : -1) == dir;
  game.Ask(moveIsRight ? "click btn_change" : "click btn_move");
  for (int i = 0; i < 40 && !game.Ask("get GameOverPanel")["object"]["active"].b; ++i) game.Ask("wait 0.1");
  EXPECT_TRUE(game.Ask("get GameOverPanel")["object"]["active"].b) << "no game over";
  game.Ask("wait 0.5");
}

// --- one game per data directory ------------------------------------------------------------------

TEST(OneGamePerDataDirectory, TheSecondGameSaysWhyAndTheFirstGamesProgressSurvives) {
  test::TempDir t;
  const std::string dir = t / "data";
  const std::string save = dir + "/save.dat";

  Game first(dir, {"--scene", "MenuScene"});
  ASSERT_TRUE(first.Ask("frames 5")["ok"].b);
  ASSERT_TRUE(SaveAtVolume(first, "0.25"));
  ASSERT_EQ(first.Ask("savefile")["savefile"]["volume_bgm"].n, 0.25);

  // A second game on the same folder, from its intro: it reads the first one's record, plays,
  // and changes the same setting, while the first is still running.
  Game second(dir);
  ASSERT_TRUE(second.Ask("wait 2.5")["ok"].b);
  ASSERT_EQ(second.Ask("scene")["scene"].s, "MenuScene");
  EXPECT_EQ(second.Ask("playerdata")["playerdata"]["volume_bgm"].n, 0.25) << "it starts from what is saved";
  ASSERT_TRUE(SaveAtVolume(second, "0.75"));
  EXPECT_EQ(second.Ask("playerdata")["playerdata"]["volume_bgm"].n, 0.75) << "its own change lives on in it";
  EXPECT_EQ(second.Ask("savefile")["savefile"]["volume_bgm"].n, 0.25) << "the second game wrote the file";
  EXPECT_EQ(second.Quit(), 0);
  const std::string err = second.Stderr();
  EXPECT_NE(err.find("Another game is already running on the data directory " + dir +
                     "; this one plays without saving, so that the other one's progress is kept."),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("Progress is not saved to " + save + " (another game is running on " + dir + ")."),
            std::string::npos)
      << err;

  // The first game saves on as before; its progress is what the file holds.
  ASSERT_TRUE(SaveAtVolume(first, "0.5"));
  EXPECT_EQ(first.Quit(), 0);
  Game later(dir, {"--scene", "MenuScene"});
  EXPECT_EQ(later.Ask("savefile")["savefile"]["volume_bgm"].n, 0.5);
  // Once the first game has ended, the next one holds the folder and saves.
  ASSERT_TRUE(SaveAtVolume(later, "0.75"));
  EXPECT_EQ(later.Ask("savefile")["savefile"]["volume_bgm"].n, 0.75);
  EXPECT_EQ(later.Quit(), 0);
  EXPECT_EQ(later.Stderr().find("Another game"), std::string::npos) << later.Stderr();
}

TEST(OneGamePerDataDirectory, WhateverIsDoneToTheNamesTheSecondGameNeverWrites) {
  // The first game holds the folder and has saved. Then something is done to the names in it
  // (the name a lock file would have, or the folder itself), and a second game is started on the
  // folder where it now is: it must behave as a second game does, play from the saved record,
  // say why, and write nothing; the first game saves on, and its progress is what stays.
  struct Case {
    const char* what;
    // Does it to `dir`; returns the folder's path afterwards ("" when it could not be done).
    std::function<std::string(const std::string& dir, const std::string& elsewhere)> change;
    std::vector<std::string> prefix;  // runs the second game under this (empty: directly)
  };
  auto lockName = [](const std::string& dir) { return dir + "/.lock"; };
  // Whatever is at the lock's name goes first (there may be nothing).
  auto clear = [&](const std::string& dir) {
    ::unlink(lockName(dir).c_str());
    ::rmdir(lockName(dir).c_str());
  };
  auto plant = [&](std::function<int(const std::string& lock, const std::string& elsewhere)> make) {
    return [&, make](const std::string& dir, const std::string& elsewhere) {
      clear(dir);
      return make(lockName(dir), elsewhere) == 0 ? dir : std::string();
    };
  };
  auto socketAt = [](const std::string& lock, const std::string&) {
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", lock.c_str());
    int r = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::close(s);
    return r;
  };
  auto newFile = [](const std::string& lock, const std::string&) {
    int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    return fd < 0 ? -1 : ::close(fd);
  };
  // A file the game may not open: mode 000, which binds root too once the process has no
  // capability to override file modes.
  std::vector<std::string> noOverride;
  if (::geteuid() == 0) noOverride = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
  const Case cases[] = {
      {"the lock's name deleted", [&](const std::string& d, const std::string&) { return clear(d), d; }, {}},
      {"a new file at the lock's name", plant(newFile), {}},
      {"the lock's file renamed away",
       [&](const std::string& d, const std::string&) {
         ::rename(lockName(d).c_str(), (d + "/../old-lock").c_str());
         return d;
       },
       {}},
      {"the folder renamed",
       [](const std::string& d, const std::string&) {
         const std::string moved = d + "-moved";
         return ::rename(d.c_str(), moved.c_str()) == 0 ? moved : std::string();
       },
       {}},
      {"the save deleted too", [&](const std::string& d, const std::string&) {
         clear(d);
         return ::unlink((d + "/save.dat").c_str()) == 0 ? d : std::string();
       }, {}},
      {"a directory at the lock's name", plant([](const std::string& l, const std::string&) { return ::mkdir(l.c_str(), 0700); }), {}},
      {"a link at the lock's name", plant([](const std::string& l, const std::string& e) { return ::symlink(e.c_str(), l.c_str()); }), {}},
      {"a FIFO at the lock's name", plant([](const std::string& l, const std::string&) { return ::mkfifo(l.c_str(), 0600); }), {}},
      {"a socket at the lock's name", plant(socketAt), {}},
      {"a file the game may not open at the lock's name",
       plant([](const std::string& l, const std::string&) {
         int fd = ::open(l.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0);
         return fd < 0 ? -1 : ::close(fd);
       }),
       noOverride},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.prefix.empty() && ::access(c.prefix[0].c_str(), X_OK) != 0) {
      std::cout << "[ skipped case ] " << c.what << ": running as root and no " << c.prefix[0] << "\n";
      continue;
    }
    test::TempDir t;
    const std::string elsewhere = t / "someone-elses-file";
    WriteText(elsewhere, "precious");

    Game first(t / "data", {"--scene", "MenuScene"});
    ASSERT_TRUE(first.Ask("frames 5")["ok"].b);
    ASSERT_TRUE(SaveAtVolume(first, "0.25"));
    const std::string dir = c.change(t / "data", elsewhere);
    ASSERT_NE(dir, "") << std::strerror(errno);
    const bool saveKept = fs::exists(dir + "/save.dat");

    std::vector<std::string> args = c.prefix;
    for (const char* a : {STAIRFALL_BINARY, "--headless", "--automation", "--scene", "MenuScene", "--data-dir"})
      args.push_back(a);
    args.push_back(dir);
    test::Child second(args);
    auto ask = [&](const std::string& command) {
      std::string line;
      Json j;
      std::string error;
      if (second.Send(command) && second.ReadLine(line)) test::JsonReader::Parse(line, j, error);
      return j;
    };
    ASSERT_TRUE(ask("frames 5")["ok"].b) << second.Stderr();
    EXPECT_EQ(ask("playerdata")["playerdata"]["volume_bgm"].n, saveKept ? 0.25 : PlayerData{}.volume_bgm)
        << "it plays from the saved record";
    for (const char* command : {"click btn_setting", "slide slider_bgm 0.75", "click btn_closeSetting"})
      EXPECT_TRUE(ask(command)["ok"].b) << command;
    EXPECT_NE(ask("savefile")["savefile"]["volume_bgm"].n, 0.75) << "the second game wrote the file\n"
                                                                   << second.Stderr();
    second.Send("quit");
    second.CloseInput();
    second.ReadRest();
    EXPECT_EQ(second.Wait(), 0);
    const std::string err = second.Stderr();
    EXPECT_NE(err.find("Another game is already running on the data directory " + dir +
                       "; this one plays without saving, so that the other one's progress is kept."),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Progress is not saved to " + dir + "/save.dat (another game is running on " + dir + ")."),
              std::string::npos)
        << err;

    // The first game saves on, into its folder wherever it is; its progress is what stays.
    ASSERT_TRUE(SaveAtVolume(first, "0.5"));
    EXPECT_EQ(first.Quit(), 0);
    Game later(dir, {"--scene", "MenuScene"});
    EXPECT_EQ(later.Ask("savefile")["savefile"]["volume_bgm"].n, 0.5);
    later.Quit();
    EXPECT_EQ(ReadText(elsewhere), "precious");
  }
}

TEST(OneGamePerDataDirectory, AFolderThatCannotBeOpenedIsNeitherReadNorWritten) {
  // The data directory's own name is a link to a folder of someone else's, with a save in it:
  // the game does not go through it, reads nothing there and writes nothing.
  test::TempDir t;
  const std::string theirs = t / "their-folder";
  ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
  PlayerData their;
  their.coin = 999;
  const std::vector<uint8_t> bytes = EncodePlayerData(their);
  WriteText(theirs + "/save.dat", std::string(bytes.begin(), bytes.end()));
  const std::string dir = t / "data";
  ASSERT_EQ(::symlink(theirs.c_str(), dir.c_str()), 0);

  Game game(dir, {"--scene", "MenuScene"});
  EXPECT_EQ(game.Ask("playerdata")["playerdata"]["coin"].n, 0) << "their record was loaded";
  ASSERT_TRUE(SaveAtVolume(game, "0.25"));
  EXPECT_EQ(game.Quit(), 0);
  const std::string err = game.Stderr();
  EXPECT_NE(err.find("Cannot write to the data directory " + dir + " (cannot open " + dir +
                     ": a link, which is not followed); progress will not be saved."),
            std::string::npos)
      << err;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(theirs)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"save.dat"}) << "a file was made in their folder";
  EXPECT_EQ(ReadText(theirs + "/save.dat"), std::string(bytes.begin(), bytes.end()));
}

TEST(OneGamePerDataDirectory, GamesBesideTheHolderLeaveNothingBehind) {
  // The holder runs and logs; games start and end beside it; the holder logs again. Its file is
  // still `stairfall.log`, with both lines. Each other game had a log of its own, removed as it
  // ended, but for the one that ended in an error: that one is kept and its last line names it.
  // A game beside the holder that shares its picture puts it in the temporary folder.
  test::TempDir t;
  const std::string dir = t / "data";
  const std::string log = dir + "/stairfall.log";
  const std::string tmp = t / "tmp";
  ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
  Game holder(dir, {"--scene", "MenuScene"});
  ASSERT_FALSE(holder.Ask("frames holder-before")["ok"].b);  // a refused command is logged
  for (int i = 0; i < 2; ++i) {
    test::RunResult r = test::RunGame({"--headless", "--frames", "3", "--data-dir", dir});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  test::RunResult failed =
      test::RunGame({"--headless", "--frames", "3", "--screenshot", "/dev/full", "--data-dir", dir});
  EXPECT_EQ(failed.status, 1) << failed.err;
  {
    Game sharer(dir, {}, {"TMPDIR=" + tmp});
    PlayToGameOver(sharer);
    EXPECT_TRUE(sharer.Ask("click btn_share")["ok"].b);
    sharer.Ask("frames 10");
    EXPECT_EQ(sharer.Quit(), 0);
  }
  ASSERT_FALSE(holder.Ask("frames holder-after")["ok"].b);
  const std::string text = ReadText(log);
  EXPECT_NE(text.find("holder-before"), std::string::npos) << text.substr(0, 2000);
  EXPECT_NE(text.find("holder-after"), std::string::npos) << text.substr(0, 2000);
  EXPECT_FALSE(fs::exists(log + ".1")) << "the holder's log was rotated by another game";
  EXPECT_FALSE(fs::exists(dir + "/screenshot.png")) << "a game beside the holder shared into its folder";
  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name != "stairfall.log" && name.rfind("stairfall.", 0) == 0) kept.push_back(e.path().string());
  }
  ASSERT_EQ(kept.size(), 1u) << "only the log of the game that failed stays";
  const std::string line = "stairfall: this game's log is kept in " + kept[0];
  EXPECT_EQ(Lines(failed.err).back(), line) << failed.err;
  EXPECT_EQ(Lines(ReadText(kept[0])).back(), line);
  EXPECT_NE(ReadText(kept[0]).find("Another game is already running"), std::string::npos);
  int pictures = 0;
  for (const auto& e : fs::recursive_directory_iterator(tmp))
    pictures += e.path().filename() == "screenshot.png" && fs::file_size(e.path()) > 0 ? 1 : 0;
  EXPECT_EQ(pictures, 1) << "the shared picture is in the temporary folder";
  EXPECT_EQ(holder.Quit(), 0);

  test::RunResult next = test::RunGame({"--headless", "--frames", "3", "--data-dir", dir});
  EXPECT_EQ(next.status, 0) << next.err;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  std::string names;
  for (const std::string& n : left) names += n + " ";
  EXPECT_EQ(names, "save.dat stairfall.log stairfall.log.1 ") << "the next holder tidies the others' logs";
  EXPECT_NE(ReadText(log + ".1").find("holder-after"), std::string::npos) << "the holder's log is the previous one";
}

// --- names the game writes --------------------------------------------------------------------------

TEST(PlantedLinks, NoLinkUnderANameTheGameWritesIsFollowed) {
  struct Case {
    const char* name;  // in the data directory, a link to a file of someone else's
    const char* what;
  };
  // (A link at `.lock` is one of the locks that cannot be taken, in OneGamePerDataDirectory.)
  const Case cases[] = {
      {"save.dat", "the save file itself: replaced by the new record, the link's target untouched"},
      {"save.dat.tmp", "the old fixed temporary name of a save"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir t;
    const std::string dir = t / "data";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    const std::string target = t / "someone-elses-file";
    WriteText(target, "precious");
    ASSERT_EQ(::symlink(target.c_str(), (dir + "/" + c.name).c_str()), 0);

    Game game(dir, {"--scene", "MenuScene"});
    ASSERT_TRUE(game.Ask("frames 5")["ok"].b) << c.what;
    ASSERT_TRUE(SaveAtVolume(game, "0.25")) << c.what;
    EXPECT_EQ(game.Ask("savefile")["savefile"]["volume_bgm"].n, 0.25) << c.what << "\n" << game.Stderr();
    EXPECT_EQ(game.Quit(), 0);
    EXPECT_EQ(ReadText(target), "precious") << c.what << "\n" << game.Stderr();
    EXPECT_FALSE(fs::is_symlink(dir + "/save.dat")) << c.what;
  }
}

TEST(PlantedLinks, NoLinkOrStrangeNameOnTheWayToARecordingOrAPictureIsFollowed) {
  // A run is played to its end, its picture shared, and the game quits (which records the run),
  // with something planted on the way: the folder of recordings, or a file in it, or the picture.
  struct Case {
    const char* what;
    std::function<int(const std::string& dir, const std::string& theirs)> plant;
    const char* said;  // a part of the one line that refuses it ("" when the game's own file replaces it)
  };
  auto linkTo = [](const char* name) {
    return [name](const std::string& d, const std::string& theirs) {
      if (std::string(name).rfind("runs/", 0) == 0 && ::mkdir((d + "/runs").c_str(), 0700) != 0) return -1;
      return ::symlink(theirs.c_str(), (d + "/" + name).c_str());
    };
  };
  const Case cases[] = {
      {"runs/ a link to their folder",
       [](const std::string& d, const std::string& theirs) {
         return ::symlink(fs::path(theirs).parent_path().c_str(), (d + "/runs").c_str());
       },
       "Run not recorded: cannot open %s/runs: a link, which is not followed"},
      {"runs a FIFO", [](const std::string& d, const std::string&) { return ::mkfifo((d + "/runs").c_str(), 0600); },
       "Run not recorded: cannot open %s/runs: not a folder"},
      {"runs a file", [](const std::string& d, const std::string&) { return ::close(::creat((d + "/runs").c_str(), 0600)); },
       "Run not recorded: cannot open %s/runs: not a folder"},
      {"runs/last.run a link", linkTo("runs/last.run"), ""},
      {"runs/best-classic.run a link", linkTo("runs/best-classic.run"), ""},
      {"screenshot.png a link", linkTo("screenshot.png"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir t;
    const std::string dir = t / "data";
    const std::string theirFolder = t / "theirs";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(theirFolder.c_str(), 0700), 0);
    const std::string theirs = theirFolder + "/last.run";
    WriteText(theirs, "precious");
    // A name that the holder's start-up clean-up removes in runs/: not through a link.
    WriteText(theirFolder + "/last.run.tmp-abcdef", "theirs too");
    ASSERT_EQ(c.plant(dir, theirs), 0) << std::strerror(errno);

    Game game(dir);
    PlayToGameOver(game);
    EXPECT_TRUE(game.Ask("click btn_share")["ok"].b);
    game.Ask("frames 10");
    EXPECT_EQ(game.Quit(), 0);
    const std::string err = game.Stderr();
    if (*c.said) {
      char said[512];
      std::snprintf(said, sizeof said, c.said, dir.c_str());
      EXPECT_NE(err.find(said), std::string::npos) << err;
    } else {
      EXPECT_NE(err.find("Run recorded: " + dir + "/runs/last.run"), std::string::npos) << err;
    }
    EXPECT_EQ(ReadText(theirs), "precious");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(theirFolder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"last.run", "last.run.tmp-abcdef"})) << "their folder was written";
    for (const char* name : {"runs/last.run", "runs/best-classic.run", "screenshot.png"})
      EXPECT_FALSE(fs::is_symlink(dir + "/" + name)) << name << " is still a link";
  }
}

TEST(PlantedLinks, TheFolderAndTheSaveThatTheGameMakesArePrivate) {
  test::TempDir t;
  const std::string dir = t / "new/data";
  test::RunResult r = test::RunGame({"--headless", "--frames", "3", "--data-dir", dir});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const auto& [path, mode] : {std::pair{t / "new", 0700u}, {dir, 0700u}, {dir + "/save.dat", 0600u}}) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 0777, mode) << path;
  }
}

TEST(PlantedLinks, ALinkAtTheSaveIsKeptAsideUnreadEvenWhenItLeadsToASave) {
  // Someone else's save, whole and valid, and a link to it at this folder's save name.
  test::TempDir t;
  const std::string dir = t / "data";
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const std::string theirs = t / "their-save.dat";
  PlayerData their;
  their.coin = 999;
  their.progress_lv = 42;
  const std::vector<uint8_t> bytes = EncodePlayerData(their);
  WriteText(theirs, std::string(bytes.begin(), bytes.end()));
  const std::string save = dir + "/save.dat";
  ASSERT_EQ(::symlink(theirs.c_str(), save.c_str()), 0);
  // Whatever opens their file from now on is seen.
  int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, theirs.c_str(), IN_OPEN | IN_ACCESS | IN_MODIFY), 0);

  Game game(dir, {"--scene", "MenuScene"});
  const Json mine = game.Ask("playerdata")["playerdata"];
  EXPECT_EQ(mine["coin"].n, 0) << "their record was loaded";
  EXPECT_EQ(mine["progress_lv"].n, 1);
  EXPECT_EQ(game.Quit(), 0);
  const std::string err = game.Stderr();
  EXPECT_NE(err.find("The save file " + save + " could not be loaded (cannot read " + save +
                     ": a link, which is not followed); it was moved to " + save + ".bad-"),
            std::string::npos)
      << err;

  char events[4096];
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "their file was opened";
  ::close(watch);
  EXPECT_EQ(ReadText(theirs), std::string(bytes.begin(), bytes.end()));
  EXPECT_FALSE(fs::is_symlink(save)) << "a new save of its own in its place";
  int keptLinks = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("save.dat.bad-", 0) == 0 && fs::is_symlink(e.symlink_status()))
      keptLinks += fs::read_symlink(e.path()) == theirs ? 1 : 0;
  EXPECT_EQ(keptLinks, 1) << "the link is kept aside as it was";
}

// In a folder that anyone may write (0777, no sticky bit), another user's process turns every
// temporary file of the shared picture, or of the save, into a link to a file of theirs as soon
// as it appears.
TEST(PlantedLinks, ASwappedTemporaryFileNeverWritesThroughTheLinkAndTheLogSaysWhatIsLeft) {
  struct Case {
    const char* name;  // the file whose temporary files are swapped
    bool share;        // shares the picture (else saves a setting)
  };
  const Case cases[] = {{"screenshot.png", true}, {"save.dat", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir t;
    const std::string dir = t / "data";
    ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    const std::string target = t / "someone-elses-file";
    WriteText(target, "precious");

    Game game(dir, c.share ? std::vector<std::string>{} : std::vector<std::string>{"--scene", "MenuScene"});
    if (c.share) PlayToGameOver(game);
    else ASSERT_TRUE(game.Ask("frames 5")["ok"].b);

    int swaps[2];
    ASSERT_EQ(::pipe(swaps), 0);
    pid_t swapper = ::fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
      ::close(swaps[0]);
      const std::string prefix = std::string(c.name) + ".tmp-";
      for (;;) {
        DIR* d = ::opendir(dir.c_str());
        if (!d) continue;
        while (dirent* e = ::readdir(d)) {
          if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
          const std::string path = dir + "/" + e->d_name;
          struct stat st {};
          if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0 &&
              ::symlink(target.c_str(), path.c_str()) == 0 && ::write(swaps[1], "s", 1) < 0)
            ::_exit(1);
        }
        ::closedir(d);
      }
    }
    ::close(swaps[1]);

    const int tries = 20;
    int done = 0;
    for (int i = 0; i < tries; ++i) {
      if (c.share) done += game.Ask("click btn_share")["ok"].b ? 1 : 0;
      else done += SaveAtVolume(game, i % 2 ? "0.25" : "0.75") ? 1 : 0;
      game.Ask("frames 2");
    }
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    ::fcntl(swaps[0], F_SETFL, O_NONBLOCK);
    char buf[256];
    long swapped = 0;
    for (ssize_t n; (n = ::read(swaps[0], buf, sizeof buf)) > 0;) swapped += n;
    ::close(swaps[0]);
    EXPECT_EQ(game.Quit(), 0);

    EXPECT_EQ(done, tries);
    EXPECT_GT(swapped, 0) << "the swapper never caught a temporary file";
    const std::string after = ReadText(target);
    EXPECT_TRUE(after == "precious") << "their file now holds " << after.size() << " bytes, after " << swapped
                                     << " swaps\n"
                                     << game.Stderr().substr(0, 2000);
    const std::string file = dir + "/" + c.name;
    EXPECT_FALSE(fs::is_symlink(file)) << "a link stays under the file's name";
    // The last word on a failed save is true of what is on disk.
    const std::vector<std::string> lines = Lines(game.Stderr());
    std::string lastFailure;
    for (const std::string& line : lines)
      if (line.rfind("The game could not be saved to ", 0) == 0) lastFailure = line;
    if (!c.share && !lastFailure.empty() && !fs::exists(file)) {
      EXPECT_NE(lastFailure.find("no save file is left there"), std::string::npos) << lastFailure;
    }
    std::cout << "[ swaps ] " << c.name << ": " << tries << " writes, " << swapped
              << " temporary files swapped for a link\n";
  }
}

// --- a FIFO as the save file --------------------------------------------------------------------------

TEST(SaveFileKinds, AnythingButARegularFileIsKeptAsideAndTheGameStarts) {
  struct Case {
    const char* what;
    int (*make)(const char* path);
    const char* reason;
  };
  const Case cases[] = {
      {"a FIFO (opening it would wait for a writer for ever)", [](const char* p) { return ::mkfifo(p, 0600); },
       "not a regular file"},
      {"a directory", [](const char* p) { return ::mkdir(p, 0700); }, "not a regular file"},
      {"a link that leads nowhere (not the same as no save)", [](const char* p) { return ::symlink("/nowhere/save.dat", p); },
       "a link, which is not followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir t;
    const std::string dir = t / "data";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    const std::string save = dir + "/save.dat";
    ASSERT_EQ(c.make(save.c_str()), 0);
    test::Child game({STAIRFALL_BINARY, "--headless", "--frames", "3", "--data-dir", dir});
    game.CloseInput();
    game.ReadRest();
    ASSERT_EQ(game.Wait(), 0) << "the game did not start and end\n" << game.Stderr();
    const std::string err = game.Stderr();
    EXPECT_NE(err.find("The save file " + save + " could not be loaded (cannot read " + save + ": " + c.reason +
                       "); it was moved to " + save + ".bad-"),
              std::string::npos)
        << err;
    struct stat st {};
    ASSERT_EQ(::lstat(save.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "a new record is saved in its place";
  }
}

// --- writes that fail ---------------------------------------------------------------------------------

TEST(ScreenshotWrites, AFailedWriteIsAFailureAndANameWithANulIsRefused) {
  test::TempDir t;
  Game game(t / "data", {"--scene", "MenuScene"});
  ASSERT_TRUE(game.Ask("frames 2")["ok"].b);
  struct Case {
    std::string command;
    const char* reason;  // a part of the error
  };
  const std::string cut = t / "shot";
  const Case cases[] = {
      {"screenshot /dev/full", "No space left on device"},
      {"screenshot " + cut + std::string("\0.png", 5), "a file name cannot hold a NUL byte"},
      {"screenshot " + (t / "no/such/folder/shot.png"), "No such file or directory"},
  };
  for (const Case& c : cases) {
    Json a = game.Ask(c.command);
    EXPECT_FALSE(a["ok"].b) << c.command;
    EXPECT_NE(a["error"].s.find(c.reason), std::string::npos) << a["error"].s;
  }
  EXPECT_FALSE(fs::exists(cut)) << "the name cut at the NUL was written";
  // A good name still works afterwards.
  EXPECT_TRUE(game.Ask("screenshot " + (t / "shot.png"))["ok"].b);
  EXPECT_EQ(game.Quit(), 0);

  test::RunResult r =
      test::RunGame({"--headless", "--frames", "2", "--screenshot", "/dev/full", "--data-dir", t / "data"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write /dev/full"), std::string::npos) << r.err;
}

// --- automation input ---------------------------------------------------------------------------------

bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

TEST(AutomationInput, ALongLineIsRefusedAndSkippedAndTheNextLineAnswered) {
  test::TempDir t;
  Game game(t / "data");
  // Four megabytes in one line, no newline until the end: refused once, skipped to its end.
  const std::string huge = "get " + std::string(4u << 20, 'x');
  const std::string answer = game.AskRaw(huge);
  Json a;
  std::string error;
  ASSERT_TRUE(test::JsonReader::Parse(answer, a, error)) << error;
  EXPECT_FALSE(a["ok"].b);
  EXPECT_NE(a["error"].s.find("the line is longer than 65536 bytes"), std::string::npos) << a["error"].s;
  EXPECT_EQ(game.Ask("scene")["scene"].s, "IntroScene") << "the next line is a command of its own";

  // Under the limit, a bad command quotes its input cut short, in the answer and the log.
  const std::string longName = "click " + std::string(60000, 'y');
  const std::string refused = game.AskRaw(longName);
  EXPECT_NE(refused.find("\"ok\":false"), std::string::npos);
  EXPECT_LT(refused.size(), 2000u) << "the answer echoes the whole line";
  EXPECT_EQ(game.Quit(), 0);
  EXPECT_LT(game.Stderr().size(), 20000u) << "the log echoes the whole line";
}

TEST(AutomationInput, AnswersAreValidUtf8JsonWhateverBytesCameIn) {
  test::TempDir t;
  Game game(t / "data");
  struct Case {
    const char* what;
    std::string bytes;       // the argument of `get`, named back in the error
    std::string shownAs;     // how the answer's error quotes it
    std::string after = "cd";  // what follows it ("": it ends the error text)
  };
  const std::string bad = "\xEF\xBF\xBD";  // U+FFFD
  const Case cases[] = {
      {"line and paragraph separators", "\xE2\x80\xA8\xE2\x80\xA9", "\xE2\x80\xA8\xE2\x80\xA9"},
      {"a stray continuation byte", "\x80", bad},
      {"a sequence cut short", "\xC3", bad},
      {"an overlong slash", "\xC0\xAF", bad + bad},
      {"a surrogate", "\xED\xA0\x80", bad + bad + bad},
      {"past U+10FFFF", "\xF4\x90\x80\x80", bad + bad + bad + bad},
      {"a byte that starts nothing", "\xFF", bad},
      {"a control character", "\x01", "\x01"},
      {"good text stays as it is", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"a two-byte character ends the text", "\xC3\xA9", "\xC3\xA9", ""},
      {"a four-byte character ends the text", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string line = game.AskRaw("get ab" + c.bytes + c.after);
    EXPECT_TRUE(ValidUtf8(line)) << line;
    // A reader that splits lines at U+2028 or U+2029 still sees one answer.
    EXPECT_EQ(line.find("\xE2\x80\xA8"), std::string::npos) << line;
    EXPECT_EQ(line.find("\xE2\x80\xA9"), std::string::npos) << line;
    Json a;
    std::string error;
    ASSERT_TRUE(test::JsonReader::Parse(line, a, error)) << error << ": " << line;
    EXPECT_FALSE(a["ok"].b);
    EXPECT_NE(a["error"].s.find("ab" + c.shownAs + c.after), std::string::npos) << a["error"].s;
  }
  // The log hands the lines back through the same quoting.
  const std::string log = game.AskRaw("log");
  EXPECT_TRUE(ValidUtf8(log)) << log;
  EXPECT_EQ(log.find("\xE2\x80\xA8"), std::string::npos) << log;
  EXPECT_EQ(game.Quit(), 0);
}

TEST(AutomationInput, WaitsAndFramesAreBoundedByAnHourAndTheRefusalSaysTheBound) {
  test::TempDir t;
  Game game(t / "data");
  // Past an hour of game time a command would keep the game busy for hours (or, at 2^53 frames,
  // for ever) without answering: refused at once, naming the bound.
  struct Case {
    std::string command;
    const char* bound;  // a part of the refusal
  };
  const char* seconds = "wait takes at most 3600 seconds (an hour of game time)";
  const char* frames = "frames takes at most 216000 frames (an hour of game time)";
  const Case cases[] = {
      {"wait " + std::string(40, '9'), seconds},
      {"wait 1" + std::string(39, '0'), seconds},
      {"wait 150119987579016", seconds},
      {"wait 150119987579017", seconds},
      {"wait 3600.001", seconds},
      {"wait 1e308", "wait needs one number of seconds"},
      {"frames 9007199254740992", frames},
      {"frames 9007199254740993", frames},
      {"frames " + std::string(40, '9'), frames},
      {"frames 216001", frames},
  };
  for (const Case& c : cases) {
    const std::string line = game.AskRaw(c.command);
    Json a;
    std::string error;
    ASSERT_TRUE(test::JsonReader::Parse(line, a, error)) << c.command << ": no answer";
    EXPECT_FALSE(a["ok"].b) << c.command;
    EXPECT_NE(a["error"].s.find(c.bound), std::string::npos) << c.command << ": " << a["error"].s;
  }
  EXPECT_TRUE(game.Ask("wait 0.5")["ok"].b) << "a wait in the bound still runs";
  EXPECT_TRUE(game.Ask("frames 30")["ok"].b) << "frames in the bound still run";
  EXPECT_EQ(game.Quit(), 0);
}

}  // namespace
}  // namespace sf
