// stairfall-board: the board service. Every run it receives is replayed headless by the game's
// own code before it is ranked. `stairfall-board --db board.sqlite --port 8090` serves one.
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "board/Service.h"
#include "board/Store.h"
#include "board/Verify.h"
#include "platform/services/Services.h"

namespace {

// The defaults quoted here are plain text repeated from ServiceOptions and WorkBound, so a change
// there has to be made here too. For example, 108000 frames is 60 * 60 * 30.
const char* kUsage =
    "Usage: stairfall-board [options]\n"
    "The board service: every run sent to it is replayed before it is ranked.\n"
    "  --db WHERE              a SQLite file (default board.sqlite) or a postgresql:// URL\n"
    "  --port N                the port to listen on (default 8090; 0: any free one)\n"
    "  --host ADDRESS          the address to listen on (default 127.0.0.1; 0.0.0.0 for all)\n"
    "  --assets DIR            the game's assets (default: as the game finds them)\n"
    "  --runs-per-minute N     runs one address may send a minute (default 6, 6 at once)\n"
    "  --reads-per-minute N    other requests one address may make a minute (default 600)\n"
    "  --max-frames N          the longest run verified, in frames (default 108000, 30 min)\n"
    "  --max-game-time S       the most game time a run may add up to, in seconds (default 1800)\n"
    "  --verify-seconds S      the longest one replay may take (default 60)\n"
    "  --verifiers N           replays at once (default: one for each core)\n"
    "  --threads N             connections served at once (default 32)\n"
    "  --request-seconds S     the time a client has to send its request (default 10)\n"
    "  --clock UNIX            the service's clock starts at this UTC time (for tests)\n"
    "  --help, --version\n";

// Status 2, the default, marks a mistake on the command line; failures at start-up pass 1.
int Fail(const std::string& line, int status = 2) {
  std::fprintf(stderr, "stairfall-board: %s\n", line.c_str());
  return status;
}

// The whole text must be a number within the inclusive range: "8090" passes, while "8090x", "nan"
// and "1e400" (which overflows to infinity) do not. Empty text needs its own test, because strtod
// then stops at the terminator just as it does after a good number. `out` is written even when the
// result is false.
bool Number(const std::string& text, double lo, double hi, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && std::isfinite(out) && out >= lo && out <= hi;
}

// The program each verification starts: this very executable, through /proc (its inode, so that
// a new build installed over the file while the service runs does not mix two versions).
std::string SelfPath(const char* argv0) {
  if (::access("/proc/self/exe", X_OK) == 0) return "/proc/self/exe";
  return argv0;
}

}  // namespace

int main(int argc, char** argv) {
  // A child may exit before it has read its whole recording. With the signal ignored, the write in
  // VerifyInChild fails with an error instead of ending the service.
  std::signal(SIGPIPE, SIG_IGN);
  sf::board::ServiceOptions o;
  std::string db = "board.sqlite";
  std::string assets;
  bool verify = false;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (flag == "--version") {
      std::printf("stairfall-board %s\n", sf::Application::version().c_str());
      return 0;
    }
    // Handled before the check for a value below, because this flag takes none. Parsing goes on,
    // since the bounds and the assets follow it on the child's command line.
    if (flag == "--verify") {  // the child that replays one run (see board/Verify.h)
      verify = true;
      continue;
    }
    if (i + 1 >= args.size()) return Fail(flag + " needs a value (see --help)");
    const std::string& value = args[++i];
    double n = 0;
    // Prints its own message on failure, so the callers only return 2. On success the value is
    // left in `n`.
    auto number = [&](double lo, double hi) {
      if (Number(value, lo, hi, n)) return true;
      std::fprintf(stderr, "stairfall-board: %s takes a number from %g to %g, not '%s'\n", flag.c_str(), lo, hi,
                   value.c_str());
      return false;
    };
    // Some options set more than one field. A rate of 600 reads a minute gives a burst of 60, and
    // a burst never drops below 1. --clock is stored as a difference from the system time: asking
    // for a moment one day ahead gives 86400, and the service's clock then runs on from there.
    if (flag == "--db") db = value;
    else if (flag == "--host") o.host = value;
    else if (flag == "--assets") assets = value;
    else if (flag == "--port") { if (!number(0, 65535)) return 2; o.port = static_cast<int>(n); }
    else if (flag == "--runs-per-minute") { if (!number(0, 1e6)) return 2; o.runsPerMinute = n; o.runsBurst = std::max(1.0, n); }
    else if (flag == "--reads-per-minute") { if (!number(0, 1e7)) return 2; o.readsPerMinute = n; o.readsBurst = std::max(1.0, n / 10); }
    else if (flag == "--max-frames") { if (!number(1, 216000)) return 2; o.bound.maxFrames = static_cast<uint32_t>(n); }
    else if (flag == "--max-game-time") { if (!number(1, 86400)) return 2; o.bound.maxGameSeconds = n; }
    else if (flag == "--verify-seconds") { if (!number(1, 3600)) return 2; o.bound.maxSeconds = n; }
    else if (flag == "--verifiers") { if (!number(1, 1024)) return 2; o.verifiers = static_cast<int>(n); }
    else if (flag == "--threads") { if (!number(2, 4096)) return 2; o.threads = static_cast<int>(n); }
    else if (flag == "--request-seconds") { if (!number(1, 600)) return 2; o.requestSeconds = static_cast<int>(n); }
    else if (flag == "--clock") { if (!number(0, 253402300799)) return 2; o.clockOffset = static_cast<int64_t>(n) - static_cast<int64_t>(std::time(nullptr)); }
    else return Fail("unknown option " + flag + " (see --help)");
  }
  // --assets wins over the search. The service hands its own choice to each child through that
  // flag, so both use the same directory.
  if (assets.empty()) assets = sf::FindAssetRoot(std::getenv("STAIRFALL_ASSETS"), sf::ExecutableDir(argv[0]));

  // The child leaves here, before the sound check, the database and the port, none of which it
  // touches.
  if (verify) {
    // The replay's child: the processor time it may take is bounded here too.
    rlimit cpu{static_cast<rlim_t>(o.bound.maxSeconds) + 1, static_cast<rlim_t>(o.bound.maxSeconds) + 2};
    // At the first limit the system sends SIGXCPU, which ends the process by default; at the
    // second, SIGKILL. A bound of 60 s gives 61 and 62.
    setrlimit(RLIMIT_CPU, &cpu);
    return sf::board::VerifyChildMain(assets, o.bound);
  }

  bool missing = false;
  std::string why;
  // Checked once at start, so a bad installation stops the service here instead of showing up
  // later in the replay of somebody's run.
  if (std::string bad = sf::FirstBadSound(assets, missing, why); !bad.empty())
    return Fail((missing ? "missing game file " + bad : "damaged game file " + bad + " (" + why + ")") +
                    "; the replays need the game's sounds (--assets DIR, or STAIRFALL_ASSETS)",
                1);
  std::string error;
  std::unique_ptr<sf::board::Store> store = sf::board::OpenStore(db, error);
  if (!store) return Fail(error, 1);
  o.program = SelfPath(argv[0]);
  o.assets = assets;
  // Serve only borrows the store; it is destroyed, and its connection closed, after Serve has
  // returned.
  return sf::board::Serve(o, *store);
}
