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
  explicit Game(const std::string& dataDir, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args{STAIRFALL_BINARY, "--headless", "--automation", "--data-dir", dataDir};
    args.insert(args.end(), more.begin(), more.end());
    child_ = std::make_unique<test::Child>(args);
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

TEST(OneGamePerDataDirectory, AGameThatCannotTakeTheLockNeverWrites) {
  // The first game holds the lock; then its lock file is moved away (the first keeps its lock
  // on it) and something no game can lock is put in its place. A game started then must behave
  // as a second game does: play from the saved record, say why, and write nothing.
  struct Case {
    const char* what;
    std::function<int(const std::string& lock, const std::string& elsewhere)> make;
    std::vector<std::string> prefix;  // runs the second game under this (empty: directly)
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
  // A file the game may not open: mode 000, which binds root too once the process has no
  // capability to override file modes.
  std::vector<std::string> noOverride;
  if (::geteuid() == 0) noOverride = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
  const Case cases[] = {
      {"a directory", [](const std::string& l, const std::string&) { return ::mkdir(l.c_str(), 0700); }, {}},
      {"a link", [](const std::string& l, const std::string& e) { return ::symlink(e.c_str(), l.c_str()); }, {}},
      {"a FIFO", [](const std::string& l, const std::string&) { return ::mkfifo(l.c_str(), 0600); }, {}},
      {"a socket", socketAt, {}},
      {"a file the game may not open",
       [](const std::string& l, const std::string&) {
         int fd = ::open(l.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0);
         return fd < 0 ? -1 : ::close(fd);
       },
       noOverride},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.prefix.empty() && ::access(c.prefix[0].c_str(), X_OK) != 0) {
      std::cout << "[ skipped case ] " << c.what << ": running as root and no " << c.prefix[0] << "\n";
      continue;
    }
    test::TempDir t;
    const std::string dir = t / "data";
    const std::string lock = dir + "/.lock";
    const std::string elsewhere = t / "someone-elses-file";
    WriteText(elsewhere, "precious");

    Game first(dir, {"--scene", "MenuScene"});
    ASSERT_TRUE(first.Ask("frames 5")["ok"].b);
    ASSERT_TRUE(SaveAtVolume(first, "0.25"));
    ASSERT_EQ(::rename(lock.c_str(), (t / "old-lock").c_str()), 0);
    ASSERT_EQ(c.make(lock, elsewhere), 0) << std::strerror(errno);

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
    EXPECT_EQ(ask("playerdata")["playerdata"]["volume_bgm"].n, 0.25) << "it plays from the saved record";
    for (const char* command : {"click btn_setting", "slide slider_bgm 0.75", "click btn_closeSetting"})
      EXPECT_TRUE(ask(command)["ok"].b) << command;
    EXPECT_EQ(ask("savefile")["savefile"]["volume_bgm"].n, 0.25) << "the second game wrote the file\n"
                                                                   << second.Stderr();
    second.Send("quit");
    second.CloseInput();
    second.ReadRest();
    EXPECT_EQ(second.Wait(), 0);
    const std::string err = second.Stderr();
    EXPECT_NE(err.find("Cannot lock the data directory " + dir + " (cannot "), std::string::npos) << err;
    EXPECT_NE(err.find("this one plays without saving, so that the progress of another game on it is kept."),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Progress is not saved to " + dir + "/save.dat (the data directory cannot be locked: "),
              std::string::npos)
        << err;

    // The first game's progress is what stays.
    ASSERT_TRUE(SaveAtVolume(first, "0.5"));
    EXPECT_EQ(first.Quit(), 0);
    Game later(dir, {"--scene", "MenuScene"});
    EXPECT_EQ(later.Ask("savefile")["savefile"]["volume_bgm"].n, 0.5);
    later.Quit();
    EXPECT_EQ(ReadText(elsewhere), "precious");
  }
}

TEST(OneGamePerDataDirectory, GamesBesideTheHolderLeaveItsLogAlone) {
  // The holder runs and logs; three games start and end beside it; the holder logs again. Its
  // file is still `stairfall.log`, with both lines; each other game had a file of its own, and
  // the next holder removes those.
  test::TempDir t;
  const std::string dir = t / "data";
  const std::string log = dir + "/stairfall.log";
  Game holder(dir, {"--scene", "MenuScene"});
  ASSERT_FALSE(holder.Ask("frames holder-before")["ok"].b);  // a refused command is logged
  for (int i = 0; i < 3; ++i) {
    test::RunResult r = test::RunGame({"--headless", "--frames", "3", "--data-dir", dir});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  ASSERT_FALSE(holder.Ask("frames holder-after")["ok"].b);
  const std::string text = ReadText(log);
  EXPECT_NE(text.find("holder-before"), std::string::npos) << text.substr(0, 2000);
  EXPECT_NE(text.find("holder-after"), std::string::npos) << text.substr(0, 2000);
  EXPECT_FALSE(fs::exists(log + ".1")) << "the holder's log was rotated by another game";
  int others = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == "stairfall.log" || name.rfind("stairfall.", 0) != 0) continue;
    ++others;
    EXPECT_NE(ReadText(e.path().string()).find("Another game is already running"), std::string::npos) << name;
    EXPECT_LE(fs::file_size(e.path()), 1u << 20) << name;
  }
  EXPECT_EQ(others, 3) << "one log for each game beside the holder";
  EXPECT_EQ(holder.Quit(), 0);

  test::RunResult next = test::RunGame({"--headless", "--frames", "3", "--data-dir", dir});
  EXPECT_EQ(next.status, 0) << next.err;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  std::string names;
  for (const std::string& n : left) names += n + " ";
  EXPECT_EQ(names, ".lock save.dat stairfall.log stairfall.log.1 ") << "the next holder tidies the others' logs";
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
// temporary file of the shared picture into a link to a file of theirs as soon as it appears.
TEST(PlantedLinks, ASwappedTemporaryPictureNeverWritesThroughTheLink) {
  test::TempDir t;
  const std::string dir = t / "data";
  ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  const std::string target = t / "someone-elses-file";
  WriteText(target, "precious");

  int swaps[2];
  ASSERT_EQ(::pipe(swaps), 0);
  pid_t swapper = ::fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    ::close(swaps[0]);
    const std::string prefix = "screenshot.png.tmp-";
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

  Game game(dir);
  PlayToGameOver(game);
  const int tries = 20;
  int clicked = 0;
  for (int i = 0; i < tries; ++i) {
    clicked += game.Ask("click btn_share")["ok"].b ? 1 : 0;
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

  EXPECT_EQ(clicked, tries);
  EXPECT_GT(swapped, 0) << "the swapper never caught a temporary file";
  const std::string after = ReadText(target);
  EXPECT_TRUE(after == "precious") << "their file now holds " << after.size() << " bytes, after " << swapped
                                   << " swaps\n"
                                   << game.Stderr().substr(0, 2000);
  EXPECT_FALSE(fs::is_symlink(dir + "/screenshot.png")) << "a link stays under the picture's name";
  std::cout << "[ shares ] " << tries << " shares, " << swapped << " temporary files swapped for a link\n";
}

// --- a FIFO as the save file --------------------------------------------------------------------------

TEST(SaveFileKinds, AnythingButARegularFileIsKeptAsideAndTheGameStarts) {
  struct Case {
    const char* what;
    int (*make)(const char* path);
  };
  const Case cases[] = {
      {"a FIFO (opening it would wait for a writer for ever)", [](const char* p) { return ::mkfifo(p, 0600); }},
      {"a directory", [](const char* p) { return ::mkdir(p, 0700); }},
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
    EXPECT_NE(err.find("The save file " + save + " could not be loaded (cannot read " + save +
                       ": not a regular file); it was moved to " + save + ".bad-"),
              std::string::npos)
        << err;
    struct stat st {};
    ASSERT_EQ(::stat(save.c_str(), &st), 0);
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

TEST(AutomationInput, EveryNumberOfSecondsIsBoundedAndTheRefusalSaysTheBound) {
  test::TempDir t;
  Game game(t / "data");
  // 2^53 frames of 1/60 s, as `frames` takes at most; more would never end (the game's clock
  // stops reaching the end), and the game would answer nothing again.
  const std::string most = "150119987579016";
  const std::string cases[] = {std::string(40, '9'), "1" + std::string(39, '0'), "150119987579017", "1e308"};
  for (const std::string& seconds : cases) {
    const std::string line = game.AskRaw("wait " + seconds);
    Json a;
    std::string error;
    ASSERT_TRUE(test::JsonReader::Parse(line, a, error)) << "wait " << seconds << ": no answer";
    EXPECT_FALSE(a["ok"].b) << seconds;
    if (seconds != "1e308") {
      EXPECT_NE(a["error"].s.find("at most " + most + " seconds"), std::string::npos) << a["error"].s;
    }
  }
  EXPECT_TRUE(game.Ask("wait 0.5")["ok"].b) << "a wait in the bound still runs";
  EXPECT_EQ(game.Quit(), 0);
}

}  // namespace
}  // namespace sf
