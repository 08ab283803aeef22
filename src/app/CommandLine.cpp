/*
 * Turns the game's command line, or the parameters of a page's address, into one
 * CommandLineOptions, and lists the same flags as help text and as a markdown table. Everything
 * works from kFlags, where each entry pairs a flag's wording with a function that writes its value
 * into the options and returns "" or the fault. Both parsers look the entry up by name and call
 * that function, one leaving at the first fault, the other gathering faults as it goes on. Options
 * are filled in while reading, so they can be partly set when the result is not ok. CheckTogether
 * has to run last, once every single value is in.
 */
#include "app/CommandLine.h"

#include <cstdio>

#include "automation/Numbers.h"
#include "core/RunCode.h"
#include "platform/engine/Time.h"
#include "platform/engine/Utf8.h"

namespace sf {
namespace {

// A std::string and not a bare "", because a lambda in kFlags with several returns must deduce one
// type from them all, and its fault lines are std::string.
std::string Fine() { return ""; }

// A value that must not be empty, into `field`; else `need` is the fault.
std::string SetText(std::string& field, const std::string& value, const char* need) {
  // On an empty value the field keeps what it had, so a refused value does not wipe out an earlier
  // one.
  if (value.empty()) return need;
  field = value;
  return Fine();
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// Flag. Order here is the order of the help and of the table. When a flag is given twice, the
// later value overwrites the earlier.
const std::vector<Flag> kFlags = {
    {"--headless", nullptr, "no window, no sound device, fixed frames of 1/60 s", false,
     [](CommandLineOptions& o, const std::string&) { o.headless = true; return Fine(); }},
    {"--fullscreen", nullptr, "start in fullscreen", false,
     [](CommandLineOptions& o, const std::string&) { o.fullscreen = true; return Fine(); }},
    {"--data-dir", "DIR", "where the save file lives (created if missing)", false,
     [](CommandLineOptions& o, const std::string& v) { return SetText(o.dataDir, v, "--data-dir needs a directory"); }},
    {"--seed", "N",
     "seeds the launch (0 to 9007199254740992), from which each run's code is drawn (without it every launch "
     "is new; the log names the seed)",
     true,
     [](CommandLineOptions& o, const std::string& v) {
       if (!ParseWholeNumber(v, o.seed))
         return "--seed needs a whole number from 0 to 9007199254740992, not '" + v + "'";
       // Kept apart from the number because 0 is a seed one may ask for: --seed 0 is a given seed,
       // no flag at all is a new game.
       o.hasSeed = true;
       return Fine();
     }},
    {"--run", "CODE", "the next run lays the staircase of this run code", true,
     [](CommandLineOptions& o, const std::string& v) {
       // Check writes the code into o.runCode itself and returns the reason when it refuses; only
       // the flag's name is put in front here.
       if (std::string why = runcode::Check(v, o.runCode); !why.empty()) return "--run: " + why;
       return Fine();
     }},
    {"--replay", "FILE",
     "play a recorded run: in the window to watch it, with `--headless` to check it (exit 0 matched, 1 "
     "diverged, 2 a file it cannot replay)",
     false,
     [](CommandLineOptions& o, const std::string& v) {
       return SetText(o.replay, v, "--replay needs a recorded run's file");
     }},
    {"--ghost", "FILE",
     "race a friend's recorded run: its staircase, in its mode, its ghost beside yours (a bad file: one line on "
     "screen, the game plays on); a run file dropped on the window does the same",
     false,
     [](CommandLineOptions& o, const std::string& v) {
       return SetText(o.ghost, v, "--ghost needs a recorded run's file");
     }},
    {"--ghost-link", "TEXT",
     "a friend's recorded run as a link carries it (base64url); the page takes it from its address's `#ghost=` "
     "fragment, which no server sees",
     true,
     [](CommandLineOptions& o, const std::string& v) {
       return SetText(o.ghostLink, v, "--ghost-link needs the recorded run a link carries");
     }},
    {"--board", "URL",
     "the board the game-over screen sends runs to (\"Send to board\"), and whose day's leader \"Race the "
     "leader\" races; none by default, and then the game makes no request",
     false,
     [](CommandLineOptions& o, const std::string& v) {
       if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0)
         return "--board needs a board's http:// or https:// address, not '" + v + "'";
       o.board = v;
       return Fine();
     }},
    {"--automation", nullptr, "read commands on standard input, answer JSON lines (`docs/automation.md`)", false,
     [](CommandLineOptions& o, const std::string&) { o.automation = true; return Fine(); }},
    {"--autoplay", nullptr, "the built-in bot plays", true,
     [](CommandLineOptions& o, const std::string&) { o.autoplay = true; return Fine(); }},
    {"--frames", "N", "stop after N frames", false,
     [](CommandLineOptions& o, const std::string& v) {
       // Read into a local first: the parser wants an unsigned number while o.frames is signed,
       // with -1 for no limit. A refused value thus leaves o.frames alone.
       uint64_t n = 0;
       if (!ParseWholeNumber(v, n)) return "--frames needs a whole number of frames 0 or more, not '" + v + "'";
       o.frames = static_cast<int64_t>(n);
       return Fine();
     }},
    {"--screenshot", "FILE", "with `--frames`: write the last frame as PNG", false,
     [](CommandLineOptions& o, const std::string& v) {
       return SetText(o.screenshot, v, "--screenshot needs a file name");
     }},
    {"--clock", "UNIX", "set the device clock to this UTC time (0 to 253402300799); it runs on in real time", true,
     [](CommandLineOptions& o, const std::string& v) {
       if (!ParseDecimal(v, o.clock) || !DeviceClock::InRange(o.clock))
         return "--clock needs UTC seconds since 1970, from 0 to 253402300799 (the end of the year 9999), not '" + v +
                "'";
       // BeginGame goes by this and not by the number, so --clock 0 means the start of 1970 and
       // not "no clock given".
       o.hasClock = true;
       return Fine();
     }},
    {"--ads", "ready|none", "whether the stand-in ad break is available (default ready)", true,
     [](CommandLineOptions& o, const std::string& v) {
       if (v == "ready") o.adsReady = true;
       else if (v == "none") o.adsReady = false;
       else return "--ads takes ready or none, not '" + v + "'";
       return Fine();
     }},
    {"--scene", "NAME", "open a scene directly (`IntroScene`, `MenuScene`, `MainScene`)", true,
     [](CommandLineOptions& o, const std::string& v) { return SetText(o.scene, v, "--scene needs a scene name"); }},
    {"--version", nullptr, "print the version and exit", false,
     [](CommandLineOptions& o, const std::string&) { o.version = true; return Fine(); }},
    {"--help", nullptr, "print this help and exit", false,
     [](CommandLineOptions& o, const std::string&) { o.help = true; return Fine(); }},
};

// The whole name must match, with no abbreviations. Comparing a std::string also counts its
// length, so a page's "seed%00" is not taken for --seed. The pointer stays good for the program's
// life, as the table is const.
const Flag* FindFlag(const std::string& name) {
  for (const Flag& f : kFlags)
    if (name == f.name) return &f;
  return nullptr;
}

// The checks that look at more than one flag; "" when fine. Without a fault the screenshot
// stays; a page never sets one.
std::string CheckTogether(CommandLineOptions& o) {
  // A negative count means --frames was not given; --frames 0 passes. Looking only after all flags
  // are read lets the two come in either order.
  if (!o.screenshot.empty() && o.frames < 0) {
    o.screenshot.clear();
    return "--screenshot needs --frames N (the picture is the last of those frames)";
  }
  return "";
}

// The value 0 to 15 in either case, or -1, which PercentDecode takes as the sign of a broken
// escape.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What encodeURIComponent wrote, back to its bytes; false at a '%' without two hex digits.
bool PercentDecode(const std::string& in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    // Both digits must lie inside the string, and the second is read only once the first is good.
    // "%2F" gives 2 and 15, so 2 * 16 + 15 = 47, a slash; "%4" at the end fails. A plus sign stays
    // a plus.
    int hi = i + 2 < in.size() ? HexDigit(in[i + 1]) : -1;
    int lo = hi >= 0 ? HexDigit(in[i + 2]) : -1;
    if (lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// The first control character (C0, DEL or C1) in `s` as "U+001F"; "" when there is none.
std::string FirstControl(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    // NextCodePoint moves i on, so the loop has no step of its own. Testing code points and not
    // bytes matters: the letter U+00C5 is the bytes C3 85 in UTF-8 and must not be taken for the
    // control U+0085.
    uint32_t c = NextCodePoint(s, i);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      // The value is at most 0x9F here, so the text is six characters and its end mark, which fit
      // in 8.
      char name[8];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
      return name;
    }
  }
  return "";
}

// A parameter's name as a log line may show it: printable ASCII, cut short.
std::string Shown(const std::string& name) {
  // Counts bytes, so a character of several bytes becomes several question marks. A space is
  // replaced too.
  std::string shown;
  for (char c : name.substr(0, 40)) shown += c > 0x20 && c < 0x7F ? c : '?';
  return shown + (name.size() > 40 ? "..." : "");
}

// The help texts mark code for the markdown table; a terminal would show the marks as they are.
std::string WithoutBackquotes(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p)
    if (*p != '`') out += *p;
  return out;
}

std::string Spelled(const Flag& f) { return f.argument ? std::string(f.name) + " " + f.argument : f.name; }

}  // namespace

// The table is filled during static initialisation, so call this from main onwards: another file's
// static initialiser could run before it.
const std::vector<Flag>& Flags() { return kFlags; }

CommandLineResult ParseCommandLine(const std::vector<std::string>& args) {
  CommandLineResult result;
  CommandLineOptions& o = result.options;
  // Returns the result as well, so that a caller can record the fault and leave in one statement.
  auto fault = [&](const std::string& error) {
    result.error = error;
    result.errors.push_back(error);
    return result;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "--" is too short to name a flag and is reported as an unknown one, like "-x"; a lone
    // "-" or an empty string counts as a stray argument.
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0)
      return fault(arg.size() > 1 && arg[0] == '-' ? "unknown flag " + arg + " (see --help)"
                                                   : "unexpected argument '" + arg + "' (see --help)");
    std::string flag = arg;
    std::string value;
    bool inlineValue = false;
    if (size_t eq = arg.find('='); eq != std::string::npos) {
      flag = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inlineValue = true;
    }
    const Flag* spec = FindFlag(flag);
    if (!spec) return fault("unknown flag " + flag + " (see --help)");
    if (!spec->argument && inlineValue) return fault(flag + " takes no value");
    if (spec->argument && !inlineValue) {
      // The next argument is the value, unless it is missing or is itself a flag: a value that
      // starts with "--" goes after '='.
      if (i + 1 >= args.size()) return fault(flag + " needs a value (see --help)");
      if (args[i + 1].compare(0, 2, "--") == 0)
        return fault(flag + " needs a value, and " + args[i + 1] +
                     " is a flag (a value that starts with -- goes after '=': " + flag + "=VALUE)");
      // Steps over the value so that the loop does not read it as a flag. One leading dash is let
      // through: in "--clock -5" the flag's own check sees "-5".
      value = args[++i];
    }
    if (std::string error = spec->apply(o, value); !error.empty()) return fault(error);
  }
  if (std::string error = CheckTogether(o); !error.empty()) return fault(error);
  result.ok = true;
  return result;
}

CommandLineResult ParsePageParameters(const std::vector<std::string>& params, std::vector<std::string>* ignored) {
  CommandLineResult result;
  CommandLineOptions& o = result.options;
  auto fault = [&](const std::string& error) {
    // error keeps the first fault, while errors collects them all for ParseOptions to pass on.
    if (result.errors.empty()) result.error = error;
    result.errors.push_back(error);
  };
  for (const std::string& param : params) {
    size_t eq = param.find('=');
    std::string name, value;
    // Without '=' the name is the whole parameter, since substr takes npos as "to the end". The
    // value needs its own case: npos + 1 wraps to 0 and would make the whole parameter the value
    // too.
    if (!PercentDecode(param.substr(0, eq), name) ||
        !PercentDecode(eq == std::string::npos ? "" : param.substr(eq + 1), value)) {
      fault("the address has a parameter that is not percent-encoded: '" + Shown(param) + "'");
      continue;
    }
    const Flag* spec = FindFlag("--" + name);
    if (!spec) {
      // The decoded name comes from the address, so it goes through Shown before it reaches a log
      // line. With no list to write to, the parameter is dropped silently.
      if (ignored) ignored->push_back("the address's parameter '" + Shown(name) + "' is no option of the game");
      continue;
    }
    if (!spec->page) {
      fault(std::string("the page does not take ") + spec->name);
      continue;
    }
    // Done on the decoded value and before apply, so an escape such as %0A cannot carry a line
    // break into an option.
    if (std::string control = FirstControl(value); !control.empty()) {
      fault(std::string(spec->name) + ": the value has a control character (" + control + ")");
      continue;
    }
    // An empty value passes because the page writes a bare switch as "autoplay="; on the command
    // line "--autoplay=" is a fault.
    if (!spec->argument && !value.empty()) {
      fault(std::string(spec->name) + " takes no value");
      continue;
    }
    if (std::string error = spec->apply(o, value); !error.empty()) fault(error);
  }
  if (std::string error = CheckTogether(o); !error.empty()) fault(error);
  result.ok = result.errors.empty();
  return result;
}

std::string CommandLineUsage() {
  // Each flag on its line, its help beside it, wrapped under the help's column.
  constexpr size_t kColumn = 22, kWidth = 100;
  std::string text = "Usage: stairfall [flags]\n";
  for (const Flag& f : kFlags) {
    std::string line = "  " + Spelled(f);
    // "  --headless" is 12 characters and gets 10 spaces to reach column 22. A label that fills
    // the column still gets one space before its help.
    line += std::string(line.size() < kColumn ? kColumn - line.size() : 1, ' ');
    std::string help = WithoutBackquotes(f.help);
    for (size_t at = 0; at < help.size();) {
      // Unsigned, so a label must stay shorter than kWidth. After the usual 22 columns, 78 are
      // left for the help.
      size_t room = kWidth - line.size();
      size_t end = help.size();
      if (end - at > room) {
        // Breaks at the last space that keeps the line within kWidth. A word too long for the room
        // is not cut: the line runs over to the next space, or to the end of the text.
        end = help.rfind(' ', at + room);
        if (end == std::string::npos || end <= at) end = help.find(' ', at + room);
        if (end == std::string::npos) end = help.size();
      }
      text += line + help.substr(at, end - at) + "\n";
      // Skips the space the line was broken at, so the next line does not start with it.
      at = end < help.size() ? end + 1 : end;
      line = std::string(kColumn, ' ');
    }
  }
  return text;
}

std::string FlagsTable() {
  auto escaped = [](std::string s) {
    // The step of 2 passes the new backslash and the bar behind it; a smaller one would find the
    // same bar again without end. "ready|none" becomes "ready\|none", which markdown keeps in one
    // cell.
    for (size_t i = 0; (i = s.find('|', i)) != std::string::npos; i += 2) s.insert(i, "\\");
    return s;
  };
  std::string table = "| flag | meaning | the page's address |\n|---|---|---|\n";
  for (const Flag& f : kFlags) {
    std::string page;
    // name + 2 drops the leading dashes: --seed becomes ?seed=N and --autoplay becomes ?autoplay.
    if (f.page) page = "`?" + std::string(f.name + 2) + (f.argument ? std::string("=") + f.argument : "") + "`";
    // The help goes in as it is, backquotes included, so a help text must not contain a bar. A
    // flag the page does not take gets an empty last cell.
    table += "| `" + escaped(Spelled(f)) + "` | " + f.help + " |" + (page.empty() ? "" : " " + escaped(page)) + " |\n";
  }
  return table;
}

}  // namespace sf
