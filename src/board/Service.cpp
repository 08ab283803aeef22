/*
 * Runs the board's HTTP service: it takes in recorded runs, has them verified in a child process,
 * keeps those that match, and answers with rankings and recordings. A connection is read through a
 * stream with a deadline, then meets the rate limit, then its route. A posted run is decoded,
 * checked, looked up by digest, given a verifier slot, verified and stored. Request threads share
 * the store, the rate limits and the slots; the latter two live in Serve() and outlast the
 * listening. The board key a run is filed under is the same text the reading routes ask the store
 * for.
 */
#include "board/Service.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "board/RateLimit.h"
#include "core/DayCode.h"
#include "core/RunCode.h"

namespace sf::board {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// --- a connection with a deadline ------------------------------------------------------------

/// The client's socket, read until a deadline for the whole request: a sender too slow to send
/// its request in time is cut off, however often it sends a byte. At most `maxBytes` are read.
class DeadlineStream : public httplib::Stream {
 public:
  // `readBy` is a fixed moment, not a timeout for each read, so bytes trickling in do not extend
  // it.
  DeadlineStream(int sock, Clock::time_point readBy, size_t maxBytes)
      : sock_(sock), readBy_(readBy), maxBytes_(maxBytes) {}

  bool is_readable() const override { return Wait(POLLIN, readBy_); }
  // Each write gets ten seconds of its own instead of `readBy`: a verification may outlast the
  // reading deadline, and its answer must still go out.
  bool is_writable() const override { return Wait(POLLOUT, Clock::now() + std::chrono::seconds(10)); }
  ssize_t read(char* ptr, size_t size) override {
    // A used-up budget is reported as a read error. Until then the size is cut to what is left:
    // with 100 bytes remaining, a request for 4096 reads at most 100.
    if (read_ >= maxBytes_) return -1;
    size = std::min(size, maxBytes_ - read_);
    if (!Wait(POLLIN, readBy_)) return -1;
    ssize_t n = ::recv(sock_, ptr, size, 0);
    if (n > 0) read_ += static_cast<size_t>(n);
    return n;
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    // MSG_NOSIGNAL turns a client that has gone into an error return; without it the SIGPIPE would
    // by default end the whole process. Fewer bytes than asked may be sent, and the count is
    // returned.
    return ::send(sock_, ptr, size, MSG_NOSIGNAL);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
  int socket() const override { return sock_; }

 private:
  bool Wait(short events, Clock::time_point by) const {
    for (;;) {
      // The remaining time is worked out anew on each pass, so interrupted polls cannot add up to
      // more than the deadline. Less than a whole millisecond rounds to 0 and counts as expired.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(by - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{sock_, events, 0};
      int n = ::poll(&p, 1, static_cast<int>(left));
      if (n < 0 && errno == EINTR) continue;
      // A hang-up or socket error also makes poll() return above 0; the recv or send that follows
      // then reports it.
      return n > 0;
    }
  }
  void Address(bool local, std::string& ip, int& port) const {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    ip.clear();
    port = 0;
    if ((local ? ::getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len)
               : ::getpeername(sock_, reinterpret_cast<sockaddr*>(&a), &len)) != 0)
      return;
    char host[NI_MAXHOST], serv[NI_MAXSERV];
    // The numeric flags avoid a name lookup, which could block the thread. On failure the address
    // stays empty and the port 0, as set above.
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&a), len, host, sizeof host, serv, sizeof serv,
                      NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
      ip = host;
      port = std::atoi(serv);
    }
  }
  int sock_;
  Clock::time_point readBy_;
  size_t maxBytes_;
  // Counts everything received on this connection, request line and headers as well as the body.
  size_t read_ = 0;
};

/// The server, one request a connection, each read within its deadline.
class BoundedServer : public httplib::Server {
 public:
  explicit BoundedServer(int requestSeconds) : requestSeconds_(requestSeconds) {}

 private:
  bool process_and_close_socket(int sock) override {
    // The request line and headers (httplib keeps each under 8 KiB) and the largest run.
    DeadlineStream stream(sock, Clock::now() + std::chrono::seconds(requestSeconds_), kMaxRunBytes + 64 * 1024);
    bool closed = true;
    // Closing after one request is what makes the stream's deadline and byte budget apply to a
    // single request; with keep-alive, later requests would share what was left of them.
    bool ok = process_request(stream, /*close_connection=*/true, closed, nullptr);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
  }
  int requestSeconds_;
};

// --- the verifiers: a few replays at once, a client waits at most one run's bound for one ----

class Slots {
 public:
  // A counting semaphore with a timeout: `n` holders at once, and a waiter gives up after its
  // time.
  explicit Slots(int n) : free_(n) {}
  bool Take(double seconds) {
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wake-ups and a slot that another thread took first. False
    // means nothing was taken, so Give() must be called only after true.
    if (!cv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return free_ > 0; })) return false;
    --free_;
    return true;
  }
  void Give() {
    {
      std::lock_guard lock(mutex_);
      ++free_;
    }
    // One slot came free, so one waiter is enough. Notifying after the lock is released lets that
    // waiter take the mutex at once.
    cv_.notify_one();
  }

 private:
  int free_;
  std::mutex mutex_;
  std::condition_variable cv_;
};

// --- answers ---------------------------------------------------------------------------------

void Line(httplib::Response& res, int status, const std::string& line) {
  res.status = status;
  res.set_content(line + "\n", "text/plain; charset=utf-8");
}

void Json(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump() + "\n", "application/json");
}

std::string Iso(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // gmtime_r writes to the caller's `tm`, where gmtime would share one between the request
  // threads. The result is UTC: 0 gives "1970-01-01T00:00:00Z".
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

json RunJson(const RunRow& r) {
  return {{"id", r.id},       {"board", r.board}, {"day", r.day},         {"mode", r.mode}, {"code", r.code},
          {"score", r.score}, {"level", r.level}, {"rank", r.rank}, {"when", Iso(r.received)}};
}

json BoardJson(const std::string& key, const std::vector<RunRow>& rows) {
  json runs = json::array();
  for (const RunRow& r : rows)
    runs.push_back({{"rank", r.rank},
                    {"score", r.score},
                    {"level", r.level},
                    {"code", r.code},
                    {"id", r.id},
                    {"when", Iso(r.received)}});
  return {{"board", key}, {"runs", runs}};
}

// The 32 bytes of SHA-256 become 64 lowercase digits, the high half of each byte first: 0xAF gives
// 10 and 15, so "af".
std::string Sha256Hex(const std::string& bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

// Only 1 means the time limit; any other number is named "classic". The names are also prefixes of
// board keys, so IsBoardKey() must accept them.
const char* ModeName(int mode) { return mode == 1 ? "timelimit" : "classic"; }

// Texts for answers that reach the error handler without a body, such as those httplib produces
// itself.
std::string StatusLine(int status) {
  switch (status) {
    case 400: return "The request cannot be read";
    case 404: return "No such thing on this board";
    case 413: return "The run is larger than this board takes (64 KiB)";
    case 414: return "The address is too long";
    case 431: return "The request's headers are too large";
    default: return "The board cannot answer that (" + std::to_string(status) + ")";
  }
}

}  // namespace

std::string BoardKey(int mode, const std::string& code) { return std::string(ModeName(mode)) + "-" + code; }

// Picks the board from the run's mode, its code and the time it was received. A time-limit run
// with today's or yesterday's day code goes to that day's board, so one sent just after midnight
// still counts for the day it was played for. Anything else gets a board of its mode and code.
std::string BoardOf(int mode, const std::string& code, int64_t now) {
  if (mode == 1) {
    const int64_t today = daycode::DayOf(static_cast<double>(now));
    for (int64_t day : {today, today - 1})
      if (code == daycode::CodeOf(day)) return "day-" + daycode::DateOf(day);
  }
  return BoardKey(mode, code);
}

bool IsBoardKey(const std::string& key) {
  // The code part leaves out 0, 1, I, L, O and U. For a day only the shape is checked:
  // "day-0000-99-99" passes and simply names a board without runs.
  static const std::regex form("(classic|timelimit)-[2-9A-HJKMNP-TV-Z]{1,12}|day-[0-9]{4}-[0-9]{2}-[0-9]{2}");
  // The length test comes first, so the regex never works on a long text. The longest valid key,
  // "timelimit-" with 12 characters, has 22.
  return key.size() <= 32 && std::regex_match(key, form);
}

// The first ten characters of the ISO form are the UTC date.
std::string Day(int64_t seconds) { return Iso(seconds).substr(0, 10); }

// Blocks until the server stops. Returns 0 after a normal stop, 1 when the port cannot be bound or
// listening fails. The handlers hold references to the locals here, which is sound because they
// run only while this function is listening.
int Serve(const ServiceOptions& o, Store& store) {
  BoundedServer server(o.requestSeconds);
  // A posted run keeps its thread until it is verified, so with a single thread one run would hold
  // up every other request.
  const int threads = std::max(2, o.threads);
  server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  server.set_payload_max_length(kMaxRunBytes);
  server.set_default_headers({{"Access-Control-Allow-Origin", "*"}, {"Cache-Control", "no-store"}});
  // Posting and reading have separate buckets, so looking at rankings does not use up an address's
  // runs.
  RateLimit runs(o.runsPerMinute, o.runsBurst), reads(o.readsPerMinute, o.readsBurst);
  // hardware_concurrency() may return 0 when the count is unknown; the 1u keeps at least one slot,
  // without which no run could be verified.
  const int verifiers = o.verifiers > 0 ? o.verifiers : std::max(1u, std::thread::hardware_concurrency());
  Slots slots(verifiers);
  // The offset shifts the received time and the day boards. Deadlines and rate limits use the
  // steady clock and are not affected.
  auto now = [&o] { return static_cast<int64_t>(std::time(nullptr)) + o.clockOffset; };

  // The rate limit is the first thing a request meets, before its body is read.
  server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
    // A browser's preflight request is not counted, so a cross-origin post costs one token and not
    // a further one for asking.
    if (req.method == "OPTIONS") return httplib::Server::HandlerResponse::Unhandled;
    const bool posting = req.method == "POST";
    int retry = 0;
    // `retry` is set only on refusal. At 6 runs a minute an empty bucket gains 0.1 tokens a
    // second, so it says 1 / 0.1 + 1 = 11 seconds.
    if ((posting ? runs : reads).Take(req.remote_addr, retry)) return httplib::Server::HandlerResponse::Unhandled;
    res.set_header("Retry-After", std::to_string(retry));
    char line[128];
    std::snprintf(line, sizeof line, "Too many %s from one address (at most %.0f a minute); try again in %d s",
                  posting ? "runs" : "requests", posting ? runs.perMinute() : reads.perMinute(), retry);
    Line(res, 429, line);
    return httplib::Server::HandlerResponse::Handled;
  });
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // Routes write their own error lines; only an answer with no body gets the general text for
    // its status.
    if (res.body.empty()) Line(res, res.status, StatusLine(res.status));
  });
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
    try {
      // Rethrowing is how the type is recovered from the exception_ptr. StoreDown is caught first
      // so that a database outage becomes 503 and not the general 500.
      std::rethrow_exception(ep);
    } catch (const StoreDown& e) {
      Line(res, 503, e.what());
    } catch (const std::exception& e) {
      Line(res, 500, std::string("The board failed to answer: ") + e.what());
    }
  });
  // The page sends its runs from another origin.
  server.Options(".*", [](const httplib::Request&, httplib::Response& res) {
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    res.set_header("Access-Control-Allow-Headers", "Content-Type");
    // In seconds, one day: how long a browser may reuse this answer before asking again.
    res.set_header("Access-Control-Max-Age", "86400");
  });

  // Answers 201 for a new run, 200 for one already kept, 400 for an unreadable one, 422 for a
  // refused one, and 503 when verification or the database is unavailable. The steps are ordered
  // so that a run refused early or already known never takes a verifier slot.
  server.Post("/v1/runs", [&](const httplib::Request& req, httplib::Response& res) {
    const std::vector<uint8_t> bytes(req.body.begin(), req.body.end());
    RunRecording run;
    if (std::string why = runfile::Decode(bytes, run); !why.empty())
      return Line(res, 400, "Not a run the board can read: " + why);
    Verdict refused;
    if (!CheckBeforeReplay(run, o.bound, refused)) return Line(res, 422, refused.line);
    // The digest covers the body exactly as sent, so a duplicate means identical bytes.
    const std::string digest = Sha256Hex(req.body);
    // A client that asks for text (the game) gets the player's line; others the run as JSON.
    const bool line = req.get_header_value("Accept").find("text/plain") != std::string::npos;
    auto answer = [&](int status, const RunRow& r, bool duplicate) {
      if (line)
        return Line(res, status, (duplicate ? "Already on the board: rank " : "Rank ") + std::to_string(r.rank) +
                                     (duplicate ? "" : " on the board") + " (" + r.board + ")");
      json body = RunJson(r);
      if (duplicate) body["duplicate"] = true;
      Json(res, status, body);
    };
    if (std::optional<RunRow> kept = store.FindByDigest(digest)) return answer(200, *kept, true);
    // On a timeout no slot was taken, so this return has nothing to give back.
    if (!slots.Take(o.bound.maxSeconds))
      return Line(res, 503, "The board is busy verifying other runs; try again in a minute");
    Verdict v = VerifyInChild(o.program, o.assets, bytes, o.bound);
    // The slot is returned before the database work, so a slow store does not keep other runs from
    // being verified.
    slots.Give();
    if (v.kind != Verdict::Kind::Matched)
      return Line(res, v.kind == Verdict::Kind::Unreadable ? 400 : v.kind == Verdict::Kind::Unavailable ? 503 : 422,
                  v.line);
    RunRow row;
    // 16 hex digits, the form the /v1/runs/ID route accepts.
    row.id = digest.substr(0, 16);
    // Read once, so day and board come from the same instant. They can still differ: a run with
    // yesterday's code carries today's day but yesterday's board.
    row.received = now();
    row.day = Day(row.received);
    row.mode = ModeName(run.start.mode);
    row.code = run.start.code;
    row.board = BoardOf(run.start.mode, run.start.code, row.received);
    // Score and level come from the verdict's outcome, not from anything the client states
    // separately.
    row.score = v.outcome.score;
    row.level = v.outcome.level;
    // False when the same bytes were posted twice at once: both requests passed the first lookup
    // and the other one stored its row first.
    const bool fresh = store.Insert(row, digest, bytes);
    // Read back because the rank is known only once the row is in the table, and because after a
    // lost race the row that counts is the other request's.
    std::optional<RunRow> kept = store.FindByDigest(digest);
    if (!kept) return Line(res, 503, "The board's database lost the run it just kept; send it again");
    std::fprintf(stderr, "stairfall-board: run %s on %s: score %d, level %d, rank %lld\n", kept->id.c_str(),
                 kept->board.c_str(), kept->score, kept->level, static_cast<long long>(kept->rank));
    answer(fresh ? 201 : 200, *kept, !fresh);
  });

  auto limitOf = [](const httplib::Request& req, int& limit) {
    limit = 10;
    if (!req.has_param("limit")) return true;
    const std::string v = req.get_param_value("limit");
    // At most three digits, so std::stoi cannot overflow. "007" is read as 7, while "0", "101" and
    // an empty value are refused.
    if (v.empty() || v.size() > 3 || v.find_first_not_of("0123456789") != std::string::npos) return false;
    limit = std::stoi(v);
    return limit >= 1 && limit <= 100;
  };
  server.Get("/v1/today", [&](const httplib::Request& req, httplib::Response& res) {
    int limit;
    if (!limitOf(req, limit)) return Line(res, 400, "limit is a whole number from 1 to 100");
    const std::string day = Day(now());
    // The key must have the form BoardOf() writes, "day-" and the date, or the day's runs would
    // not be found.
    const std::vector<RunRow> top = store.Top("day-" + day, limit);
    // The game asks for text: one run a line, "RANK SCORE LEVEL CODE ID WHEN", the best first.
    if (req.get_header_value("Accept").find("text/plain") != std::string::npos) {
      std::string lines;
      for (const RunRow& r : top)
        lines += std::to_string(r.rank) + " " + std::to_string(r.score) + " " + std::to_string(r.level) + " " +
                 r.code + " " + r.id + " " + Iso(r.received) + "\n";
      res.status = 200;
      return res.set_content(lines, "text/plain; charset=utf-8");
    }
    json body = BoardJson("day-" + day, top);
    body["day"] = day;
    Json(res, 200, body);
  });
  server.Get(R"(/v1/boards/([^/]+))", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string key = req.matches[1];
    // Only the form decides on 404; a well-formed key that has no runs gets 200 and an empty list.
    if (!IsBoardKey(key))
      return Line(res, 404, "No board is called that (boards: classic-CODE, timelimit-CODE, day-YYYY-MM-DD)");
    int limit;
    if (!limitOf(req, limit)) return Line(res, 400, "limit is a whole number from 1 to 100");
    Json(res, 200, BoardJson(key, store.Top(key, limit)));
  });
  server.Get(R"(/v1/runs/([^/]+))", [&](const httplib::Request& req, httplib::Response& res) {
    static const std::regex idForm("[0-9a-f]{16}");
    const std::string id = req.matches[1];
    std::optional<std::vector<uint8_t>> rec;
    // An id of the wrong form never reaches the database and gets the same 404 as an unknown one.
    if (std::regex_match(id, idForm)) rec = store.Recording(id);
    if (!rec) return Line(res, 404, "No run has that id on this board");
    res.status = 200;
    res.set_content(std::string(rec->begin(), rec->end()), "application/octet-stream");
  });

  int port = o.port;
  // With port 0 the system picks a free port, and the one it picked is printed below.
  if (port == 0) port = server.bind_to_any_port(o.host);
  else if (!server.bind_to_port(o.host, port)) port = -1;
  if (port <= 0) {
    std::fprintf(stderr, "stairfall-board: cannot listen on %s:%d\n", o.host.c_str(), o.port);
    return 1;
  }
  // SIGINT and SIGTERM stop the server; the thread that waits for them is the only one that
  // sees them (they are blocked in every other).
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Done before the stopper and the server's worker threads are started, since new threads inherit
  // the mask. A thread with the signals unblocked could receive one, and its default action would
  // end the process.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.stop();
  });
  std::printf("stairfall-board: serving %s on http://%s:%d\n", store.Describe().c_str(), o.host.c_str(), port);
  // Output to a pipe or file is buffered, so a program waiting for this line to learn the port
  // would not see it without the flush.
  std::fflush(stdout);
  const bool ok = server.listen_after_bind();
  // The stopper may still wait (the server ended by itself): it is woken and let go.
  pthread_kill(stopper.native_handle(), SIGTERM);
  // The thread uses `server` and `stopSignals`, so it must end before they do; destroying a
  // std::thread that is still joinable would also terminate the process.
  stopper.join();
  return ok ? 0 : 1;
}

}  // namespace sf::board
