#pragma once
// The board's HTTP service: the routes, the bounds on what a client may cost, and the server.
//
//   POST /v1/runs          a recording (at most 64 KiB): verified by replay, then kept and ranked
//   GET  /v1/today         the day's staircase's board
//   GET  /v1/boards/<key>  a board's top runs (?limit=N, 1..100, 10 by default)
//   GET  /v1/runs/<id>     a kept run's recording (to race it as a ghost)
#include <cstdint>
#include <memory>
#include <string>

#include "board/Store.h"
#include "board/Verify.h"

namespace sf::board {

struct ServiceOptions {
  std::string host = "127.0.0.1";
  int port = 8090;
  /// This program, started again for each verification (`--verify`).
  std::string program;
  std::string assets;
  WorkBound bound;
  /// Replays that may run at once (0: one for each core).
  int verifiers = 0;
  /// Connections served at once.
  int threads = 32;
  /// Seconds a client has to send its whole request (a slow sender is cut off after them).
  int requestSeconds = 10;
  /// Runs one address may send a minute (and at once, after a pause).
  double runsPerMinute = 6, runsBurst = 6;
  /// Other requests one address may make a minute (and at once).
  double readsPerMinute = 600, readsBurst = 60;
  /// Seconds added to the system clock: the service's "now" (the day's board, when runs were
  /// received). 0 but in tests, which start a service on another day (`--clock UNIX`).
  int64_t clockOffset = 0;
};

inline constexpr size_t kMaxRunBytes = 64 * 1024;

/// Serves until SIGINT or SIGTERM; prints "stairfall-board: serving ... on http://HOST:PORT"
/// once it listens (with the port it took when `port` is 0). Returns the exit status.
int Serve(const ServiceOptions& options, Store& store);

/// The board of a run: "classic-CODE" or "timelimit-CODE".
std::string BoardKey(int mode, const std::string& code);
/// The board a run received at `now` (Unix seconds, UTC) is ranked on: a time-limit run on the
/// day's staircase of that day, or of the day before (a run that ended after midnight), is on
/// that day's board; any other run on its mode's board for its code.
std::string BoardOf(int mode, const std::string& code, int64_t now);
/// Whether `key` names a board (the key's form only: a board with no runs is empty, not missing).
bool IsBoardKey(const std::string& key);
/// The UTC date of `seconds` since 1970, YYYY-MM-DD.
std::string Day(int64_t seconds);

}  // namespace sf::board
