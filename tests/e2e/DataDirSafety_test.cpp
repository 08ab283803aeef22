// The built game against what another program, another copy of the game or a careless script can
// do to it: a second game on the same data directory, links planted under the names the game
// writes, a FIFO in the save file's place, writes that fail, and automation input that is huge
// or no text at all. Nothing the first game saved is lost, nothing outside the folder is touched,
// and every answer is one line of valid UTF-8 JSON.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// --- names the game writes --------------------------------------------------------------------------

TEST(PlantedLinks, NoLinkUnderANameTheGameWritesIsFollowed) {
  struct Case {
    const char* name;  // in the data directory, a link to a file of someone else's
    const char* what;
    const char* says = nullptr;  // what the log must say about it, if anything
  };
  const Case cases[] = {
      {"save.dat", "the save file itself: replaced by the new record, the link's target untouched"},
      {"save.dat.tmp", "the old fixed temporary name of a save"},
      // Taken through the link, the lock would hold on the other file and say nothing.
      {".lock", "the lock file: the game says it cannot lock and saves as before", "Cannot lock the data directory"},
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
    if (c.says) {
      EXPECT_NE(game.Stderr().find(c.says), std::string::npos) << c.what << "\n" << game.Stderr();
    }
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
    game.ReadRest(5000);
    ASSERT_EQ(game.Wait(5000), 0) << "the game did not start and end\n" << game.Stderr();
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
    Json a;
    std::string error;
    ASSERT_TRUE(test::JsonReader::Parse(line, a, error)) << error << ": " << line;
    EXPECT_FALSE(a["ok"].b);
    EXPECT_NE(a["error"].s.find("ab" + c.shownAs + c.after), std::string::npos) << a["error"].s;
  }
  // The log hands the lines back through the same quoting.
  const std::string log = game.AskRaw("log");
  EXPECT_TRUE(ValidUtf8(log)) << log;
  EXPECT_EQ(game.Quit(), 0);
}

}  // namespace
}  // namespace sf
