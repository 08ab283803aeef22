// The board in PostgreSQL: one connection, its statements prepared on each (re)connection, a
// mutex around it. A connection that broke (the server restarted) is made again by the next
// request; a query that failed on a broken connection is tried once more on the new one (every
// query is safe to repeat: the insert does nothing for a digest already kept).
#include <libpq-fe.h>

#include <ctime>
#include <functional>
#include <mutex>

#include "board/Schema.h"
#include "board/Store.h"

namespace sf::board {
namespace {

// One entry of the table below: the name Run() is given, the SQL text, and how many $ placeholders
// PQprepare is told to expect.
struct Query {
  const char* name;
  const char* sql;
  int params;
};
// Prepared statements belong to the server's session, so Connect() prepares this whole table again
// after each new connection. The count must follow the SQL in Schema.h: "insert" has $1 to $10,
// hence 10.
const Query kQueries[] = {{"find", kFindByDigest, 1}, {"insert", kInsert, 10}, {"rank", kRankOf, 1},
                          {"top", kTop, 2},           {"recording", kRecording, 1}, {"version", kVersion, 0}};

/// A result, cleared when it goes.
struct Result {
  PGresult* r = nullptr;
  explicit Result(PGresult* p) : r(p) {}
  // Moving empties the source, so PQclear runs once for a result that Run() hands back. With this
  // constructor declared there is no implicit copy, which keeps a single owner.
  Result(Result&& o) noexcept : r(o.r) { o.r = nullptr; }
  ~Result() {
    if (r) PQclear(r);
  }
  std::string Text(int row, int col) const { return PQgetvalue(r, row, col); }
  // std::stoll throws on text that is no number, and a NULL reads as empty text. The columns read
  // here are NOT NULL, a count, or wrapped in COALESCE.
  int64_t Int(int row, int col) const { return std::stoll(PQgetvalue(r, row, col)); }
  int rows() const { return PQntuples(r); }
};

// The public methods that touch the connection take mutex_ and the private helpers expect it to be
// held. The mutex is not recursive, so a helper or a locked method must not call a locking one:
// FindByDigest uses Rank(), not RankOf().
class PostgresStore : public Store {
 public:
  explicit PostgresStore(std::string url) : url_(std::move(url)) {}
  ~PostgresStore() override {
    if (conn_) PQfinish(conn_);
  }

  /// The first connection, and the migrations (throws StoreDown).
  void Open() {
    std::lock_guard lock(mutex_);
    Connect();
  }

  std::optional<RunRow> FindByDigest(const std::string& digest) override {
    std::lock_guard lock(mutex_);
    Result r = Run("find", {digest});
    if (r.rows() == 0) return std::nullopt;
    RunRow row = Row(r, 0);
    // The rank is not stored in the row. It is counted at each lookup, so it moves as better runs
    // arrive.
    row.rank = Rank(row.id);
    return row;
  }

  bool Insert(const RunRow& row, const std::string& digest, const std::vector<uint8_t>& recording) override {
    std::lock_guard lock(mutex_);
    const std::string bytes(recording.begin(), recording.end());
    Result r = Run("insert", {row.id, digest, row.board, row.day, row.mode, row.code, std::to_string(row.score),
                              std::to_string(row.level), std::to_string(row.received), bytes},
                   /*binaryLast=*/true);
    // PQcmdTuples gives the number of affected rows as text: "1" for a new row, "0" when ON
    // CONFLICT DO NOTHING met a digest or id already there.
    return std::string(PQcmdTuples(r.r)) == "1";
  }

  int64_t RankOf(const std::string& id) override {
    std::lock_guard lock(mutex_);
    return Rank(id);
  }

  std::vector<RunRow> Top(const std::string& board, int limit) override {
    std::lock_guard lock(mutex_);
    Result r = Run("top", {board, std::to_string(limit)});
    std::vector<RunRow> rows;
    for (int i = 0; i < r.rows(); ++i) {
      rows.push_back(Row(r, i));
      // Position equals rank because kTop sorts by the same score, level and seq that kRankOf
      // compares, and seq is unique, so there are no ties: row 0 is rank 1.
      rows.back().rank = i + 1;
    }
    return rows;
  }

  std::optional<std::vector<uint8_t>> Recording(const std::string& id) override {
    std::lock_guard lock(mutex_);
    Result r = Run("recording", {id}, false, /*binaryResult=*/true);
    if (r.rows() == 0) return std::nullopt;
    // In binary format the value is the raw bytes, zeros included, so its length comes from
    // PQgetlength. The vector copies them before `r` frees the memory.
    const auto* p = reinterpret_cast<const uint8_t*>(PQgetvalue(r.r, 0, 0));
    return std::vector<uint8_t>(p, p + PQgetlength(r.r, 0, 0));
  }

  int SchemaVersion() override {
    std::lock_guard lock(mutex_);
    Result r = Run("version", {});
    return static_cast<int>(r.Int(0, 0));
  }

  std::string Describe() const override { return describe_; }

 private:
  // libpq's messages end in a newline and may span several lines. They are flattened here because
  // the service sends this text to the client as one line.
  [[noreturn]] static void Down(const std::string& what) {
    std::string line = what;
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    for (char& c : line)
      if (c == '\n' || c == '\t') c = ' ';
    throw StoreDown("The board's database cannot be used (" + line + ")");
  }

  void Connect() {
    // PQstatus only reports what libpq last noticed and asks the server nothing. A connection that
    // died while idle still looks fine here and is found out by the next query, which is why Run()
    // has a second attempt.
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) return;
    if (conn_) PQfinish(conn_);
    conn_ = PQconnectdb(url_.c_str());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      // The message lives inside the connection object, so it is copied before PQfinish. A failed
      // connection still has to be finished, and the null afterwards keeps the destructor from
      // doing it again.
      std::string what = conn_ ? PQerrorMessage(conn_) : "out of memory";
      if (conn_) PQfinish(conn_);
      conn_ = nullptr;
      Down(what);
    }
    describe_ = std::string("PostgreSQL ") + PQdb(conn_) + " on " + PQhost(conn_);
    Exec("SET client_min_messages TO WARNING");
    // Migrations come before the statements are prepared, since PQprepare fails on a table that
    // does not exist yet.
    Migrate();
    for (const Query& q : kQueries) {
      Result r(PQprepare(conn_, q.name, q.sql, q.params, nullptr));
      if (PQresultStatus(r.r) != PGRES_COMMAND_OK) Down(PQresultErrorMessage(r.r));
    }
  }

  void Exec(const char* sql) {
    Result r(PQexec(conn_, sql));
    const ExecStatusType st = PQresultStatus(r.r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
      std::string what = PQresultErrorMessage(r.r);
      // After an error inside a transaction PostgreSQL refuses further commands until it is rolled
      // back, and this connection is kept for later requests.
      if (PQtransactionStatus(conn_) == PQTRANS_INERROR) Result(PQexec(conn_, "ROLLBACK"));
      Down(what);
    }
  }

  // Several services may start together on one database: the migrations run under a lock.
  void Migrate() {
    Exec(kVersionTable);
    for (const Migration& m : Migrations("BIGSERIAL PRIMARY KEY", "BYTEA")) {
      Exec("BEGIN");
      // The lock is released by COMMIT or ROLLBACK. The version is read after taking it, so a
      // service that had to wait sees what the first one applied: it reads 1, finds 1 >= 1 and
      // skips migration 1.
      Exec("SELECT pg_advisory_xact_lock(5317036)");
      Result have(PQexec(conn_, kVersion));
      if (PQresultStatus(have.r) != PGRES_TUPLES_OK) {
        std::string what = PQresultErrorMessage(have.r);
        Result(PQexec(conn_, "ROLLBACK"));
        Down(what);
      }
      if (have.Int(0, 0) >= m.version) {
        Exec("COMMIT");
        continue;
      }
      for (const std::string& sql : m.statements) Exec(sql.c_str());
      const std::string version = std::to_string(m.version), now = std::to_string(std::time(nullptr));
      const char* values[] = {version.c_str(), now.c_str()};
      Result ins(PQexecParams(conn_, "INSERT INTO schema_version (version, applied) VALUES ($1, $2)", 2, nullptr,
                              values, nullptr, nullptr, 0));
      if (PQresultStatus(ins.r) != PGRES_COMMAND_OK) {
        std::string what = PQresultErrorMessage(ins.r);
        Result(PQexec(conn_, "ROLLBACK"));
        Down(what);
      }
      Exec("COMMIT");
    }
  }

  Result Run(const char* name, const std::vector<std::string>& params, bool binaryLast = false,
             bool binaryResult = false) {
    for (int attempt = 0;; ++attempt) {
      Connect();
      std::vector<const char*> values;
      std::vector<int> lengths, formats;
      for (const std::string& p : params) {
        values.push_back(p.data());
        lengths.push_back(static_cast<int>(p.size()));
        formats.push_back(0);
      }
      // Only the last parameter can be binary. Text parameters end at their zero byte and their
      // lengths are ignored, while a recording may contain zeros and needs its length.
      if (binaryLast && !formats.empty()) formats.back() = 1;
      Result r(PQexecPrepared(conn_, name, static_cast<int>(params.size()), values.data(), lengths.data(),
                              formats.data(), binaryResult ? 1 : 0));
      const ExecStatusType st = PQresultStatus(r.r);
      if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return r;
      // The next pass lets Connect() replace the broken connection. A query that fails on a
      // healthy connection, or a second time, goes to Down() instead.
      if (PQstatus(conn_) == CONNECTION_BAD && attempt == 0) continue;  // the server came back: once more
      Down(PQresultErrorMessage(r.r));
    }
  }

  static RunRow Row(const Result& r, int i) {
    return RowOf([&](int c) { return r.Text(i, c); }, [&](int c) { return r.Int(i, c); });
  }

  int64_t Rank(const std::string& id) {
    // kRankOf counts the better runs on the same board and adds one: two better runs give rank 3.
    Result r = Run("rank", {id});
    return r.rows() ? r.Int(0, 0) : 0;
  }

  std::string url_;
  std::string describe_ = "PostgreSQL";
  PGconn* conn_ = nullptr;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Store> OpenPostgres(const std::string& url, std::string& error) {
  return Opened(std::make_unique<PostgresStore>(url), error);
}

}  // namespace sf::board
