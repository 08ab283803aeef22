/*
 * Turns one line of text into an action on the running game and a JSON answer. Submit trims the
 * line and splits off its verb, and Dispatch looks the verb up in kVerbs and calls the handler
 * with the rest. A handler either returns its answer at once or fills pending_ with an end
 * condition and a function that builds the answer later, and returns "". Frames then run until
 * AfterFrame finds the condition met or finished_ set, and hands out that answer. There is one
 * pending_ slot, so a second command is refused while the first still waits.
 */
#include "automation/Automation.h"

#include <cmath>
#include <vector>

#include "automation/Numbers.h"
#include "automation/ObjectQuery.h"
#include "core/GameManager.h"
#include "core/PlayerDataFile.h"
#include "core/SaveAndLoad.h"
#include "core/SceneNames.h"
#include "platform/Backend.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FieldWriter.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/services/Services.h"
#include "platform/storage/File.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/Widgets.h"
#include "run/RunRecording.h"
#include "run/RunSession.h"

namespace sf {
namespace {

// These four characters alone separate words here, whatever the locale; a NUL counts as part of a
// word, which is why the file commands test for it.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trim(const std::string& s) {
  // The kept text is the half-open range [b, e). In a blank string b runs up to e, the second loop
  // stops at once and the result is empty.
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A run of blanks counts as one separator, so " 10   20 " gives {"10", "20"} and a blank string
// gives an empty list. Handlers can therefore check the argument count by size alone.
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !IsSpace(s[i])) ++i;
    // Trailing blanks bring the scan to the end with start == i; without this test they would add
    // an empty word.
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// The longest `frames` and `wait`: an hour of game time at 60 frames a second, longer than any
// test means. More (a mistyped number) would keep the game running without answering for hours.
constexpr uint64_t kMostFrames = 60 * 60 * 60;
// The help texts in kVerbs repeat both limits as plain numbers (216000 and 3600), so a change here
// must be made there too.
constexpr double kMostSeconds = 60 * 60;

// Input quoted back in an answer or the log is cut to this many bytes: a long line must not
// come back in full, twice.
constexpr size_t kEchoBytes = 200;

// The length note is added after the cut: 250 bytes come back as the first 200 followed by "...
// (250 bytes)", so the result may be a little longer than max.
std::string Excerpt(const std::string& s, size_t max = kEchoBytes) {
  if (s.size() <= max) return s;
  return s.substr(0, max) + "... (" + std::to_string(s.size()) + " bytes)";
}

// Answers are built with the inspector, so numbers and strings read the same as in `get`.
struct Answer {
  FieldWriter fields;
  // Success is written at construction, so a handler adds just its own fields. Failures do not use
  // this type; they go through ErrorAnswer.
  Answer() { fields.Field("ok", true); }
  std::string Json() const { return fields.Json(); }
};

std::string Ok() { return Answer().Json(); }

// Both `playerdata` and `savefile` are written by this function, so the live record and the saved
// one can be compared field by field.
std::string PlayerDataJson(const PlayerData& d) {
  FieldWriter f;
  f.Field("first_shown_howToPlay", d.first_shown_howToPlay);
  f.Field("coin", static_cast<int>(d.coin));
  f.Field("gem", static_cast<int>(d.gem));
  f.Field("best_score", static_cast<int>(d.best_score));
  f.Field("volume_bgm", d.volume_bgm);
  f.Field("volume_sfx", d.volume_sfx);
  f.Field("progress_lv", static_cast<int>(d.progress_lv));
  f.Field("lastTimestamp_timming", static_cast<int64_t>(d.lastTimestamp_timming));
  return f.Json();
}

// The result is already JSON, with each item quoted, so callers add it with Raw; Field would quote
// the array itself as a string. An empty list gives [].
std::string StringArray(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + FieldWriter::Quote(items[i]);
  return out + "]";
}

}  // namespace

// Does not log. Commands that are wrong in form come here through Malformed, which writes the log
// line first; a refusal caused by the state of the game calls this directly. Reasons are cut at
// 800 bytes (4 * 200).
std::string ErrorAnswer(const std::string& reason) {
  FieldWriter f;
  f.Field("ok", false);
  // Reasons quote the command; the list of commands is the longest text a reason holds itself.
  f.Field("error", Excerpt(reason, 4 * kEchoBytes));
  return f.Json();
}

// Being static, it touches neither pending_ nor line_, so a command that is waiting for frames is
// not disturbed by it.
std::string Automation::RefuseLongLine(size_t maxBytes) {
  std::string reason = "the line is longer than " + std::to_string(maxBytes) + " bytes; it was skipped to its end";
  Log::Write("Automation: ignored a line: " + reason);
  return ErrorAnswer(reason);
}

// The backend is kept by reference and must outlive this object.
Automation::Automation(Backend& backend, int64_t frameLimit) : backend_(backend), frameLimit_(frameLimit) {}

// --- the loop side ---------------------------------------------------------------------------

bool Automation::RunFrame() {
  Engine& engine = Engine::Get();
  // The limit is compared with the engine's own frame count, not with the number of RunFrame
  // calls. The sign is tested first because a negative limit means none, so the cast sees 0 or
  // more.
  auto limitReached = [&] { return frameLimit_ >= 0 && engine.frame() >= static_cast<uint64_t>(frameLimit_); };
  // Tested before a frame runs, so a limit of 0 ends the game without one, and nothing runs after
  // `quit` or the end of input.
  if (finished_ || limitReached()) {
    finished_ = true;
    return false;
  }
  if (!backend_.Frame()) finished_ = true;  // the window was closed
  // Tested again so that the frame that reaches the limit reports the end itself: with a limit of
  // 3, the call that brings the count to 3 returns false, and the AfterFrame that follows already
  // sees finished_.
  if (limitReached()) finished_ = true;
  return !finished_;
}

std::string Automation::AfterFrame() {
  if (!pending_.active) return "";
  Engine& engine = Engine::Get();
  // One condition decides, in this order: a custom test, then game time, then the frame count. A
  // command that sets `until` therefore needs no meaningful untilTime or untilFrame.
  bool done = pending_.until    ? pending_.until()
              : pending_.byTime ? engine.gameTime() >= pending_.untilTime
                                : engine.frame() >= pending_.untilFrame;
  // When the game ends first, the command still gets its answer, with what it reached.
  if (!done && !finished_) return "";
  // The slot is emptied before the answer is built, so busy() is already false while the answer
  // function runs. That function is moved to a local, which keeps its captures alive during the
  // call, and the members are reset so that no old condition reaches the next command.
  pending_.active = false;
  pending_.until = nullptr;
  auto answer = std::move(pending_.answer);
  pending_.answer = nullptr;
  return answer();
}

std::string Automation::Handle(const std::string& line) {
  std::string answer = Submit(line);
  while (busy()) {
    // The result need not be checked: when the game ends, finished_ makes AfterFrame answer and
    // clear pending_, which ends the loop.
    RunFrame();
    answer = AfterFrame();
  }
  return answer;
}

// Parks `answer` until `frames` more frames have run: called at frame 120 with 10, it completes
// once the count is 130 or more. The answer function runs after those frames, so it must not use
// pointers to objects that may be gone by then.
std::string Automation::AfterFrames(uint64_t frames, std::function<std::string()> answer) {
  // Zero frames need no running game, so this comes before the finished_ test and still answers
  // after the end.
  if (frames == 0) return answer();
  // No frame runs after the end, so the command is refused here instead of being parked.
  if (finished_) return ErrorAnswer("the game has ended");
  pending_.active = true;
  // An earlier `wait` leaves byTime set, so it is cleared here. `until` needs no reset, as
  // AfterFrame empties it.
  pending_.byTime = false;
  pending_.untilFrame = Engine::Get().frame() + frames;
  pending_.answer = std::move(answer);
  return "";
}

// Quotes line_, which Submit sets before it dispatches. The log gets at most 200 bytes of the line
// and 800 of the reason, each plus its length note.
std::string Automation::Malformed(const std::string& reason) {
  Log::Write("Automation: ignored '" + Excerpt(line_) + "': " + Excerpt(reason, 4 * kEchoBytes));
  return ErrorAnswer(reason);
}

std::string Automation::Submit(const std::string& raw) {
  // Tested before line_ is overwritten, so it keeps naming the command that is still waiting.
  if (pending_.active) return ErrorAnswer("busy: the last command has not finished");
  line_ = Trim(raw);
  if (line_.empty()) return Malformed("empty command");
  // The first blank ends the verb and the rest keeps its inner blanks: "find Play Button" gives
  // "find" and "Play Button". Without a blank, `space` equals the size, for which substr returns
  // an empty string.
  size_t space = 0;
  while (space < line_.size() && !IsSpace(line_[space])) ++space;
  return Dispatch(line_.substr(0, space), Trim(line_.substr(space)));
}

// --- commands --------------------------------------------------------------------------------

// The one list of commands: the dispatch, the unknown-command answer and the manual read it.
const Automation::Verb Automation::kVerbs[] = {
    {"frames", "N", "runs N frames, at most 216000 (an hour of game time)", "`frame` (frames since start)", &Automation::Frames},
    {"wait", "S", "runs frames until S more seconds of game time have passed, at most 3600 (an hour)", "`frame`, `time`", &Automation::Wait},
    {"scene", "", "", "`scene` (name of the active scene)", &Automation::Scene},
    {"find", "TEXT", "", "`objects`: paths of active objects whose name contains TEXT", &Automation::Find},
    {"get", "NAME_OR_PATH", "describes one object, hidden ones too",
     "`object`: `name`, `path`, `active`, `tag`, `position`, `scale`, `children`, and a member per component "
     "with its fields",
     &Automation::Get},
    {"click", "NAME_OR_PATH",
     "a tap at the centre of that button, through the input system; refused with a reason when the button is "
     "hidden, not interactable or covered",
     "`clicked`", &Automation::Click},
    {"tap", "X Y", "a touch at (X, Y) on the reference canvas, 0..1080 and 0..1920, origin top left",
     "`hit` (the widget under the point, or null)", &Automation::Tap},
    {"key", "NAME", "a key press and release (`space`, `left`, `right`, `escape`, ...)", "`key`", &Automation::Key},
    {"slide", "NAME_OR_PATH V", "moves that slider to V as a drag would", "`value`", &Automation::Slide},
    {"playerdata", "", "", "`playerdata`: the live record's eight fields", &Automation::PlayerDataAnswer},
    {"savefile", "", "", "`savefile`: the eight fields as read back from save.dat now, or `null`",
     &Automation::SaveFileAnswer},
    {"sounds", "", "", "`sounds`: `[{\"name\",\"volume\",\"frame\"}]` played since the last `sounds`",
     &Automation::Sounds},
    {"log", "", "", "`log`: lines written to the engine's log since the last `log`", &Automation::LogAnswer},
    {"vibrations", "", "", "`count` since the last `vibrations`", &Automation::Vibrations},
    {"urls", "", "", "`urls` opened since the last `urls`", &Automation::Urls},
    {"background", "", "the application goes to the background", "`paused`", &Automation::Background},
    {"foreground", "", "the application comes back", "`paused`", &Automation::Foreground},
    {"ad", "ready true|false", "the stand-in ad service has an ad ready or not (also: `ad finish "
     "completed|skipped|failed`, the ad on screen ends that way)",
     "`ready`", &Automation::Ad},
    {"clock", "UNIX",
     "sets the device clock (UTC seconds); it then runs on with game time headless, with real time in the window "
     "and the page",
     "`clock`", &Automation::Clock},
    {"screenshot", "FILE", "writes the current frame as PNG (headless renders offscreen)", "`file`",
     &Automation::Screenshot},
    {"replay", "FILE",
     "loads the game scene and plays the recorded run in it, nothing saved; answers when the run has ended as "
     "recorded or diverged (then the menu loads)",
     "`matched` (true or false), `frame`, and `reason` when it diverged", &Automation::Replay},
    {"quit", "", "ends the game", "", &Automation::Quit},
};

std::vector<Automation::VerbHelp> Automation::Commands() {
  std::vector<VerbHelp> out;
  for (const Verb& v : kVerbs) out.push_back({v.verb, v.args, v.effect, v.answer});
  return out;
}

std::string Automation::CommandsTable() {
  std::string table = "| command | effect | answer fields |\n|---|---|---|\n";
  for (const Verb& v : kVerbs) {
    // `*v.args` is the first character, which is zero for a command without arguments, so the
    // table shows `scene` with no trailing blank but `frames N` with its argument.
    std::string command = std::string(v.verb) + (*v.args ? std::string(" ") + v.args : "");
    table += "| `" + command + "` | " + v.effect + " | " + v.answer + " |\n";
  }
  return table;
}

// Verbs must match exactly, including case. The rest arrives trimmed.
std::string Automation::Dispatch(const std::string& verb, const std::string& rest) {
  for (const Verb& v : kVerbs) {
    if (verb != v.verb) continue;
    // Commands whose table entry lists no arguments are checked here, which lets their handlers
    // ignore the parameter. The others check their own, so an entry's args text also decides who
    // does the checking.
    if (!*v.args && !rest.empty()) return Malformed(verb + " takes no argument, not '" + rest + "'");
    return (this->*v.handler)(rest);
  }
  std::string names;
  for (const Verb& v : kVerbs) names += (names.empty() ? "" : ", ") + std::string(v.verb);
  return Malformed("unknown command '" + verb + "' (commands: " + names + ")");
}

std::string Automation::Scene(const std::string&) {
  Answer a;
  a.fields.Field("scene", Engine::Get().activeSceneName());
  return a.Json();
}

std::string Automation::Find(const std::string& rest) {
  if (rest.empty()) return Malformed("find needs a text to look for in the names");
  Answer a;
  a.fields.Raw("objects", StringArray(FindActivePaths(rest)));
  return a.Json();
}

// Reading takes the records away, so a second `sounds` straight after the first reports just what
// was played in between. `log`, `vibrations` and `urls` work the same way.
std::string Automation::Sounds(const std::string&) {
  std::string list = "[";
  bool first = true;
  for (const SoundRecord& r : TakeSoundRecords()) {
    FieldWriter s;
    s.Field("name", r.name);
    s.Field("volume", r.volume);
    s.Field("frame", static_cast<int64_t>(r.frame));
    list += (first ? "" : ",") + s.Json();
    first = false;
  }
  Answer a;
  a.fields.Raw("sounds", list + "]");
  return a.Json();
}

std::string Automation::LogAnswer(const std::string&) {
  Answer a;
  a.fields.Raw("log", StringArray(Log::TakeLines()));
  return a.Json();
}

std::string Automation::Vibrations(const std::string&) {
  Answer a;
  a.fields.Field("count", Handheld::TakeVibrationCount());
  return a.Json();
}

std::string Automation::Urls(const std::string&) {
  Answer a;
  a.fields.Raw("urls", StringArray(Application::TakeOpenedUrls()));
  return a.Json();
}

// Answers at once without running a frame; `paused` is the state asked for here, not one read back
// from the engine.
std::string Automation::Background(const std::string&) {
  Engine::Get().SetApplicationPaused(true);
  Answer a;
  a.fields.Field("paused", true);
  return a.Json();
}

std::string Automation::Foreground(const std::string&) {
  Engine::Get().SetApplicationPaused(false);
  Answer a;
  a.fields.Field("paused", false);
  return a.Json();
}

std::string Automation::Replay(const std::string& rest) {
  if (rest.empty()) return Malformed("replay needs a recorded run's file: replay FILE");
  if (HoldsNul(rest)) return Malformed("a file name cannot hold a NUL byte");
  // Tested before the file is loaded, since a replay needs frames and none run after the end.
  if (finished_) return ErrorAnswer("the game has ended");
  RunSession& session = RunSession::Get();
  if (session.replaying()) return ErrorAnswer("a replay is already playing");
  RunRecording run;
  if (std::string why = runfile::Load(rest, run); !why.empty()) return ErrorAnswer("cannot replay " + rest + ": " + why);
  // The last frame to wait for, in case the replay never gets going: at frame 500 with 1200
  // recorded frames it is 1710. It must be computed before `run` is moved into the session on the
  // next line.
  const uint64_t giveUp = Engine::Get().frame() + run.frames.size() + 10;
  session.StartReplay(std::move(run), /*leaveOnInput=*/false);
  pending_.active = true;
  pending_.byTime = false;
  // Called by AfterFrame after each frame, and it acts as well as tests: past the deadline it
  // gives the replay up, then asks replaying() again so that the change counts in the same frame.
  pending_.until = [&session, giveUp] {
    if (session.replaying() && Engine::Get().frame() >= giveUp) session.GiveUpReplay("the recorded run did not start");
    return !session.replaying();
  };
  pending_.answer = [&session] {
    // AfterFrame also calls this when the game ended first, with the replay still going. Giving up
    // here records a reason for the answer.
    if (session.replaying()) session.GiveUpReplay("the game ended during the replay");
    Answer a;
    a.fields.Field("matched", session.replay() == RunSession::Replay::Matched);
    a.fields.Field("frame", static_cast<int64_t>(session.replayFrame()));
    if (session.replay() != RunSession::Replay::Matched) a.fields.Field("reason", session.replayReason());
    // Must follow the reads above, which take the result, frame and reason from the session.
    session.ClearReplay();
    // The game goes back to the menu, as after a run left by its home button.
    Engine::Get().LoadScene(names::kMenuScene);
    return a.Json();
  };
  return "";
}

std::string Automation::Quit(const std::string&) {
  // Nothing stops inside this call. The next RunFrame sees the flag and returns false, so the
  // answer to `quit` can still be delivered.
  finished_ = true;
  return Ok();
}

std::string Automation::Frames(const std::string& rest) {
  std::vector<std::string> w = Words(rest);
  uint64_t n = 0;
  // The form is checked apart from the size so that each gets its own message: "-1", "+5" and
  // "1.5" fail here, while a number that is too long passes on to the limit below.
  const bool digits = w.size() == 1 && !w[0].empty() && w[0].find_first_not_of("0123456789") == std::string::npos;
  if (!digits) return Malformed("frames needs one whole number of frames, 0 or more: frames N");
  // The word holds digits alone by now, so a failed parse is reported as too large, like a number
  // above the limit.
  if (!ParseWholeNumber(w[0], n) || n > kMostFrames)
    return Malformed("frames takes at most " + std::to_string(kMostFrames) + " frames (an hour of game time), not " +
                     Excerpt(w[0]));
  // The frame number is read when the answer is built, so it shows the frame really reached, even
  // when the game ended early.
  return AfterFrames(n, [] {
    Answer a;
    a.fields.Field("frame", static_cast<int64_t>(Engine::Get().frame()));
    return a.Json();
  });
}

std::string Automation::Wait(const std::string& rest) {
  std::vector<std::string> w = Words(rest);
  double seconds = 0;
  if (w.size() != 1 || !ParseDecimal(w[0], seconds))
    return Malformed("wait needs one number of seconds, 0 or more: wait S");
  if (seconds > kMostSeconds)
    return Malformed("wait takes at most " + std::to_string(static_cast<uint64_t>(kMostSeconds)) +
                     " seconds (an hour of game time), not " + Excerpt(w[0]));
  // Used both for an immediate answer and for a parked one; it reads the frame and time when
  // called, not now.
  auto answer = [] {
    Answer a;
    a.fields.Field("frame", static_cast<int64_t>(Engine::Get().frame()));
    a.fields.Field("time", Engine::Get().gameTime());
    return a.Json();
  };
  // As in AfterFrames, waiting for nothing is answered even after the game has ended.
  if (seconds <= 0) return answer();
  if (finished_) return ErrorAnswer("the game has ended");
  // Parked by hand because AfterFrames counts frames. From game time 12.5, `wait 2` ends after the
  // first frame that brings the time to 14.5 or more, so the reported `time` can lie slightly past
  // the target.
  pending_.active = true;
  pending_.byTime = true;
  // The same test as a timed sequence's wait, so `wait 2` lines up with a 2 s wait in the game.
  pending_.untilTime = Engine::Get().gameTime() + seconds;
  pending_.answer = answer;
  return "";
}

std::string Automation::Get(const std::string& rest) {
  if (rest.empty()) return Malformed("get needs an object name or path");
  ObjectLookup found = FindOneObject(rest);
  // The command was well formed, so this goes to ErrorAnswer and not through Malformed, which
  // would log it.
  if (!found.object) return ErrorAnswer(found.error);
  Answer a;
  a.fields.Raw("object", ObjectJson(*found.object));
  return a.Json();
}

std::string Automation::Click(const std::string& rest) {
  if (rest.empty()) return Malformed("click needs a button name or path");
  ObjectLookup found = FindOneObject(rest);
  if (!found.object) {
    // The lookup can fail for reasons other than a missing object. A second search tells the two
    // apart, so that "no button named" is said just when nothing matches.
    bool missing = FindObjects(rest).empty();
    return ErrorAnswer(missing ? "no button named " + rest : found.error);
  }
  auto* button = found.object->GetComponent<Button>();
  if (!button) return ErrorAnswer(found.object->Path() + " is not a button");
  UISystem& ui = Engine::Get().ui();
  if (std::string why = ui.WhyNotClickable(button); !why.empty())
    return ErrorAnswer("cannot click " + found.object->Path() + ": " + why);
  // Through the input system, like a finger: the tap is hit-tested again in the next frame,
  // after any tap queued before it (a bot's, a real finger's) that may change the screen. The
  // answer says what the tap met then.
  Rect r = button->GetComponent<UIRect>()->ScreenRect();
  // The number returned here is the one link to the tap's result, which the answer looks up with
  // OutcomeOf a frame later.
  const uint64_t tap = ui.QueueTap(r.cx(), r.cy());
  // Copied now, because the press may remove the button or its whole scene before the answer is
  // built.
  std::string path = found.object->Path();
  return AfterFrames(1, [path, tap] {
    const UISystem::TapOutcome met = Engine::Get().ui().OutcomeOf(tap);
    // Success means that this very button was pressed, compared by path. The cases below go from
    // the least known to the most: not handled, another widget pressed, the widget refused,
    // nothing pressed.
    if (met.handled && met.pressed == path) {
      Answer a;
      a.fields.Field("clicked", path);
      return a.Json();
    }
    const std::string tapAt = "the tap on " + path + " ";
    // Comes first because the other fields describe a handled tap. The game ending before the tap
    // was processed can lead here too.
    if (!met.handled) return ErrorAnswer(tapAt + "was not handled");
    if (!met.pressed.empty())
      return ErrorAnswer(tapAt + "pressed " + met.pressed + " instead: the screen changed before the tap was handled");
    if (!met.refused.empty()) return ErrorAnswer(tapAt + "pressed nothing: " + met.hit + " was " + met.refused);
    return ErrorAnswer(tapAt + "pressed nothing: it met " + (met.hit.empty() ? std::string("nothing") : met.hit) +
                       " once handled (the screen changed before the tap was handled)");
  });
}

std::string Automation::Tap(const std::string& rest) {
  std::vector<std::string> w = Words(rest);
  double x = 0, y = 0;
  if (w.size() != 2 || !ParseDecimal(w[0], x) || !ParseDecimal(w[1], y))
    return Malformed("tap needs two numbers, the point on the canvas: tap X Y");
  // Points exactly on the far edges are accepted, since the test is "greater than".
  if (x > kCanvasWidth || y > kCanvasHeight)
    return Malformed("tap " + w[0] + " " + w[1] + " is outside the canvas (0..1080, 0..1920)");
  UISystem& ui = Engine::Get().ui();
  // Tested before the frame runs, so `hit` names what lay under the point when the command
  // arrived. `click`, in contrast, reports what its tap met once handled.
  GameObject* hit = ui.HitTest(static_cast<float>(x), static_cast<float>(y));
  // The path is kept instead of the pointer, because the object may be gone after the frame.
  std::string hitPath = hit ? hit->Path() : "";
  ui.QueueTap(static_cast<float>(x), static_cast<float>(y));
  return AfterFrames(1, [hitPath] {
    Answer a;
    if (hitPath.empty()) a.fields.Raw("hit", "null");
    else a.fields.Field("hit", hitPath);
    return a.Json();
  });
}

std::string Automation::Key(const std::string& rest) {
  std::vector<std::string> w = Words(rest);
  if (w.size() != 1) return Malformed("key needs one key name: key space, key left, key escape...");
  Engine::Get().ui().QueueKey(w[0]);
  // The answer echoes the name as it was typed, cut for length; it does not tell whether the game
  // reacted to the key.
  std::string name = Excerpt(w[0]);
  return AfterFrames(1, [name] {
    Answer a;
    a.fields.Field("key", name);
    return a.Json();
  });
}

std::string Automation::Slide(const std::string& rest) {
  // The value is the last word, so a name may hold spaces.
  size_t cut = rest.find_last_of(" \t");
  double value = 0;
  // "Music Volume 0.5" splits into the name "Music Volume" and the value 0.5. The test for npos
  // must come first: with a single word, cut + 1 would wrap to 0 and the whole text would be
  // parsed as the value.
  if (cut == std::string::npos || !ParseDecimal(rest.substr(cut + 1), value, true))
    return Malformed("slide needs a slider and a value: slide NAME V");
  std::string name = Trim(rest.substr(0, cut));
  ObjectLookup found = FindOneObject(name);
  if (!found.object) {
    // As in Click, the second search separates a missing object from other lookup failures.
    bool missing = FindObjects(name).empty();
    return ErrorAnswer(missing ? "no slider named " + name : found.error);
  }
  auto* slider = found.object->GetComponent<Slider>();
  if (!slider) return ErrorAnswer(found.object->Path() + " is not a slider");
  if (std::string why = Engine::Get().ui().WhyNotSlidable(slider); !why.empty())
    return ErrorAnswer("cannot slide " + found.object->Path() + ": " + why);
  // A drag ends where the finger stops, clamped to the track; the listeners run as for a drag.
  slider->Set(static_cast<float>(value));
  GameObject* object = found.object;
  // The id is kept beside the pointer because a new object may be placed at the address of a
  // removed one; both must match for it to be the same object.
  uint64_t id = object->id();
  return AfterFrames(1, [object, id, slider] {
    Answer a;
    // The frame may have removed the slider's scene: read it only when it is still there.
    bool alive = false;
    // Compares the stored pointer without following it; id() is called on the object being
    // visited, which is alive.
    Engine::Get().ForEachObject([&](GameObject* o) { alive = alive || (o == object && o->id() == id); });
    if (alive) a.fields.Field("value", slider->value());
    else a.fields.Raw("value", "null");
    return a.Json();
  });
}

std::string Automation::PlayerDataAnswer(const std::string&) {
  GameManager* gm = GameManager::instance;
  // Both may still be missing early on, before the game has set them up.
  if (!gm || !gm->playerData) return ErrorAnswer("no game manager yet");
  Answer a;
  a.fields.Raw("playerdata", PlayerDataJson(*gm->playerData));
  return a.Json();
}

std::string Automation::SaveFileAnswer(const std::string&) {
  std::string path = SaveAndLoad::SavePath();
  // Reads the file afresh each time, so the answer can differ from `playerdata` while changes are
  // not yet saved.
  PlayerDataLoad load = LoadPlayerDataFile(path);
  if (load.status == PlayerDataLoad::Status::Bad) return ErrorAnswer(path + " cannot be read: " + load.reason);
  Answer a;
  // Bad has already been answered as an error, so any status left other than Ok gives null, a
  // result and not a failure.
  a.fields.Raw("savefile", load.status == PlayerDataLoad::Status::Ok ? PlayerDataJson(load.data) : "null");
  return a.Json();
}

std::string Automation::Ad(const std::string& rest) {
  std::vector<std::string> w = Words(rest);
  if (w.size() == 2 && w[0] == "ready" && (w[1] == "true" || w[1] == "false")) {
    // The session is told before the ad service changes, so its note comes ahead of whatever the
    // change sets off. The finish branch keeps the same order.
    RunSession::Get().NoteAdReady(w[1] == "true");
    Advertising::SetReady(w[1] == "true");
    Answer a;
    a.fields.Field("ready", w[1] == "true");
    return a.Json();
  }
  if (w.size() == 2 && w[0] == "finish" && (w[1] == "completed" || w[1] == "skipped" || w[1] == "failed")) {
    // Tested before the note is made, so that the session does not record the end of an ad that
    // was not showing.
    if (!Advertising::showing()) return ErrorAnswer("no ad on screen");
    RunSession::Get().NoteAdFinish(w[1]);
    Advertising::Finish(w[1]);
    return Ok();
  }
  return Malformed("ad takes 'ready true|false' or 'finish completed|skipped|failed'");
}

std::string Automation::Clock(const std::string& rest) {
  std::vector<std::string> w = Words(rest);
  double seconds = 0;
  if (w.size() != 1 || !ParseDecimal(w[0], seconds))
    return Malformed("clock needs one time, UTC seconds since 1970: clock UNIX");
  if (!DeviceClock::InRange(seconds))
    return Malformed("clock takes UTC seconds from 0 to 253402300799 (the end of the year 9999), not " + w[0]);
  DeviceClock::Set(seconds);
  Answer a;
  // Reads the clock back instead of repeating the argument, so the answer shows the time the game
  // will now see.
  a.fields.Field("clock", DeviceClock::NowSeconds());
  return a.Json();
}

std::string Automation::Screenshot(const std::string& rest) {
  if (rest.empty()) return Malformed("screenshot needs a file name: screenshot FILE");
  // The system would write a shorter name than the answer reports.
  if (HoldsNul(rest)) return Malformed("a file name cannot hold a NUL byte");
  std::string error;
  // Runs no frame: the picture is of the present state, and the answer is complete at once. The
  // whole rest of the line is the file name, so it may hold spaces.
  if (!backend_.Screenshot(rest, error)) return ErrorAnswer("screenshot " + rest + " failed: " + error);
  Answer a;
  a.fields.Field("file", rest);
  return a.Json();
}

}  // namespace sf
