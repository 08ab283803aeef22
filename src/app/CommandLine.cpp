#include "app/CommandLine.h"

#include "automation/Numbers.h"
#include "core/RunCode.h"
#include "platform/engine/Time.h"

namespace sf {
namespace {

enum class Kind { Switch, Value };
struct FlagSpec {
  const char* name;
  Kind kind;
};
constexpr FlagSpec kFlags[] = {
    {"--headless", Kind::Switch},   {"--fullscreen", Kind::Switch}, {"--automation", Kind::Switch},
    {"--autoplay", Kind::Switch},   {"--version", Kind::Switch},    {"--help", Kind::Switch},
    {"--data-dir", Kind::Value},    {"--seed", Kind::Value},        {"--frames", Kind::Value},
    {"--screenshot", Kind::Value},  {"--clock", Kind::Value},       {"--ads", Kind::Value},
    {"--scene", Kind::Value},       {"--run", Kind::Value},         {"--replay", Kind::Value},
    {"--ghost", Kind::Value},       {"--ghost-link", Kind::Value},
};

const FlagSpec* FindFlag(const std::string& name) {
  for (const FlagSpec& f : kFlags)
    if (name == f.name) return &f;
  return nullptr;
}

// Applies one flag; "" when fine, else the error line.
std::string Apply(CommandLineOptions& o, const std::string& flag, const std::string& value) {
  if (flag == "--headless") o.headless = true;
  else if (flag == "--fullscreen") o.fullscreen = true;
  else if (flag == "--automation") o.automation = true;
  else if (flag == "--autoplay") o.autoplay = true;
  else if (flag == "--version") o.version = true;
  else if (flag == "--help") o.help = true;
  else if (flag == "--data-dir") {
    if (value.empty()) return "--data-dir needs a directory";
    o.dataDir = value;
  } else if (flag == "--seed") {
    if (!ParseWholeNumber(value, o.seed)) return "--seed needs a whole number from 0 to 9007199254740992, not '" + value + "'";
    o.hasSeed = true;
  } else if (flag == "--frames") {
    uint64_t n = 0;
    if (!ParseWholeNumber(value, n))
      return "--frames needs a whole number of frames 0 or more, not '" + value + "'";
    o.frames = static_cast<int64_t>(n);
  } else if (flag == "--screenshot") {
    if (value.empty()) return "--screenshot needs a file name";
    o.screenshot = value;
  } else if (flag == "--clock") {
    if (!ParseDecimal(value, o.clock) || !DeviceClock::InRange(o.clock))
      return "--clock needs UTC seconds since 1970, from 0 to 253402300799 (the end of the year 9999), not '" +
             value + "'";
    o.hasClock = true;
  } else if (flag == "--ads") {
    if (value == "ready") o.adsReady = true;
    else if (value == "none") o.adsReady = false;
    else return "--ads takes ready or none, not '" + value + "'";
  } else if (flag == "--scene") {
    if (value.empty()) return "--scene needs a scene name";
    o.scene = value;
  } else if (flag == "--run") {
    if (std::string why = runcode::Check(value, o.runCode); !why.empty()) return "--run: " + why;
  } else if (flag == "--replay") {
    if (value.empty()) return "--replay needs a recorded run's file";
    o.replay = value;
  } else if (flag == "--ghost") {
    if (value.empty()) return "--ghost needs a recorded run's file";
    o.ghost = value;
  } else if (flag == "--ghost-link") {
    if (value.empty()) return "--ghost-link needs the recorded run a link carries";
    o.ghostLink = value;
  }
  return "";
}

}  // namespace

CommandLineResult ParseCommandLine(const std::vector<std::string>& args, AtFault atFault) {
  CommandLineResult result;
  CommandLineOptions& o = result.options;
  // Records a fault; true when the parse goes on.
  auto fault = [&](const std::string& error) {
    if (result.errors.empty()) result.error = error;
    result.errors.push_back(error);
    return atFault == AtFault::SkipIt;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
      if (fault(arg.size() > 1 && arg[0] == '-' ? "unknown flag " + arg + " (see --help)"
                                                : "unexpected argument '" + arg + "' (see --help)"))
        continue;
      return result;
    }
    std::string flag = arg;
    std::string value;
    bool inlineValue = false;
    if (size_t eq = arg.find('='); eq != std::string::npos) {
      flag = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inlineValue = true;
    }
    const FlagSpec* spec = FindFlag(flag);
    if (!spec) {
      if (fault("unknown flag " + flag + " (see --help)")) continue;
      return result;
    }
    if (spec->kind == Kind::Switch && inlineValue) {
      if (fault(flag + " takes no value")) continue;
      return result;
    }
    if (spec->kind == Kind::Value && !inlineValue) {
      // The next argument is the value, unless it is missing or is itself a flag.
      if (i + 1 >= args.size() || args[i + 1].compare(0, 2, "--") == 0) {
        if (fault(flag + " needs a value (see --help)")) continue;
        return result;
      }
      value = args[++i];
    }
    if (std::string error = Apply(o, flag, value); !error.empty()) {
      if (fault(error)) continue;
      return result;
    }
  }
  if (!o.screenshot.empty() && o.frames < 0) {
    if (!fault("--screenshot needs --frames N (the picture is the last of those frames)")) return result;
    o.screenshot.clear();
  }
  result.ok = result.errors.empty();
  return result;
}

std::string CommandLineUsage() {
  return "Usage: stairfall [flags]\n"
         "  --headless          no window and no sound; fixed frames of 1/60 s\n"
         "  --fullscreen        start the window in fullscreen\n"
         "  --data-dir DIR      keep the save file in DIR (created if missing)\n"
         "  --seed N            seed the random generator (a reproducible run)\n"
         "  --automation        read commands on stdin, answer JSON lines on stdout\n"
         "  --autoplay          the built-in bot plays\n"
         "  --frames N          stop after N frames\n"
         "  --screenshot FILE   with --frames: write the last frame as PNG\n"
         "  --clock UNIX        start the device clock at this UTC time in seconds\n"
         "  --ads ready|none    whether a rewarded ad is ready (default ready)\n"
         "  --scene NAME        open this scene directly (IntroScene, MenuScene, MainScene)\n"
         "  --run CODE          the next run lays the staircase of this run code\n"
         "  --replay FILE       play a recorded run (headless: check it; exit 0 matched, 1 diverged)\n"
         "  --ghost FILE        race a friend's recorded run: its staircase, its mode, its ghost\n"
         "  --version           print the version and exit\n"
         "  --help              print this help and exit\n";
}

}  // namespace sf
