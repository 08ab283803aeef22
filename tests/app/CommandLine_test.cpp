// The command line: the parser on its own (a table of argument lists), then the built game's
// exit status and messages for the start-up failures a player can run into.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>

#include "app/CommandLine.h"
#include "app/Launch.h"
#include "app/Startup.h"
#include "platform/services/Services.h"
#include "support/AssetRoot.h"
#include "support/Process.h"

namespace sf {
namespace {

using test::RunGame;
using test::TempDir;

// Rows are brace lists in member order, so a new member belongs at the end and needs a default, or
// the existing rows stop matching.
struct ParseCase {
  const char* what;
  std::vector<std::string> args;
  /// Empty: the arguments are fine (and `check` holds); else a word the error must name.
  std::string errorNames;
  // Left out by the rows that expect an error. The loop tests it before the call, because calling
  // an empty std::function throws.
  std::function<bool(const CommandLineOptions&)> check = {};
};

// Each row is parsed on its own, so a row's options start from the defaults. The two seed rows,
// 9007199254740992 accepted and 9007199254740993 refused, pin the upper limit from both sides.
TEST(CommandLine, ParsesGoodFlagsAndNamesTheBadOne) {
  const ParseCase cases[] = {
      {"no flags: a window, ads ready, no limit", {}, "",
       [](auto& o) { return !o.headless && !o.automation && o.adsReady && o.frames == -1 && !o.hasSeed; }},
      {"a headless automation run", {"--headless", "--automation", "--data-dir", "/tmp/x"}, "",
       [](auto& o) { return o.headless && o.automation && o.dataDir == "/tmp/x"; }},
      {"value after '='", {"--seed=42", "--frames=0"}, "", [](auto& o) { return o.hasSeed && o.seed == 42 && o.frames == 0; }},
      {"ads none", {"--ads", "none"}, "", [](auto& o) { return !o.adsReady; }},
      {"clock", {"--clock", "1700000000.5"}, "", [](auto& o) { return o.hasClock && o.clock == 1700000000.5; }},
      {"screenshot with frames", {"--frames", "3", "--screenshot", "a.png"}, "",
       [](auto& o) { return o.frames == 3 && o.screenshot == "a.png"; }},
      {"a scene for the gallery", {"--scene", "MainScene", "--fullscreen", "--autoplay"}, "",
       [](auto& o) { return o.scene == "MainScene" && o.fullscreen && o.autoplay; }},

      {"unknown flag", {"--headless", "--bogus"}, "--bogus"},
      {"unknown flag with a value", {"--colour=red"}, "--colour"},
      {"short flag", {"-h"}, "-h"},
      {"stray argument", {"play"}, "play"},
      {"missing value at the end", {"--seed"}, "--seed"},
      {"missing value before another flag", {"--data-dir", "--headless"}, "--data-dir"},
      {"a flag after a flag that wants a value is not its value", {"--run", "--autoplay"}, "--run"},
      {"a value after '=' is a value, whatever it looks like", {"--data-dir=--headless"}, "",
       [](auto& o) { return o.dataDir == "--headless" && !o.headless; }},
      {"empty value", {"--data-dir="}, "--data-dir"},
      {"non-numeric seed", {"--seed", "abc"}, "--seed"},
      {"the largest seed", {"--seed", "9007199254740992"}, "",
       [](auto& o) { return o.hasSeed && o.seed == 9007199254740992u; }},
      {"a seed past the largest says the range", {"--seed", "9007199254740993"}, "from 0 to 9007199254740992"},
      {"negative frames", {"--frames", "-5"}, "--frames"},
      {"frames in exponent form", {"--frames", "1e3"}, "--frames"},
      {"frames with trailing text", {"--frames", "10x"}, "--frames"},
      {"negative clock", {"--clock", "-1"}, "--clock"},
      {"ads other", {"--ads", "sometimes"}, "--ads"},
      {"a switch given a value", {"--headless=yes"}, "--headless"},
      {"screenshot without frames", {"--screenshot", "a.png"}, "--frames"},
  };
  for (const ParseCase& c : cases) {
    CommandLineResult r = ParseCommandLine(c.args);
    if (c.errorNames.empty()) {
      // EXPECT and not ASSERT: one failing row still lets the rows after it run.
      EXPECT_TRUE(r.ok) << c.what << ": " << r.error;
      // After a failed parse the options mean nothing for this row, and checking them would only
      // add a second, misleading failure.
      if (r.ok && c.check) {
        EXPECT_TRUE(c.check(r.options)) << c.what;
      }
    } else {
      EXPECT_FALSE(r.ok) << c.what;
      EXPECT_NE(r.error.find(c.errorNames), std::string::npos) << c.what << ": '" << r.error << "'";
      EXPECT_EQ(r.error.find('\n'), std::string::npos) << c.what << ": the message is one line";
    }
  }
}

// The page's address and the command line go through the same checks: the command line stops
// at the first fault, the page names every bad parameter and keeps the good ones.
TEST(CommandLine, ThePageKeepsTheGoodParametersAndNamesEveryBadOne) {
  // One list for each call, as the number of faults is the point: the same two bad options give
  // one entry on the command line and two from the page.
  std::vector<StartupProblem> desktop, page;
  // The empty scene is met before the bad ads value, so parsing ends there and "often" is never
  // reported. The order of the arguments decides which fault the desktop list holds.
  CommandLineResult d =
      ParseOptions({"--seed", "7", "--scene", "", "--ads", "often", "--autoplay"}, /*page=*/false, desktop);
  // The page form has no dashes, and a switch is written with an empty value: "autoplay=" is what
  // "--autoplay" is on the command line.
  CommandLineResult p = ParseOptions({"seed=7", "scene=", "ads=often", "autoplay="}, /*page=*/true, page);
  EXPECT_FALSE(d.ok);
  // ASSERT, because the next line indexes the list. The same goes for the page's two entries
  // below.
  ASSERT_EQ(desktop.size(), 1u);
  EXPECT_NE(desktop[0].message.find("--scene"), std::string::npos) << desktop[0].message;
  ASSERT_EQ(page.size(), 2u);
  // Both forms must word the fault alike, so the page's message also says "--scene", although the
  // parameter was spelled "scene=".
  EXPECT_EQ(page[0].message, desktop[0].message);
  EXPECT_NE(page[1].message.find("--ads"), std::string::npos) << page[1].message;
  for (const StartupProblem& problem : page) EXPECT_EQ(problem.status, 2);
  // The seed before the faults and the switch after them both survive. The refused "often" leaves
  // adsReady at its default, true.
  EXPECT_TRUE(p.options.hasSeed && p.options.seed == 7u && p.options.autoplay && p.options.adsReady);
}

// Each of the address's parameters is one option with its value (as the page hands them over:
// "name=value", percent-encoded): a value is never a flag, and one with a control character is
// refused whole, never cut short at it.
TEST(CommandLine, ThePagesParametersAreOptionsNeverFlags) {
  // Unlike ParseCase, `check` has no default here: the loop calls it for each row without testing
  // it, so a new row has to supply one.
  struct Case {
    const char* what;
    std::vector<std::string> params;
    std::string errorNames;  // empty: no fault
    std::function<bool(const CommandLineOptions&)> check;
  };
  // Looks at the options that the refused values could have slipped into. Scene, ads and clock are
  // not covered, so rows about scene or ads bring their own check.
  auto nothingSet = [](const CommandLineOptions& o) {
    return !o.autoplay && !o.headless && o.dataDir.empty() && o.runCode.empty() && !o.hasSeed;
  };
  // Values are decoded before they are judged. "seed=1%26data-dir%3D%2Ftmp" becomes the seed
  // "1&data-dir=/tmp", which is no number: the fault names --seed and dataDir stays empty.
  // "%C2%85" is the two-byte UTF-8 form of U+0085, so control characters have to be recognised as
  // characters and not byte by byte.
  const Case cases[] = {
      {"a value that looks like a flag", {"run=--autoplay"}, "--run", nothingSet},
      {"a value that holds a flag after a space", {"scene=MenuScene%20--autoplay"}, "",
       [](auto& o) { return o.scene == "MenuScene --autoplay" && !o.autoplay; }},
      {"a flag after '=' in a value", {"seed=1%26data-dir%3D%2Ftmp"}, "--seed", nothingSet},
      {"a NUL in a run code", {"run=K7QX2M9BZ%00X"}, "U+0000", nothingSet},
      {"a line break", {"scene=MenuScene%0A"}, "U+000A", [](auto& o) { return o.scene.empty(); }},
      {"DEL", {"ads=none%7F"}, "U+007F", [](auto& o) { return o.adsReady; }},
      {"a C1 control", {"scene=Menu%C2%85Scene"}, "U+0085", [](auto& o) { return o.scene.empty(); }},
      {"a flag the page does not take", {"data-dir=%2Ftmp"}, "the page does not take --data-dir",
       nothingSet},
      {"a switch given a value", {"autoplay=0"}, "--autoplay takes no value", nothingSet},
      {"a broken escape", {"seed=%4"}, "percent-encoded", nothingSet},
      {"a name that is no flag is left out, the rest kept", {"utm_source=x", "seed=3"}, "",
       [](auto& o) { return o.hasSeed && o.seed == 3u; }},
      {"a name spelled as a flag is no name", {"--autoplay="}, "", nothingSet},
      {"the good ones, encoded", {"seed=9", "autoplay=", "ads=none", "run=k7qx2m9bz", "clock=1700000000"}, "",
       [](auto& o) { return o.seed == 9u && o.autoplay && !o.adsReady && o.runCode == "K7QX2M9BZ" && o.hasClock; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> ignored;
    CommandLineResult r = ParsePageParameters(c.params, &ignored);
    if (c.errorNames.empty()) {
      EXPECT_TRUE(r.ok) << r.error;
    } else {
      // Exactly one fault for each bad row, so one parameter cannot be reported twice. ASSERT
      // leaves the whole test here, and the later rows do not run.
      ASSERT_EQ(r.errors.size(), 1u) << r.error;
      EXPECT_NE(r.error.find(c.errorNames), std::string::npos) << r.error;
    }
    // Outside the branches on purpose: a refused parameter must also leave its option untouched,
    // not just produce a message.
    EXPECT_TRUE(c.check(r.options));
  }
  std::vector<std::string> ignored;
  // The value holds an encoded NUL, but the name is no option, so the entry is a plain notice that
  // quotes the name and leaves the value out. The good seed beside it adds no notice.
  ParsePageParameters({"utm_source=a%00b", "seed=1"}, &ignored);
  ASSERT_EQ(ignored.size(), 1u);
  EXPECT_EQ(ignored[0], "the address's parameter 'utm_source' is no option of the game");
}

// The flags are one table: the README's table is that table as written (a flag added to the
// code and not to the README fails), and --help has a line for each.
TEST(CommandLine, TheFlagTableIsTheHelpAndTheReadme) {
  const std::string usage = CommandLineUsage();
  // The line break and two spaces before the name demand that the flag opens its own line in the
  // help; a mention inside another flag's description does not count.
  for (const Flag& f : Flags()) EXPECT_NE(usage.find(std::string("\n  ") + f.name), std::string::npos) << f.name;
  // The source folder is built in as a macro, so the test finds the README from whatever directory
  // it is run in.
  std::ifstream in(std::string(STAIRFALL_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(in) << "README.md is missing";
  // The extra parentheses round the first iterator keep this from being read as the declaration of
  // a function.
  std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string table = FlagsTable();
  // The table has to match character for character, spacing included.
  EXPECT_NE(readme.find(table), std::string::npos)
      << "README.md does not hold the flags' table as the code has it; put this in:\n"
      << table;
}

// The first argument wins when it is set and not empty, then the home folder with .local/share,
// then a folder relative to the working directory. A trailing slash must not be doubled:
// "/x/data/" gives "/x/data/stairfall".
TEST(StartupPaths, DataDirFollowsTheDesktopsRules) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {"/x/data", "/home/p", "/x/data/stairfall"},
      {"/x/data/", "/home/p", "/x/data/stairfall"},
      {"", "/home/p", "/home/p/.local/share/stairfall"},
      {nullptr, "/home/p/", "/home/p/.local/share/stairfall"},
      {nullptr, nullptr, "./stairfall-data"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DefaultDataDir(c.xdg, c.home), c.expected) << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

// The steps build on each other: each one adds or removes one thing in the same tree, so their
// order matters. `exe` is the folder of the program, not the program itself.
TEST(StartupPaths, AssetRootIsTheVariableThenBesideTheProgramThenTheInstalledPlace) {
  TempDir t;
  std::string exe = t / "bin";
  std::filesystem::create_directories(exe);
  EXPECT_EQ(FindAssetRoot(nullptr, exe), t / "share/stairfall/assets") << "nothing there, installed: the installed place";
  // The temporary stream is closed at the end of the statement, so the file exists before the next
  // call. It is empty, as its presence alone marks a build folder.
  std::ofstream(exe + "/CMakeCache.txt") << "";
  EXPECT_EQ(FindAssetRoot(nullptr, exe), exe + "/assets") << "nothing there, a build folder: beside the program";
  // Without the marker the folder counts as an installed one again, so the following steps test
  // folders that really exist.
  std::filesystem::remove(exe + "/CMakeCache.txt");
  std::filesystem::create_directories(t / "share/stairfall/assets");
  EXPECT_EQ(FindAssetRoot("", exe), exe + "/../share/stairfall/assets");
  // Now both places exist, which shows that the one beside the program comes first.
  std::filesystem::create_directories(exe + "/assets");
  EXPECT_EQ(FindAssetRoot(nullptr, exe), exe + "/assets");
  EXPECT_EQ(FindAssetRoot("/elsewhere/", exe), "/elsewhere") << "the variable wins, even when missing";
}

TEST(StartupPaths, TheMissingFileMessageSaysWhatToDoForHowTheGameCame) {
  TempDir build, installed;
  // Only `build` gets the marker file. `installed` stays empty, and that is the whole difference
  // between the two kinds of folder in the rows.
  std::ofstream(build / "CMakeCache.txt") << "";
  struct Case {
    const char* what;
    const char* env;
    std::string exeDir;
    const char* says;
  };
  const Case cases[] = {
      {"a build folder", nullptr, build.path(), "(make build)"},
      {"an installed game", nullptr, installed.path(), "sudo apt-get install --reinstall stairfall"},
      {"STAIRFALL_ASSETS set, installed", "/elsewhere", installed.path(), "STAIRFALL_ASSETS"},
      {"STAIRFALL_ASSETS set, built", "/elsewhere", build.path(), "STAIRFALL_ASSETS"},
  };
  for (const Case& c : cases)
    EXPECT_NE(AssetRemedy(c.env, c.exeDir).find(c.says), std::string::npos) << c.what << ": " << AssetRemedy(c.env, c.exeDir);
  // The installed place is named without "..", as the player finds it.
  EXPECT_EQ(FindAssetRoot(nullptr, "/nowhere/usr/games", "../share/games/stairfall/assets"),
            "/nowhere/usr/share/games/stairfall/assets");
  // Two steps up from /nowhere/usr/games lead to /nowhere, then x/assets is added; the "." parts
  // and the trailing slash drop out. Nothing here exists on disk, so the path has to be worked out
  // from its text.
  EXPECT_EQ(FindAssetRoot(nullptr, "/nowhere/usr/./games/", "../../x/./assets"), "/nowhere/x/assets");
}

// Each step creates just what the last answer named, which pins the order: font, sprites, Sound,
// then an empty string when nothing is missing. The four letters written as the font suffice, so
// this check does not look into the file.
TEST(StartupPaths, FirstMissingAssetNamesTheFileThenTheFolders) {
  TempDir t;
  EXPECT_EQ(FirstMissingAsset(t.path()), t / "fonts/DejaVuSans-Bold.ttf");
  std::filesystem::create_directories(t / "fonts");
  std::ofstream(t / "fonts/DejaVuSans-Bold.ttf") << "font";
  EXPECT_EQ(FirstMissingAsset(t.path()), t / "sprites");
  std::filesystem::create_directories(t / "sprites");
  EXPECT_EQ(FirstMissingAsset(t.path()), t / "Sound");
  std::filesystem::create_directories(t / "Sound");
  EXPECT_EQ(FirstMissingAsset(t.path()), "");
}

// What the built game says and how it ends when started with these arguments: the help and
// version that print and exit, and the start-up failures, each with its status and a message
// that names the cause.
TEST(CommandLineBinary, StartUpPrintsOrFailsWithItsStatusAndAMessage) {
  // Separate data folders keep one run's save and log away from the others. They are declared
  // before the table because its rows take their paths.
  TempDir sceneData, windowData, assetData, emptyAssets;
  // The rows name the members they set, which must follow the order of declaration here; the
  // defaults stand in for the rest.
  struct Case {
    const char* what = "";
    std::vector<std::string> args = {};
    // A leading "-" takes a variable out of the game's environment, and "NAME=value" sets one.
    test::EnvChanges env = {};
    int status = 0;
    std::vector<std::string> errHas = {};   // texts the log must contain
    std::vector<std::string> outHas = {};   // texts standard output must contain
    // Optional so that "not checked" differs from "must be empty": the bad flag's row asks for "",
    // which means nothing at all on standard output.
    std::optional<std::string> outIs = {};  // all of standard output, when it is fixed
    bool oneErrLine = false;                // the log is exactly one line
  };
  const Case cases[] = {
      {.what = "a bad flag", .args = {"--headless", "--frobnicate"}, .status = 2, .errHas = {"--frobnicate"},
       .outIs = "", .oneErrLine = true},
      {.what = "--version", .args = {"--version"}, .status = 0, .outIs = "stairfall " + Application::version() + "\n"},
      {.what = "--help", .args = {"--help"}, .status = 0, .outHas = {"--headless"}},
      {.what = "an unknown scene",
       .args = {"--headless", "--frames", "1", "--data-dir", sceneData.path(), "--scene", "NoSuchScene"},
       .status = 2,
       .errHas = {"NoSuchScene", "(scenes: IntroScene, MenuScene, MainScene)"}},
      {.what = "a window without a display",
       .args = {"--frames", "1", "--data-dir", windowData.path()},
       .env = {"-DISPLAY", "-WAYLAND_DISPLAY", "-SDL_VIDEODRIVER"},
       .status = 1,
       .errHas = {"--headless"}},
      {.what = "a missing game file",
       .args = {"--headless", "--frames", "1", "--data-dir", assetData.path()},
       .env = {"STAIRFALL_ASSETS=" + emptyAssets.path()},
       .status = 1,
       .errHas = {"Missing game file: " + emptyAssets.path() + "/fonts/", "STAIRFALL_ASSETS names that folder"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::RunResult r = RunGame(c.args, c.env);
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string& text : c.errHas) EXPECT_NE(r.err.find(text), std::string::npos) << text << "\n" << r.err;
    for (const std::string& text : c.outHas) EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
    if (c.outIs) {
      EXPECT_EQ(r.out, *c.outIs);
    }
    if (c.oneErrLine) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
  // The player who reports a missing file has the same line in the log file.
  std::ifstream logFile(assetData / "stairfall.log");
  // Relies on the loop above: the row with the missing file ran with assetData as its data
  // directory. If no log was written, this reads as empty and the check below fails.
  std::string logged((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("Missing game file: " + emptyAssets.path() + "/fonts/"), std::string::npos) << logged;
}

TEST(CommandLineBinary, SceneFlagOpensThatSceneFirst) {
  TempDir data;
  test::RunResult r = RunGame({"--headless", "--automation", "--data-dir", data.path(), "--scene", "MenuScene"}, {},
                              "scene\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // Compared whole, so anything else printed to standard output, such as a log line, would break
  // the reply for whoever reads it.
  EXPECT_EQ(r.out, "{\"ok\":true,\"scene\":\"MenuScene\"}\n");
}

TEST(CommandLineBinary, MissingDataDirIsCreatedAndHoldsTheSave) {
  TempDir root;
  // Two levels are missing, so the parent folder has to be created as well.
  std::string dir = root / "nested/data";
  test::RunResult r = RunGame({"--headless", "--frames", "3", "--data-dir", dir});
  EXPECT_EQ(r.status, 0) << r.err;
  // The game manager saves a first record at once when there is none.
  EXPECT_TRUE(std::filesystem::exists(dir + "/save.dat")) << r.err;
}

TEST(CommandLineBinary, UnwritableDataDirIsReportedAndTheGameRuns) {
  struct Case {
    const char* what;
    // A function and not a string, because the temporary folder it works in is made anew for each
    // row.
    std::function<std::string(const TempDir&)> make;  // the data dir to pass
    bool needsNonRoot;
  };
  const Case cases[] = {
      {"a read-only folder",
       [](const TempDir& t) {
         std::string d = t / "ro";
         ::mkdir(d.c_str(), 0500);
         return d;
       },
       true},
      {"a folder below a regular file",
       [](const TempDir& t) {
         // Nothing can be created below a regular file, whoever asks, so this row works for root
         // too and needs no change of user.
         std::ofstream(t / "file") << "x";
         return t / "file/data";
       },
       false},
  };
  for (const Case& c : cases) {
    TempDir t;
    std::string dir = c.make(t);
    // Root writes through any permission bits: as root, the game runs as the unprivileged
    // user for the cases that need one (the folders made readable to it). The build's assets
    // may be where that user cannot look (a checkout under /root): it gets a copy of its own.
    std::vector<std::string> launcher;
    test::EnvChanges env;
    if (c.needsNonRoot && ::geteuid() == 0) {
      // A missing tool fails the test instead of running the game as root, where the read-only
      // folder would be writable after all.
      ASSERT_EQ(::access("/usr/bin/setpriv", X_OK), 0) << "setpriv (util-linux) runs the game unprivileged";
      ::chmod(t.path().c_str(), 0755);
      // Clearing the groups drops root's supplementary ones, which could still grant access. The
      // "--" ends setpriv's own options, so the game's flags are not taken for them.
      launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
      std::filesystem::copy(test::AssetRoot(), t / "assets", std::filesystem::copy_options::recursive);
      env.push_back("STAIRFALL_ASSETS=" + (t / "assets"));
    }
    // When no change of user is needed the launcher is empty and the game is started directly.
    test::RunResult r = test::RunGameThrough(launcher, {"--headless", "--frames", "5", "--data-dir", dir}, env);
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    // The text stops at the opening bracket because the reason inside differs between the rows.
    EXPECT_NE(r.err.find("Cannot write to the data directory " + dir + " ("), std::string::npos) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find("progress will not be saved"), std::string::npos) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find("No log file this run ("), std::string::npos) << c.what << ": " << r.err;
    std::error_code ec;
    // Gives the owner write access back to the read-only folder. In the other row the path does
    // not exist; the overload with an error code lets that pass without throwing.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  }
}

TEST(CommandLineBinary, FramesWithScreenshotWritesAPng) {
  TempDir data;
  std::string shot = data / "last.png";
  test::RunResult r = RunGame({"--headless", "--seed", "1", "--frames", "5", "--screenshot", shot, "--data-dir", data.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream f(shot, std::ios::binary);
  // Zeroed, so a missing or short file compares unequal instead of leaving stray bytes.
  char sig[8] = {};
  f.read(sig, 8);
  // Both lengths are given because `sig` has no terminating NUL. Only the eight bytes of the PNG
  // signature are checked, not the picture.
  EXPECT_EQ(std::string(sig, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << shot;
}

}  // namespace
}  // namespace sf
