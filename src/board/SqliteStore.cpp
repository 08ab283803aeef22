// The board in a SQLite file: one connection, its statements prepared once, a mutex around it.
// The journal is write-ahead with full syncs: a run answered 201 is on disk, whatever happens to
// the process after.
#include <sqlite3.h>

#include <ctime>
#include <map>
#include <mutex>

#include "board/Schema.h"
#include "board/Store.h"

namespace sf::board {
namespace {

// The public queries share one connection and take turns on it. Each holds the mutex while a
// statement is looked up by its SQL text, bound, stepped, read and reset with Done. An error in
// opening, preparing or stepping goes through Fail, which drops the connection and throws
// StoreDown; the next Statement call connects and prepares afresh.
class SqliteStore : public Store {
 public:
  explicit SqliteStore(std::string file) : file_(std::move(file)) {}
  ~SqliteStore() override { Close(); }

  /// The first connection, and the migrations (throws StoreDown).
  void Open() {
    std::lock_guard lock(mutex_);
    Connect();
  }

  std::optional<RunRow> FindByDigest(const std::string& digest) override {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* s = Statement(kFindByDigest);
    Bind(s, 1, digest);
    std::optional<RunRow> row;
    if (Step(s)) row = Row(s);
    Done(s);
    // Rank runs under the lock already held. RankOf would lock the same non-recursive mutex a
    // second time.
    if (row) row->rank = Rank(row->id);
    return row;
  }

  bool Insert(const RunRow& row, const std::string& digest, const std::vector<uint8_t>& recording) override {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* s = Statement(kInsert);
    Bind(s, 1, row.id);
    Bind(s, 2, digest);
    Bind(s, 3, row.board);
    Bind(s, 4, row.day);
    Bind(s, 5, row.mode);
    Bind(s, 6, row.code);
    sqlite3_bind_int(s, 7, row.score);
    sqlite3_bind_int(s, 8, row.level);
    sqlite3_bind_int64(s, 9, row.received);
    sqlite3_bind_blob(s, 10, recording.data(), static_cast<int>(recording.size()), SQLITE_TRANSIENT);
    Step(s);
    Done(s);
    // A constraint error would make Step throw, so false comes only from an insert that completed
    // without adding a row.
    return sqlite3_changes(db_) == 1;
  }

  int64_t RankOf(const std::string& id) override {
    std::lock_guard lock(mutex_);
    return Rank(id);
  }

  std::vector<RunRow> Top(const std::string& board, int limit) override {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* s = Statement(kTop);
    Bind(s, 1, board);
    sqlite3_bind_int(s, 2, limit);
    std::vector<RunRow> rows;
    while (Step(s)) {
      rows.push_back(Row(s));
      // The size after the push is the place: 1 for the first row, 2 for the next. The ranks are
      // therefore only as good as the query's order.
      rows.back().rank = static_cast<int64_t>(rows.size());
    }
    Done(s);
    return rows;
  }

  std::optional<std::vector<uint8_t>> Recording(const std::string& id) override {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* s = Statement(kRecording);
    Bind(s, 1, id);
    std::optional<std::vector<uint8_t>> out;
    if (Step(s)) {
      const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, 0));
      // SQLite owns these bytes until the statement is stepped or reset, so they are copied before
      // Done. An unknown id leaves `out` unset, which differs from a kept recording of zero bytes.
      out.emplace(p, p + sqlite3_column_bytes(s, 0));
    }
    Done(s);
    return out;
  }

  int SchemaVersion() override {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* s = Statement(kVersion);
    int v = Step(s) ? sqlite3_column_int(s, 0) : 0;
    Done(s);
    return v;
  }

  std::string Describe() const override { return "SQLite " + file_; }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    std::string line = "The board's database cannot be used (" + what + ")";
    // A connection that failed is opened again by the next request: a file that came back works.
    Close();
    throw StoreDown(line);
  }

  void Connect() {
    if (db_) return;
    // SQLite's own connection lock is off, so mutex_ alone keeps threads apart. A failed open
    // usually still yields a handle, which carries the message and must be closed; Fail does both.
    if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
      Fail(db_ ? sqlite3_errmsg(db_) : "out of memory");
    sqlite3_busy_timeout(db_, 5000);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=FULL");
    // db_ is set by now, so the Connect inside Statement returns at once instead of starting the
    // migrations again.
    Migrate();
  }

  void Close() {
    // Statements go first: sqlite3_close refuses a connection that still has some. Emptying both
    // members lets Close run twice, as when the destructor follows a Fail.
    for (auto& [sql, s] : statements_) sqlite3_finalize(s);
    statements_.clear();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
  }

  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::string what = error ? error : sqlite3_errmsg(db_);
      // Fail throws, so the message is copied and freed before it is called.
      sqlite3_free(error);
      Fail(what);
    }
  }

  // Applies the migrations this file has not had, each in its own transaction with its version.
  void Migrate() {
    Exec(kVersionTable);
    for (const Migration& m : Migrations("INTEGER PRIMARY KEY AUTOINCREMENT", "BLOB")) {
      // The write lock is taken before the version is read, so two processes starting on one file
      // cannot both apply a migration. With version 2 stored, migrations 1 and 2 only commit and 3
      // runs. A failure part way closes the connection, which rolls the open transaction back.
      Exec("BEGIN IMMEDIATE");
      sqlite3_stmt* v = Statement(kVersion);
      const int have = Step(v) ? sqlite3_column_int(v, 0) : 0;
      Done(v);
      if (have >= m.version) {
        Exec("COMMIT");
        continue;
      }
      for (const std::string& sql : m.statements) Exec(sql.c_str());
      sqlite3_stmt* ins = Statement("INSERT INTO schema_version (version, applied) VALUES ($1, $2)");
      sqlite3_bind_int(ins, 1, m.version);
      sqlite3_bind_int64(ins, 2, static_cast<int64_t>(std::time(nullptr)));
      Step(ins);
      Done(ins);
      Exec("COMMIT");
    }
  }

  // Expects mutex_ to be held. The cached statement is shared, so its last user must have called
  // Done before the same SQL is asked for again.
  sqlite3_stmt* Statement(const char* sql) {
    Connect();
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) Fail(sqlite3_errmsg(db_));
    statements_[sql] = s;
    return s;
  }

  void Bind(sqlite3_stmt* s, int i, const std::string& text) {
    sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }

  /// True for a row, false at the end.
  bool Step(sqlite3_stmt* s) {
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    std::string what = sqlite3_errmsg(db_);
    sqlite3_reset(s);
    Fail(what);
  }

  void Done(sqlite3_stmt* s) {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }

  static std::string Text(sqlite3_stmt* s, int col) {
    const auto* p = sqlite3_column_text(s, col);
    return p ? reinterpret_cast<const char*>(p) : "";
  }

  static RunRow Row(sqlite3_stmt* s) {
    return RowOf([s](int c) { return Text(s, c); }, [s](int c) { return sqlite3_column_int64(s, c); });
  }

  // Expects mutex_ to be held. An id without a row gives 0, since places start at 1.
  int64_t Rank(const std::string& id) {
    sqlite3_stmt* s = Statement(kRankOf);
    Bind(s, 1, id);
    int64_t rank = Step(s) ? sqlite3_column_int64(s, 0) : 0;
    Done(s);
    return rank;
  }

  std::string file_;
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> statements_;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Store> OpenSqlite(const std::string& file, std::string& error) {
  return Opened(std::make_unique<SqliteStore>(file), error);
}

}  // namespace sf::board
