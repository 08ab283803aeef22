#pragma once
// The automation interface: one command per line in, exactly one JSON object per command out.
// The commands are one table in Automation.cpp (verb, arguments, what it does, what it answers,
// its handler); the unknown-command answer and docs/automation.md are written from it.
//
// Headless, a command runs its frames at once (Handle). In the window the game keeps running
// at its own pace: the loop hands over a line when the interface is not busy (Submit), runs its
// frame, and asks for a finished answer after each frame (AfterFrame).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sf {

class Backend;

class Automation {
 public:
  /// `frameLimit`: the game ends once the engine has run this many frames; -1 for no limit.
  explicit Automation(Backend& backend, int64_t frameLimit = -1);

  /// Runs one command line to its end (with the frames it needs) and returns its answer.
  std::string Handle(const std::string& line);

  /// Takes one command line; its answer when it is complete at once, "" when it waits for frames
  /// (busy() until AfterFrame hands the answer out). Not while busy.
  std::string Submit(const std::string& line);
  /// A command is waiting for frames.
  bool busy() const { return pending_.active; }
  /// After each frame: the waiting command's answer once it is complete, else "".
  std::string AfterFrame();

  /// One frame through the backend. False, and finished(), once the window was closed or the
  /// frame limit reached; a frame is not run then.
  bool RunFrame();
  /// The game should end: `quit`, end of input, the window closed or the frame limit reached.
  bool finished() const { return finished_; }
  /// End of input ends the game like `quit`.
  void EndOfInput() { finished_ = true; }
  /// The answer to a line the reader skipped for being longer than `maxBytes` (logged).
  static std::string RefuseLongLine(size_t maxBytes);

  /// One command as the manual lists it.
  struct VerbHelp {
    std::string verb;
    /// The arguments after the verb ("N", "X Y"); empty when it takes none.
    std::string args;
    std::string effect;
    /// The answer's fields besides "ok".
    std::string answer;
  };
  /// Every command, in the manual's order.
  static std::vector<VerbHelp> Commands();
  /// The commands' table of the manual (markdown), as docs/automation.md holds it.
  static std::string CommandsTable();

 private:
  using Handler = std::string (Automation::*)(const std::string& rest);
  struct Verb {
    const char* verb;
    const char* args;
    const char* effect;
    const char* answer;
    Handler handler;
  };
  static const Verb kVerbs[];
  struct Pending {
    bool active = false;
    bool byTime = false;
    uint64_t untilFrame = 0;
    double untilTime = 0;
    /// When set, the command is complete once this holds (a replay's end).
    std::function<bool()> until;
    std::function<std::string()> answer;
  };
  std::string Dispatch(const std::string& verb, const std::string& rest);
  std::string AfterFrames(uint64_t frames, std::function<std::string()> answer);
  /// A malformed command: logged and answered ok:false.
  std::string Malformed(const std::string& reason);

  std::string Frames(const std::string& rest);
  std::string Wait(const std::string& rest);
  std::string Scene(const std::string& rest);
  std::string Find(const std::string& rest);
  std::string Get(const std::string& rest);
  std::string Click(const std::string& rest);
  std::string Tap(const std::string& rest);
  std::string Key(const std::string& rest);
  std::string Slide(const std::string& rest);
  std::string PlayerDataAnswer(const std::string& rest);
  std::string SaveFileAnswer(const std::string& rest);
  std::string Sounds(const std::string& rest);
  std::string LogAnswer(const std::string& rest);
  std::string Vibrations(const std::string& rest);
  std::string Urls(const std::string& rest);
  std::string Background(const std::string& rest);
  std::string Foreground(const std::string& rest);
  std::string Ad(const std::string& rest);
  std::string Clock(const std::string& rest);
  std::string Screenshot(const std::string& rest);
  std::string Replay(const std::string& rest);
  std::string Quit(const std::string& rest);

  Backend& backend_;
  int64_t frameLimit_;
  bool finished_ = false;
  Pending pending_;
  std::string line_;  // the command being handled, for the log
};

/// {"ok":false,"error":reason}
std::string ErrorAnswer(const std::string& reason);

}  // namespace sf
