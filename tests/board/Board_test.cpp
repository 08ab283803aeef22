// The board service, started by the tests on a free loopback port, against SQLite and against a
// throw-away PostgreSQL cluster: real recordings played by the game are sent to it, and altered
// copies of them (another way, damaged, another version, over the work bound, too large, sent
// twice); the answers, the boards, a service killed and started again, a database that goes
// away and comes back, a flood from one address, slow senders and huge headers.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "run/RunRecording.h"
#include "support/Process.h"

namespace sf {
namespace {

using nlohmann::json;
using test::Child;
using test::RunGame;
using test::TempDir;

const char* kCode = "TEST2345B";  // its last character checks the others

// A run from the menu: `start` (the clicks that choose its mode), level 1, `presses` steps,
// home, quit.
std::string PlayedRun(const std::string& start, int presses) {
  std::string s = "frames 130\n" + start + "frames 60\nclick btn_closeHowTo\nframes 40\n";
  for (int i = 0; i < presses; ++i) s += i % 3 == 2 ? "key right\nframes 4\n" : "key space\nframes 4\n";
  return s + "frames 200\nclick btn_pause\nframes 30\nclick Canvas_Pause/panel_pause/btn_home\nframes 3\nquit\n";
}
const char* kClassic = "click btn_classic\n";
const char* kTimeLimit = "click btn_gameMode\nframes 60\nclick btn_gameMode_timming\n";
const char* kToday = "click btn_gameMode\nframes 60\nclick btn_gameMode_today\n";

// The boards' clock: 2027-01-04, 09:00 UTC, and the day's number.
constexpr int64_t kMonday = 1799020800 + 9 * 3600;
constexpr int64_t kDay = 1799020800 / 86400;

std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

/// The recordings every test sends: played once for the whole suite. Classic runs on kCode; a
/// time-limit run on kCode; Today runs played on kMonday, the day before (half a minute before
/// its midnight, so that it ends on kMonday) and two days before.
struct Recordings {
  std::vector<uint8_t> shorter, longer, timeLimit, today, yesterday, older;
};
Recordings& Played() {
  static Recordings r = [] {
    Recordings out;
    TempDir dir;
    struct Play {
      const char* start;
      int presses;
      int64_t clock;
      std::vector<uint8_t>* into;
    };
    const Play plays[] = {
        {kClassic, 2, kMonday, &out.shorter},          {kClassic, 5, kMonday, &out.longer},
        {kTimeLimit, 4, kMonday, &out.timeLimit},      {kToday, 4, kMonday, &out.today},
        {kToday, 3, kDay * 86400 - 30, &out.yesterday}, {kToday, 3, kMonday - 2 * 86400, &out.older},
    };
    int n = 0;
    for (const Play& p : plays) {
      const std::string data = dir / ("data" + std::to_string(n++));
      test::RunResult played = RunGame({"--headless", "--automation", "--seed", "5", "--run", kCode, "--clock",
                                        std::to_string(p.clock), "--data-dir", data},
                                       {}, PlayedRun(p.start, p.presses));
      EXPECT_EQ(played.status, 0) << played.err;
      *p.into = Bytes(data + "/runs/last.run");
    }
    return out;
  }();
  return r;
}

RunRecording Decoded(const std::vector<uint8_t>& bytes) {
  RunRecording run;
  EXPECT_EQ(runfile::Decode(bytes, run), "");
  return run;
}

/// A throw-away PostgreSQL cluster (tests/board/pg_cluster.sh), stopped and removed at the end.
class PgCluster {
 public:
  PgCluster() {
    if (Script("init").status != 0) return;
    Start();
  }
  ~PgCluster() {
    if (running_) Stop();
  }
  bool Start() {
    test::RunResult r = Script("start");
    running_ = r.status == 0;
    if (running_) url_ = r.out.substr(0, r.out.find('\n'));
    else error_ = r.err;
    return running_;
  }
  bool Stop() {
    running_ = false;
    return Script("stop").status == 0;
  }
  const std::string& url() const { return url_; }
  const std::string& error() const { return error_; }

 private:
  test::RunResult Script(const std::string& cmd) {
    Child child({"/bin/bash", STAIRFALL_PG_CLUSTER, cmd, dir_.path()});
    test::RunResult r;
    child.CloseInput();
    r.out = child.ReadRest(180000, 300000);
    r.status = child.Wait(300000);
    r.err = child.Stderr();
    return r;
  }
  TempDir dir_{"stairfall-pg"};
  std::string url_, error_;
  bool running_ = false;
};

/// A running stairfall-board on a free loopback port; killed (SIGKILL) when it goes.
class Board {
 public:
  Board(const std::string& db, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {STAIRFALL_BOARD_BINARY, "--db", db, "--port", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    child_ = std::make_unique<Child>(args);
    std::string line;
    // Waits for the line that says where it listens.
    if (child_->ReadLine(line, 120000)) {
      const size_t colon = line.rfind(':');
      if (line.find("serving") != std::string::npos && colon != std::string::npos)
        port_ = std::atoi(line.c_str() + colon + 1);
    }
  }
  int port() const { return port_; }
  std::string err() const { return child_->Stderr(); }
  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(300, 0);
    return c;
  }
  httplib::Result Post(const std::vector<uint8_t>& bytes) const {
    return Client().Post("/v1/runs", Text(bytes), "application/octet-stream");
  }
  httplib::Result Get(const std::string& path) const { return Client().Get(path.c_str()); }

 private:
  std::unique_ptr<Child> child_;
  int port_ = 0;
};

std::string Board1() { return std::string("/v1/boards/classic-") + kCode; }

json Parse(const httplib::Result& r) {
  return r ? json::parse(r->body, nullptr, false) : json();
}

// --- the same tests on both databases -----------------------------------------------------------

enum class Db { Sqlite, Postgres };

class BoardOnDb : public ::testing::TestWithParam<Db> {
 protected:
  void SetUp() override {
    if (GetParam() == Db::Postgres) {
      pg_ = std::make_unique<PgCluster>();
      ASSERT_FALSE(pg_->url().empty()) << "the PostgreSQL cluster did not start: " << pg_->error();
      db_ = pg_->url();
    } else {
      db_ = dir_ / "board.sqlite";
    }
  }
  std::unique_ptr<Board> Start(std::vector<std::string> extra = {}) {
    for (const char* f : {"--runs-per-minute", "100000", "--reads-per-minute", "100000", "--max-frames", "1000",
                          "--max-game-time", "60", "--clock"})
      extra.push_back(f);
    extra.push_back(std::to_string(kMonday));
    auto b = std::make_unique<Board>(db_, extra);
    EXPECT_GT(b->port(), 0) << "the board did not start: " << b->err();
    return b;
  }
  TempDir dir_;
  std::unique_ptr<PgCluster> pg_;
  std::string db_;
};

// Every kind of run is answered with its status and line, and only the runs that replay as
// recorded are on the board, ranked.
TEST_P(BoardOnDb, EachRunIsAnsweredAndOnlyVerifiedRunsAreRanked) {
  const Recordings& played = Played();
  for (const auto* bytes : {&played.shorter, &played.longer, &played.timeLimit, &played.today, &played.yesterday,
                            &played.older})
    ASSERT_FALSE(bytes->empty());
  auto board = Start();
  ASSERT_GT(board->port(), 0);

  RunRecording diverged = Decoded(played.shorter);
  ASSERT_GE(diverged.moves.size(), 2u);
  diverged.frames[diverged.moves[1].frame].eventCount = 0;  // the second step's input taken out
  RunRecording otherStairs = Decoded(played.longer);
  otherStairs.start.code = "TEST2346";
  RunRecording otherVersion = Decoded(played.shorter);
  otherVersion.gameVersion = "0.9.0";
  RunRecording sqlVersion = Decoded(played.shorter);
  sqlVersion.gameVersion = "1'; DROP TABLE runs; --";
  RunRecording tooLong = Decoded(played.shorter);
  while (tooLong.frames.size() <= 1000) tooLong.frames.push_back({1.0f / 60, 1.0f / 60, 0, 0});
  RunRecording tooMuchTime = Decoded(played.shorter);
  // Every frame as long as the engine plays one (a file cannot hold longer): 100 s in 1000 frames.
  for (RunFrame& f : tooMuchTime.frames) f.dt = f.realDt = kMaxFrameDelta;
  while (tooMuchTime.frames.size() < 1000) tooMuchTime.frames.push_back({kMaxFrameDelta, kMaxFrameDelta, 0, 0});
  std::vector<uint8_t> damaged = played.shorter;
  damaged[damaged.size() / 2] ^= 0x55;
  std::vector<uint8_t> newerFormat = played.shorter;
  newerFormat[4] = runfile::kVersion + 1;
  const std::vector<uint8_t> notARun = {'S', 'E', 'L', 'E', 'C', 'T', ' ', '1', ';'};
  const std::vector<uint8_t> tooLarge(64 * 1024 + 1, 0x41);

  const std::string classic = std::string("classic-") + kCode;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int status;
    std::string says;  // a refusal's start, or the board a kept run is on
  };
  const Case cases[] = {
      {"a run as played", played.shorter, 201, classic},
      {"a longer run on the same staircase", played.longer, 201, classic},
      {"the same bytes again", played.shorter, 200, classic},
      {"a time-limit run", played.timeLimit, 201, std::string("timelimit-") + kCode},
      {"a Today run", played.today, 201, "day-2027-01-04"},
      {"yesterday's Today run, ended after midnight", played.yesterday, 201, "day-2027-01-03"},
      {"an older day's Today run", played.older, 201, "timelimit-" + Decoded(played.older).start.code},
      {"a run that goes another way", runfile::Encode(diverged), 422,
       "Replay diverged at frame " + std::to_string(diverged.moves[1].frame) + ": "},
      {"a run that claims another staircase", runfile::Encode(otherStairs), 422, "Replay diverged at frame "},
      {"a run of another version", runfile::Encode(otherVersion), 422, "Recorded by Stairfall 0.9.0; "},
      {"SQL in a field", runfile::Encode(sqlVersion), 422, "Recorded by Stairfall 1'; DROP TABLE runs; --; "},
      {"a run over the frame bound", runfile::Encode(tooLong), 422, "The run is 1001 frames long; "},
      {"a run over the game time bound", runfile::Encode(tooMuchTime), 422, "The run's game time is "},
      {"a damaged file", damaged, 400, "Not a run the board can read: "},
      {"a newer format", newerFormat, 400, "Not a run the board can read: "},
      {"not a recording", notARun, 400, "Not a run the board can read: "},
      {"too large", tooLarge, 413, "The run is larger than this board takes"},
  };
  std::map<std::string, json> answers;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    httplib::Result r = board->Post(c.bytes);
    ASSERT_TRUE(r) << "no answer; the board's log: " << board->err();
    EXPECT_EQ(r->status, c.status) << r->body;
    if (c.status >= 400) {
      EXPECT_EQ(r->body.rfind(c.says, 0), 0u) << r->body;
      EXPECT_EQ(std::count(r->body.begin(), r->body.end(), '\n'), 1) << "one line: " << r->body;
    } else {
      answers[c.what] = Parse(r);
      EXPECT_EQ(answers[c.what]["board"], c.says) << r->body;
    }
  }
  const json& first = answers["a run as played"];
  const json& second = answers["a longer run on the same staircase"];
  const json& again = answers["the same bytes again"];
  for (const json* a : {&first, &second}) {
    EXPECT_EQ((*a)["mode"], "classic");
    EXPECT_EQ((*a)["code"], kCode);
    EXPECT_EQ((*a)["level"], 1);
    EXPECT_EQ((*a)["day"].get<std::string>().size(), 10u);
    EXPECT_EQ((*a)["id"].get<std::string>().size(), 16u);
  }
  EXPECT_EQ(first["rank"], 1);
  EXPECT_EQ(first["score"], Decoded(played.shorter).outcome.score);
  EXPECT_EQ(second["score"], Decoded(played.longer).outcome.score);
  EXPECT_EQ(again["id"], first["id"]);
  EXPECT_TRUE(again.value("duplicate", false));

  // The board: the two verified runs, once each, by score, the newer first among equals.
  json top = Parse(board->Get(Board1()));
  ASSERT_EQ(top["runs"].size(), 2u) << top.dump();
  const bool longerAhead = second["score"].get<int>() >= first["score"].get<int>();
  EXPECT_EQ(top["runs"][0]["id"], longerAhead ? second["id"] : first["id"]) << top.dump();
  EXPECT_EQ(top["runs"][0]["rank"], 1);
  EXPECT_EQ(top["runs"][1]["rank"], 2);
  EXPECT_EQ(second["rank"], longerAhead ? 1 : 2);
  EXPECT_EQ(Parse(board->Get(Board1() + "?limit=1"))["runs"].size(), 1u);
  // A kept run's recording comes back as it was sent (the ghost races it).
  httplib::Result rec = board->Get("/v1/runs/" + first["id"].get<std::string>());
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->status, 200);
  EXPECT_TRUE(rec->body == Text(played.shorter)) << "the recording came back changed";
  // The day's board is the Today run's alone, by the service's clock; yesterday's has its own.
  json today = Parse(board->Get("/v1/today"));
  EXPECT_EQ(today["day"], "2027-01-04") << today.dump();
  EXPECT_EQ(today["board"], "day-2027-01-04") << today.dump();
  ASSERT_EQ(today["runs"].size(), 1u) << today.dump();
  EXPECT_EQ(today["runs"][0]["id"], answers["a Today run"]["id"]);
  EXPECT_EQ(today["runs"][0]["code"], Decoded(played.today).start.code);
  json yesterday = Parse(board->Get("/v1/boards/day-2027-01-03"));
  ASSERT_EQ(yesterday["runs"].size(), 1u) << yesterday.dump();
  EXPECT_EQ(yesterday["runs"][0]["id"], answers["yesterday's Today run, ended after midnight"]["id"]);
  // The game asks for text: the same runs, one a line, the run's id fifth.
  httplib::Result lines = board->Client().Get("/v1/today", {{"Accept", "text/plain"}});
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->body, "1 " + std::to_string(today["runs"][0]["score"].get<int>()) + " " +
                             std::to_string(today["runs"][0]["level"].get<int>()) + " " +
                             today["runs"][0]["code"].get<std::string>() + " " +
                             today["runs"][0]["id"].get<std::string>() + " " +
                             today["runs"][0]["when"].get<std::string>() + "\n");

  // What is asked for in the address: each its status and line, SQL included.
  const std::pair<std::string, int> asks[] = {
      {"/v1/boards/classic-TEST2345B'%20OR%20'1'='1", 404},
      {"/v1/boards/runs;DROP%20TABLE%20runs", 404},
      {"/v1/runs/1'%20OR%20'1'='1", 404},
      {"/v1/runs/0000000000000000", 404},
      {Board1() + "?limit=1;DELETE%20FROM%20runs", 400},
      {Board1() + "?limit=0", 400},
      {Board1() + "?limit=101", 400},
      {"/v1/nothing", 404},
  };
  for (const auto& [path, status] : asks) {
    httplib::Result r = board->Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, status) << path << ": " << r->body;
    EXPECT_EQ(std::count(r->body.begin(), r->body.end(), '\n'), 1) << path << ": " << r->body;
  }
  EXPECT_EQ(Parse(board->Get(Board1()))["runs"].size(), 2u) << "the board changed";
  EXPECT_EQ(board->err().find("127.0.0.1"), std::string::npos) << "the log holds an address:\n" << board->err();
}

// A service killed in the middle of its work keeps every run it accepted, and a new one on the
// same database serves them.
TEST_P(BoardOnDb, AServiceKilledAndStartedAgainKeepsEveryAcceptedRun) {
  const Recordings& played = Played();
  std::string id;
  {
    auto board = Start();
    httplib::Result r = board->Post(played.shorter);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 201) << r->body;
    id = Parse(r)["id"];
  }  // killed (SIGKILL)
  auto board = Start();
  json top = Parse(board->Get(Board1()));
  ASSERT_EQ(top["runs"].size(), 1u) << top.dump();
  EXPECT_EQ(top["runs"][0]["id"], id);
  httplib::Result rec = board->Get("/v1/runs/" + id);
  ASSERT_TRUE(rec);
  EXPECT_TRUE(rec->body == Text(played.shorter));
  httplib::Result again = board->Post(played.shorter);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200) << "kept runs are still known after a restart: " << again->body;
}

INSTANTIATE_TEST_SUITE_P(Databases, BoardOnDb, ::testing::Values(Db::Sqlite, Db::Postgres),
                         [](const auto& info) { return info.param == Db::Sqlite ? "SQLite" : "PostgreSQL"; });

// The database goes away: every request that needs it gets 503 and a line, and the service
// serves again as soon as it is back.
TEST(BoardDatabase, GoneIsAnsweredWith503AndTheServiceRecovers) {
  const Recordings& played = Played();
  PgCluster pg;
  ASSERT_FALSE(pg.url().empty()) << pg.error();
  Board board(pg.url());
  ASSERT_GT(board.port(), 0) << board.err();
  ASSERT_TRUE(pg.Stop());
  for (const std::string& path : {std::string("/v1/today"), Board1()}) {
    httplib::Result r = board.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 503) << path << ": " << r->body;
    EXPECT_EQ(r->body.rfind("The board's database cannot be used (", 0), 0u) << r->body;
  }
  httplib::Result refused = board.Post(played.shorter);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503) << refused->body;
  ASSERT_TRUE(pg.Start()) << pg.error();
  httplib::Result kept = board.Post(played.shorter);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->status, 201) << kept->body;
  EXPECT_EQ(Parse(board.Get(Board1()))["runs"].size(), 1u);
}

// One address sending faster than the service allows is refused with 429 before its body is
// read; the refusal says when to try again.
TEST(BoardLimits, AFloodFromOneAddressIsLimited) {
  TempDir dir;
  Board board(dir / "board.sqlite", {"--runs-per-minute", "3"});
  ASSERT_GT(board.port(), 0) << board.err();
  std::vector<int> statuses;
  for (int i = 0; i < 10; ++i) {
    httplib::Result r = board.Post({'x'});
    ASSERT_TRUE(r);
    statuses.push_back(r->status);
    if (r->status == 429) {
      EXPECT_TRUE(r->has_header("Retry-After"));
      EXPECT_EQ(r->body.rfind("Too many runs from one address (at most 3 a minute)", 0), 0u) << r->body;
    }
  }
  EXPECT_EQ(std::vector<int>(statuses.begin(), statuses.begin() + 3), std::vector<int>(3, 400));
  EXPECT_EQ(std::vector<int>(statuses.begin() + 3, statuses.end()), std::vector<int>(7, 429));
  // Reading the boards has a bucket of its own.
  httplib::Result read = board.Get("/v1/today");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->status, 200);
}

/// A raw connection to the board, for what an HTTP client would not send.
struct RawConnection {
  explicit RawConnection(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawConnection() { ::close(fd); }
  bool Send(const std::string& s) { return ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) == ssize_t(s.size()); }
  /// Reads until the board closes the connection (bounded: minutes); what it answered.
  std::string ReadToClose(bool& closed) {
    std::string all;
    closed = false;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 180000) <= 0) return all;
      char buf[4096];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) {
        closed = true;
        return all;
      }
      all.append(buf, static_cast<size_t>(n));
    }
  }
  int fd;
  bool connected = false;
};

// A sender too slow to finish its request in the time allowed is cut off, a request with huge
// headers is refused, and other clients are served meanwhile.
TEST(BoardLimits, SlowSendersAndHugeHeadersAreCutOffWhileOthersAreServed) {
  TempDir dir;
  Board board(dir / "board.sqlite", {"--request-seconds", "2", "--threads", "4"});
  ASSERT_GT(board.port(), 0) << board.err();
  // As many slow senders as the service has connections: each sent a little and then nothing.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 4; ++i) {
    slow.push_back(std::make_unique<RawConnection>(board.port()));
    ASSERT_TRUE(slow.back()->connected);
    ASSERT_TRUE(slow.back()->Send("POST /v1/runs HTTP/1.1\r\nHost: x\r\nContent-Length: 60000\r\n\r\nSFRN"));
  }
  for (auto& c : slow) {
    bool closed = false;
    c->ReadToClose(closed);
    EXPECT_TRUE(closed) << "a slow sender was not cut off";
  }
  httplib::Result served = board.Get("/v1/today");
  ASSERT_TRUE(served) << "another client was not served after the slow senders";
  EXPECT_EQ(served->status, 200);

  RawConnection huge(board.port());
  ASSERT_TRUE(huge.connected);
  std::string request = "GET /v1/today HTTP/1.1\r\nHost: x\r\n";
  for (int i = 0; i < 2000; ++i) request += "X-Filler-" + std::to_string(i) + ": " + std::string(64, 'a') + "\r\n";
  huge.Send(request + "\r\n");
  bool closed = false;
  const std::string answer = huge.ReadToClose(closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(answer.find("HTTP/1.1 200"), std::string::npos) << "huge headers were served: " << answer.substr(0, 200);
  httplib::Result after = board.Get("/v1/today");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
}

// The game's "Send to board": against a board it shows the rank, against an address where no
// board answers the one line why, and without --board the button is not there.
TEST(GameSendsToBoard, TheGameOverScreenShowsTheBoardsLine) {
  TempDir dir;
  Board board(dir / "board.sqlite");
  ASSERT_GT(board.port(), 0) << board.err();
  int closedPort = 0;
  {
    Board gone(dir / "gone.sqlite");
    closedPort = gone.port();
  }  // killed: nothing listens there now
  struct Case {
    const char* what;
    std::vector<std::string> flags;
    std::string answerStart;  // "": the button is not offered
  };
  const Case cases[] = {
      {"a board", {"--board", "http://127.0.0.1:" + std::to_string(board.port())}, "Rank 1 on the board (classic-"},
      {"no board at the address",
       {"--board", "http://127.0.0.1:" + std::to_string(closedPort) + "/"},
       "No board at http://127.0.0.1:" + std::to_string(closedPort) + " ("},
      {"no board set", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {STAIRFALL_BINARY, "--headless", "--automation", "--seed", "9", "--data-dir",
                                     dir / (std::string("data-") + c.what)};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    Child game(args);
    std::string line;
    // A run played to its game over: steps until the character falls.
    for (const char* cmd : {"frames 130", "click btn_classic", "frames 60", "click btn_closeHowTo", "frames 40"}) {
      ASSERT_TRUE(game.Send(cmd));
      ASSERT_TRUE(game.ReadLine(line)) << cmd;
    }
    bool over = false;
    for (int i = 0; i < 200 && !over; ++i) {
      game.Send("key space");
      game.ReadLine(line);
      game.Send("frames 30");
      game.ReadLine(line);
      game.Send("get GameOverPanel");
      ASSERT_TRUE(game.ReadLine(line));
      over = json::parse(line, nullptr, false)["object"].value("active", false);
    }
    ASSERT_TRUE(over) << "no game over after 200 steps";
    game.Send("frames 60");
    game.ReadLine(line);
    game.Send("click btn_sendToBoard");
    ASSERT_TRUE(game.ReadLine(line));
    if (c.answerStart.empty()) {
      EXPECT_NE(line.find("\"ok\":false"), std::string::npos) << "the button is offered: " << line;
      continue;
    }
    ASSERT_NE(line.find("\"clicked\""), std::string::npos) << line;
    // Waits for the answer, the game playing on meanwhile (bounded: minutes of frames).
    std::string text = "Sending...";
    for (int i = 0; i < 20000 && text == "Sending..."; ++i) {
      game.Send("frames 2");
      game.ReadLine(line);
      game.Send("get lab_boardAnswer");
      ASSERT_TRUE(game.ReadLine(line));
      json label = json::parse(line, nullptr, false)["object"]["Label"];
      text = label.is_object() ? label.value("text", "") : "";
    }
    EXPECT_EQ(text.rfind(c.answerStart, 0), 0u) << text;
    game.Send("quit");
    EXPECT_EQ(game.Wait(), 0) << game.Stderr();
  }
}

// The game-mode panel's "Race the leader": against a board with a run today it starts the day's
// run racing that run's ghost; an empty board and an address where no board answers each
// say so in one line and the menu stays; without --board the button is not there.
TEST(GameSendsToBoard, RaceTheLeaderRacesTheDaysFirstRun) {
  const Recordings& played = Played();
  TempDir dir;
  const std::vector<std::string> monday = {"--clock", std::to_string(kMonday)};
  Board board(dir / "board.sqlite", monday), empty(dir / "empty.sqlite", monday);
  ASSERT_GT(board.port(), 0) << board.err();
  ASSERT_GT(empty.port(), 0) << empty.err();
  httplib::Result kept = board.Post(played.today);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->status, 201) << kept->body;
  int closedPort = 0;
  {
    Board gone(dir / "gone.sqlite");
    closedPort = gone.port();
  }  // killed: nothing listens there now
  auto at = [](int port) { return "http://127.0.0.1:" + std::to_string(port); };
  struct Case {
    const char* what;
    std::vector<std::string> flags;
    std::string lineStart;  // "": the leader is raced
    bool offered;
  };
  const Case cases[] = {
      {"a board with a run today", {"--board", at(board.port())}, "", true},
      {"a board with no run today", {"--board", at(empty.port())}, "No run on today's board yet", true},
      {"no board at the address", {"--board", at(closedPort)}, "No board at " + at(closedPort) + " (", true},
      {"no board set", {}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {STAIRFALL_BINARY, "--headless", "--automation", "--seed", "9", "--clock",
                                     std::to_string(kMonday), "--data-dir", dir / (std::string("data-") + c.what)};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    Child game(args);
    std::string line;
    for (const char* cmd : {"frames 130", "click btn_gameMode", "frames 60"}) {
      ASSERT_TRUE(game.Send(cmd));
      ASSERT_TRUE(game.ReadLine(line)) << cmd;
    }
    game.Send("click btn_gameMode_raceLeader");
    ASSERT_TRUE(game.ReadLine(line));
    if (!c.offered) {
      EXPECT_NE(line.find("\"ok\":false"), std::string::npos) << "the button is offered: " << line;
      continue;
    }
    ASSERT_NE(line.find("\"clicked\""), std::string::npos) << line;
    // Waits for the run to start or the line to say why not, the game playing on (bounded:
    // minutes of frames).
    const std::string asking = "Asking the board for today's leader...";
    std::string text = asking, scene;
    for (int i = 0; i < 20000 && scene != "MainScene" && (text.empty() || text == asking); ++i) {
      game.Send("frames 2");
      game.ReadLine(line);
      game.Send("scene");
      ASSERT_TRUE(game.ReadLine(line));
      scene = json::parse(line, nullptr, false).value("scene", "");
      game.Send("get lab_raceLeader");
      ASSERT_TRUE(game.ReadLine(line));
      json label = json::parse(line, nullptr, false)["object"]["Label"];
      text = label.is_object() ? label.value("text", "") : "";
    }
    if (c.lineStart.empty()) {
      EXPECT_EQ(scene, "MainScene") << text;
      game.Send("frames 10");
      game.ReadLine(line);
      game.Send("get FriendGhost/Ghost/lab_ghostScore");
      ASSERT_TRUE(game.ReadLine(line));
      json ghost = json::parse(line, nullptr, false)["object"]["Label"];
      ASSERT_TRUE(ghost.is_object()) << "no friend's ghost races: " << line;
      EXPECT_EQ(ghost.value("text", ""), std::to_string(Decoded(played.today).outcome.score)) << line;
    } else {
      EXPECT_EQ(scene, "MenuScene");
      EXPECT_EQ(text.rfind(c.lineStart, 0), 0u) << text;
    }
    game.Send("quit");
    EXPECT_EQ(game.Wait(), 0) << game.Stderr();
  }
}

}  // namespace
}  // namespace sf
