#pragma once
// Where the board keeps its runs: SQLite (a file, the default) or PostgreSQL (shared by several
// services behind one load balancer). The schema is made at start: a version table, and one
// migration for each version after it. Every query is a prepared statement.
//
// A board is a key: "classic-CODE" and "timelimit-CODE" for the two modes on a code, "day-DATE"
// for the day's staircase. Runs rank by score, then level, the newest first among equals.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sf::board {

/// The database cannot be reached (or answers with an error): the request gets 503 with `what()`.
struct StoreDown : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct RunRow {
  std::string id;
  std::string board;
  std::string day;   // YYYY-MM-DD (UTC)
  std::string mode;  // "classic" or "timelimit"
  std::string code;
  int32_t score = 0, level = 0;
  int64_t received = 0;  // seconds since 1970 (UTC)
  int64_t rank = 0;      // filled by the queries that rank
};

/// A row of the queries that list runs (id, board, day, mode, code, score, level, received),
/// from the database's own column readers.
template <class TextAt, class IntAt>
RunRow RowOf(TextAt text, IntAt integer) {
  RunRow r;
  r.id = text(0);
  r.board = text(1);
  r.day = text(2);
  r.mode = text(3);
  r.code = text(4);
  r.score = static_cast<int32_t>(integer(5));
  r.level = static_cast<int32_t>(integer(6));
  r.received = integer(7);
  return r;
}

class Store {
 public:
  virtual ~Store() = default;
  /// The run kept with these bytes' digest, ranked as the board stands now.
  virtual std::optional<RunRow> FindByDigest(const std::string& digest) = 0;
  /// Keeps a verified run; false when a run of the same digest is already kept.
  virtual bool Insert(const RunRow& row, const std::string& digest, const std::vector<uint8_t>& recording) = 0;
  /// The run's place on its board now (1 is the top).
  virtual int64_t RankOf(const std::string& id) = 0;
  /// The board's first `limit` runs, ranked.
  virtual std::vector<RunRow> Top(const std::string& board, int limit) = 0;
  /// A kept run's recording.
  virtual std::optional<std::vector<uint8_t>> Recording(const std::string& id) = 0;
  /// The schema's version (the last migration applied).
  virtual int SchemaVersion() = 0;
  /// What the database is, without a password ("SQLite board.sqlite", "PostgreSQL db on host").
  virtual std::string Describe() const = 0;
};

/// Opens (and migrates) the database `where` names: a postgresql:// or postgres:// URL, else a
/// SQLite file. nullptr and `error` set when it cannot.
std::unique_ptr<Store> OpenStore(const std::string& where, std::string& error);

/// `store` once its Open() (the first connection and the migrations) went well; else nullptr
/// and the line why in `error`.
template <class S>
std::unique_ptr<Store> Opened(std::unique_ptr<S> store, std::string& error) {
  try {
    store->Open();
  } catch (const StoreDown& e) {
    error = e.what();
    return nullptr;
  }
  error.clear();
  return store;
}

std::unique_ptr<Store> OpenSqlite(const std::string& file, std::string& error);
std::unique_ptr<Store> OpenPostgres(const std::string& url, std::string& error);



}  // namespace sf::board
