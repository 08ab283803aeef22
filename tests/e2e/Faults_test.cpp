// The game against a hostile machine: a data directory that is full, read-only or limited in
// file size, a save that cannot be written, and game files missing from the window build. Each
// case says what went wrong in one clear line, keeps playing, and loses nothing: the save file
// on disk is still the last good record, byte for byte. A missing or damaged sound is the one
// exception: the game would be silent, so it stops at start and names the file.
//
// The full and read-only cases mount a small tmpfs in a private mount namespace of the game's
// own process (root, or a user namespace where the kernel allows one); elsewhere they report
// themselves skipped and the unprivileged cases (a file-size limit, /dev/full) still run.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/PlayerData.h"
#include "core/PlayerDataCodec.h"
#include "e2e/Json.h"
#include "e2e/Xvfb.h"
#include "support/AssetRoot.h"
#include "support/Process.h"

extern char** environ;

namespace sf {
namespace {

using test::TempDir;

/// What the child does between fork and exec; returns "" or why the case cannot run here
/// (the child then exits with 77 and prints the reason).
using Setup = std::function<std::string()>;

struct Outcome {
  int status = -1;  // exit status; 77 when the setup could not be made
  std::string out, err;
};

// Runs the game with `args` after `setup` in the child, feeding `input` on stdin; stdout and
// stderr come back through pipes (a file-size limit must not cut the log short).
Outcome RunGameAfter(const Setup& setup, const std::vector<std::string>& args, const std::string& input,
                     const std::vector<std::string>& extraEnv = {}) {
  Outcome o;
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return o;
  std::vector<std::string> argStore{STAIRFALL_BINARY};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
  envStore.insert(envStore.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  ::signal(SIGPIPE, SIG_IGN);
  pid_t pid = ::fork();
  if (pid < 0) return o;
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    std::string why = setup ? setup() : "";
    if (!why.empty()) {
      std::fprintf(stderr, "%s\n", why.c_str());
      ::_exit(77);
    }
    ::execve(argv[0], argv.data(), envp.data());
    std::fprintf(stderr, "exec %s: %s\n", argv[0], std::strerror(errno));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) {
    // the game ended before reading: its status tells
  }
  ::close(in[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&o.out, &o.err};
  int open = 2;
  // A hung child (silent for 120 s) or one that never stops writing (3 minutes in all) is killed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (::poll(fds, 2, static_cast<int>(std::min<long long>(120000, left.count()))) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) {
      ::kill(pid, SIGKILL);
      ::close(f.fd);
    }
  int status = 0;
  ::waitpid(pid, &status, 0);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return o;
}

// The record on disk before each case: every field away from a new record's value.
PlayerData OldRecord() {
  PlayerData d;
  d.first_shown_howToPlay = true;
  d.coin = 123;
  d.gem = 7;
  d.best_score = 42;
  d.volume_bgm = 0.75f;
  d.volume_sfx = 0.5f;
  d.progress_lv = 3;
  d.lastTimestamp_timming = 1'690'000'000;
  return d;
}

std::vector<uint8_t> OldBytes() { return EncodePlayerData(OldRecord()); }

std::string WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return "cannot create " + path + ": " + std::strerror(errno);
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return ok ? "" : "cannot write " + path;
}

// In the child: a private mount namespace with a tmpfs of `size` on `dir`, holding the old save.
std::string MountTmpfsWithOldSave(const std::string& dir, const char* size) {
  if (::unshare(CLONE_NEWNS) != 0) {
    // Not root: a user namespace grants the mount where the kernel allows one.
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return std::string("no private mount namespace here (") + std::strerror(errno) + ")";
    auto put = [](const char* file, const std::string& text) {
      int fd = ::open(file, O_WRONLY);
      if (fd < 0) return;
      if (::write(fd, text.data(), text.size()) < 0) {
      }
      ::close(fd);
    };
    put("/proc/self/setgroups", "deny");
    put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("cannot make the mounts private (") + std::strerror(errno) + ")";
  std::string options = std::string("size=") + size + ",mode=0755";
  if (::mount("stairfall-test", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
    return std::string("cannot mount a tmpfs (") + std::strerror(errno) + ")";
  return WriteBytes(dir + "/save.dat", OldBytes());
}

// --- the data directory ---------------------------------------------------------------------------

struct DataDirCase {
  const char* name;
  /// Prepares `dir` (an empty folder that exists) in the child, before the game starts.
  std::function<std::string(const std::string& dir)> setup;
  /// The system's words for the failure, as the messages quote them.
  const char* reason;
  /// The start-up probe of the folder fails too (a full or read-only disk).
  bool startupWarns;
};

const DataDirCase kDataDirCases[] = {
    {"a full disk",
     [](const std::string& dir) {
       if (std::string why = MountTmpfsWithOldSave(dir, "16k"); !why.empty()) return why;
       // Fill every free page.
       int fd = ::open((dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
       std::vector<char> block(4096, 'x');
       while (::write(fd, block.data(), block.size()) > 0) {
       }
       while (::write(fd, block.data(), 1) > 0) {  // and the last bytes
       }
       ::close(fd);
       return std::string();
     },
     "No space left on device", true},
    {"a read-only disk",
     [](const std::string& dir) {
       if (std::string why = MountTmpfsWithOldSave(dir, "64k"); !why.empty()) return why;
       if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
         return std::string("cannot remount read-only (") + std::strerror(errno) + ")";
       return std::string();
     },
     "Read-only file system", true},
    {"a file-size limit below the save file's size",
     [](const std::string& dir) {
       if (std::string why = WriteBytes(dir + "/save.dat", OldBytes()); !why.empty()) return why;
       // SIGXFSZ as the system leaves it: the game itself makes the write past the limit fail
       // with EFBIG instead of ending it (at the log's first line).
       ::signal(SIGXFSZ, SIG_DFL);
       rlimit limit{64, 64};
       if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit: ") + std::strerror(errno);
       return std::string();
     },
     "File too large", false},
    {"the save's temporary file leading to /dev/full",
     [](const std::string& dir) {
       // Saves never follow a link at their temporary name (each makes a new one), so the full
       // disk that this link stood for comes from a file-size limit; the link stays planted.
       if (std::string why = WriteBytes(dir + "/save.dat", OldBytes()); !why.empty()) return why;
       if (::access("/dev/full", W_OK) != 0) return std::string("no /dev/full");
       if (::symlink("/dev/full", (dir + "/save.dat.tmp").c_str()) != 0)
         return std::string("symlink: ") + std::strerror(errno);
       ::signal(SIGXFSZ, SIG_DFL);
       rlimit limit{64, 64};
       if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit: ") + std::strerror(errno);
       return std::string();
     },
     "File too large", false},
};

std::string FieldsOf(const test::Json& record) {
  std::ostringstream s;
  for (const char* k : {"coin", "gem", "best_score", "volume_bgm", "progress_lv"}) s << k << "=" << record[k].n << " ";
  return s.str();
}

TEST(DataDirFaults, AFailedSaveSaysWhyAndKeepsTheLastSavedFile) {
  // In the menu: open the settings, move the music slider, close them (which saves), then ask
  // what the live record and the file on disk hold.
  const std::string script =
      "frames 5\nclick btn_setting\nslide slider_bgm 0.25\nclick btn_closeSetting\nsavefile\nplayerdata\nquit\n";
  int ran = 0;
  for (const DataDirCase& c : kDataDirCases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    const std::string dir = t / "data";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    Outcome o = RunGameAfter([&] { return c.setup(dir); },
                             {"--headless", "--automation", "--data-dir", dir, "--scene", "MenuScene"}, script);
    if (o.status == 77) {
      std::cout << "[ skipped case ] " << c.name << ": " << o.err;
      continue;
    }
    ++ran;
    ASSERT_EQ(o.status, 0) << o.err;

    std::vector<std::string> answers;
    std::istringstream lines(o.out);
    for (std::string line; std::getline(lines, line);) answers.push_back(line);
    ASSERT_EQ(answers.size(), 7u) << o.out << o.err;
    for (const std::string& a : answers) EXPECT_NE(a.find("\"ok\":true"), std::string::npos) << a;
    test::Json disk, live;
    std::string error;
    ASSERT_TRUE(test::JsonReader::Parse(answers[4], disk, error)) << error << ": " << answers[4];
    ASSERT_TRUE(test::JsonReader::Parse(answers[5], live, error)) << error << ": " << answers[5];
    // The player's change lives on in the running game; the disk keeps the last good record.
    EXPECT_EQ(live["playerdata"]["volume_bgm"].n, 0.25);
    const test::Json& saved = disk["savefile"];
    ASSERT_FALSE(saved.isNull()) << "the save file is gone";
    EXPECT_EQ(FieldsOf(saved), "coin=123 gem=7 best_score=42 volume_bgm=0.75 progress_lv=3 ");
    EXPECT_TRUE(saved["first_shown_howToPlay"].b);

    const std::string save = dir + "/save.dat";
    // A read-only disk locks all the same (the lock is on the folder): the save is tried, and fails.
    EXPECT_NE(o.err.find("The game could not be saved to " + save + " ("), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(std::string(c.reason) + "); the last saved file is kept."), std::string::npos) << o.err;
    if (c.startupWarns) {
      EXPECT_NE(o.err.find("Cannot write to the data directory " + dir + " (" + c.reason +
                           "); progress will not be saved."),
                std::string::npos)
          << o.err;
    }
    // Where the folder is still visible here, the very bytes are the old ones.
    std::ifstream f(save, std::ios::binary);
    if (f) {
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      if (!bytes.empty()) {
        EXPECT_EQ(bytes, OldBytes());
      }
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/save.dat.tmp") && !std::filesystem::is_symlink(dir + "/save.dat.tmp"))
        << "a failed save left its temporary file";
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator(dir, ec))
      EXPECT_EQ(entry.path().filename().string().rfind("save.dat.tmp-", 0), std::string::npos)
          << "a failed save left its temporary file " << entry.path();
  }
  EXPECT_GE(ran, 2) << "the unprivileged cases always run";
}

TEST(DataDirFaults, AFailedSaveSaysWhenNoSaveFileIsLeft) {
  // A first start (no save file yet) under a file-size limit below the save's size: every save
  // fails, and there is no last saved file to keep; the line says what is on disk.
  TempDir t;
  const std::string dir = t / "data";
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  Outcome o = RunGameAfter(
      [] {
        ::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{64, 64};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? std::string() : std::string("setrlimit: ") + std::strerror(errno);
      },
      {"--headless", "--automation", "--data-dir", dir, "--scene", "MenuScene"}, "frames 5\nquit\n");
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string save = dir + "/save.dat";
  EXPECT_FALSE(std::filesystem::exists(save));
  EXPECT_NE(o.err.find("File too large); no save file is left there; the next change is saved again."), std::string::npos)
      << o.err;
  EXPECT_EQ(o.err.find("the last saved file is kept"), std::string::npos) << o.err;
}

TEST(DataDirFaults, AFileSizeLimitThatTheLogReachesStopsTheLogNotTheGame) {
  // 4 KB: the save fits, the log does not. Thirty refused commands of 200 bytes each fill the
  // log past the limit, then the player changes a setting, which saves.
  TempDir t;
  const std::string dir = t / "data";
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  std::string script = "frames 5\n";
  for (int i = 0; i < 30; ++i) script += "frames " + std::string(200, 'x') + "\n";
  script += "click btn_setting\nslide slider_bgm 0.25\nclick btn_closeSetting\nsavefile\nquit\n";
  Outcome o = RunGameAfter(
      [&] {
        if (std::string why = WriteBytes(dir + "/save.dat", OldBytes()); !why.empty()) return why;
        ::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit: ") + std::strerror(errno);
        return std::string();
      },
      {"--headless", "--automation", "--data-dir", dir, "--scene", "MenuScene"}, script);
  ASSERT_NE(o.status, 77) << o.err;
  EXPECT_EQ(o.status, 0) << "the game did not end by itself\n" << o.err.substr(0, 2000);
  const size_t last = o.out.rfind("{\"ok\":true,\"savefile\"");
  ASSERT_NE(last, std::string::npos) << "no answer to savefile: " << o.out.substr(0, 2000);
  test::Json disk;
  std::string error;
  ASSERT_TRUE(test::JsonReader::Parse(o.out.substr(last, o.out.find('\n', last) - last), disk, error)) << error;
  EXPECT_EQ(disk["savefile"]["volume_bgm"].n, 0.25) << "the change after the log filled is saved";
  EXPECT_EQ(disk["savefile"]["coin"].n, 123) << "the rest of the record is the old one";
  EXPECT_LE(std::filesystem::file_size(dir + "/stairfall.log"), 4096u);
}

// --- missing game files in the window build -------------------------------------------------------

struct MissingFileCase {
  const char* name;
  const char* file;     // under the asset root
  const char* message;  // the one line that names it, before the path
  const char* after;    // what the game does instead
};

const MissingFileCase kMissingFiles[] = {
    {"the character's sprite", "sprites/player.png", "Sprite not found: ", " (a plain box is drawn instead)."},
};

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(MissingGameFiles, TheWindowNamesEachFileOnceAndPlaysOn) {
  if (test::VirtualDisplay::Program().empty()) GTEST_SKIP() << "Xvfb is not installed";
  test::VirtualDisplay x("1280x1024x24");
  ASSERT_TRUE(x.ok()) << x.error();
  const std::string assets = test::AssetRoot();

  // One window run with all of them gone (a window takes seconds to open): each is named once.
  namespace fs = std::filesystem;
  TempDir t;
  const std::string root = t / "assets";
  fs::copy(assets, root, fs::copy_options::recursive);
  for (const MissingFileCase& c : kMissingFiles) ASSERT_TRUE(fs::remove(root + "/" + c.file)) << c.file;
  const std::string dir = t / "data";
  // The bot plays at a human pace: the intro, the menu and its button sound, the run scene.
  test::Child game({STAIRFALL_BINARY, "--autoplay", "--frames", "240", "--data-dir", dir},
                   {"DISPLAY=" + x.display(), "STAIRFALL_ASSETS=" + root, "SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software",
                    "-SDL_VIDEODRIVER", "ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_TRUE(game.started());
  game.CloseInput();
  game.ReadRest();
  EXPECT_EQ(game.Wait(), 0) << game.Stderr();
  const std::string err = game.Stderr();
  for (const MissingFileCase& c : kMissingFiles) {
    const std::string line = c.message + root + "/" + c.file + c.after;
    EXPECT_EQ(Occurrences(err, line), 1u) << c.name << ": " << line << "\n" << err;
  }
  EXPECT_TRUE(fs::exists(dir + "/save.dat")) << err;
}

// --- missing or damaged sounds: the game stops at start and names the file -----------------------

TEST(DamagedSounds, StopTheGameAtStartWithTheFileNamed) {
  namespace fs = std::filesystem;
  const std::string assets = test::AssetRoot();
  TempDir t;
  const std::string root = t / "assets", data = t / "data";
  fs::copy(assets, root, fs::copy_options::recursive);

  using Bytes = std::vector<char>;
  struct Case {
    const char* name;
    const char* file;  // under the asset root
    std::function<bool(Bytes&)> spoil;  // false: remove the file
    const char* says;  // in the one line after the path
  };
  const Case cases[] = {
      {"a missing effect", "Sound/SE/se_timeClosed.ogg", nullptr, ". STAIRFALL_ASSETS names"},
      {"missing music", "Sound/Music/bgm.ogg", nullptr, ". STAIRFALL_ASSETS names"},
      {"an empty file", "Sound/SE/se_yes.ogg", [](Bytes& b) { b.clear(); return true; }, " (not an Ogg file)"},
      {"a file cut in half", "Sound/Music/bgm.ogg", [](Bytes& b) { b.resize(b.size() / 2); return true; }, " (cut short"},
      {"one byte changed in the middle", "Sound/Player/dead.ogg",
       [](Bytes& b) { b[b.size() / 2] ^= 0x20; return true; }, "fails its checksum)"},
      {"a WAV under the Ogg name", "Sound/SE/se_no.ogg",
       [](Bytes& b) { b.assign({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}); b.resize(64, 0); return true; },
       " (not an Ogg file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = root + "/" + c.file;
    std::ifstream in(path, std::ios::binary);
    const Bytes good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    ASSERT_FALSE(good.empty()) << path;
    if (c.spoil) {
      Bytes bad = good;
      c.spoil(bad);
      std::ofstream(path, std::ios::binary | std::ios::trunc).write(bad.data(), static_cast<std::streamsize>(bad.size()));
    } else {
      fs::remove(path);
    }
    test::RunResult r = test::RunGame({"--headless", "--frames", "1", "--data-dir", data},
                                      {"STAIRFALL_ASSETS=" + root, "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    const std::string lead = c.spoil ? "stairfall: Damaged game file: " : "stairfall: Missing game file: ";
    const size_t at = r.err.find(lead + path);
    ASSERT_NE(at, std::string::npos) << r.err;
    const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
    EXPECT_NE(line.find(c.says), std::string::npos) << line;
    // The folder came from the variable: the line says so rather than to rebuild.
    EXPECT_NE(line.find("STAIRFALL_ASSETS names that folder"), std::string::npos) << line;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(good.data(), static_cast<std::streamsize>(good.size()));
  }
  // With every file whole again the same folder starts.
  test::RunResult r = test::RunGame({"--headless", "--frames", "1", "--data-dir", data}, {"STAIRFALL_ASSETS=" + root});
  EXPECT_EQ(r.status, 0) << r.err;
}

// --- a run's recording that cannot be written ------------------------------------------------------

// A disk that takes the save but not a run's recording (a file-size limit between the two sizes):
// the recording is lost, with a line saying so, and nothing else is.
TEST(DataDirFaults, ARecordingThatCannotBeWrittenCostsOnlyItself) {
  TempDir t;
  const std::string dir = t / "data";
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  // A run with many taps at new places (each takes nine bytes in the recording), then home.
  std::string script = "frames 130\nclick btn_classic\nframes 60\nclick btn_closeHowTo\nframes 10\n";
  for (int i = 0; i < 200; ++i) script += "tap " + std::to_string(20 + i) + " 700\n";
  script += "click btn_pause\nframes 20\nclick Canvas_Pause/panel_pause/btn_home\nframes 5\nsavefile\nquit\n";
  Outcome o = RunGameAfter(
      [&] {
        if (std::string why = WriteBytes(dir + "/save.dat", OldBytes()); !why.empty()) return why;
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1024, 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit: ") + std::strerror(errno);
        return std::string();
      },
      {"--headless", "--automation", "--data-dir", dir}, script);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("Run not recorded: "), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("File too large"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("The game could not be saved"), std::string::npos) << "the save itself fits: " << o.err;
  EXPECT_FALSE(std::filesystem::exists(dir + "/runs/last.run"));
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(dir + "/runs", ec))
    ADD_FAILURE() << "the failed recording left " << entry.path();
  const size_t at = o.out.rfind("{\"ok\":true,\"savefile\"");
  ASSERT_NE(at, std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\"coin\":123", at), std::string::npos) << "the save is whole: " << o.out.substr(at);
}

}  // namespace
}  // namespace sf
