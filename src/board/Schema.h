#pragma once
// The board's schema, one migration a version, for each database. A migration is applied in a
// transaction together with its row in schema_version, so a schema is never half made.
#include <string>
#include <vector>

namespace sf::board {

struct Migration {
  int version;
  std::vector<std::string> statements;
};

/// `serial` is the dialect's auto-increment key, `blob` its bytes type.
inline std::vector<Migration> Migrations(const std::string& serial, const std::string& blob) {
  return {
      {1,
       {"CREATE TABLE runs ("
        " seq " + serial + ","
        " id TEXT NOT NULL UNIQUE,"
        " digest TEXT NOT NULL UNIQUE,"
        " board TEXT NOT NULL,"
        " day TEXT NOT NULL,"
        " mode TEXT NOT NULL,"
        " code TEXT NOT NULL,"
        " score INTEGER NOT NULL,"
        " level INTEGER NOT NULL,"
        " received BIGINT NOT NULL,"
        " recording " + blob + " NOT NULL)",
        // The top-N of a board and a run's rank read this index in rank order.
        "CREATE INDEX runs_rank ON runs (board, score DESC, level DESC, seq DESC)"}},
  };
}

inline constexpr const char* kVersionTable =
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY, applied BIGINT NOT NULL)";

// The queries, the same text in both dialects: SQLite numbers "$1".."$N" by their first
// appearance, which is their order here.
inline constexpr const char* kFindByDigest =
    "SELECT id, board, day, mode, code, score, level, received FROM runs WHERE digest = $1";
inline constexpr const char* kInsert =
    "INSERT INTO runs (id, digest, board, day, mode, code, score, level, received, recording) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) ON CONFLICT DO NOTHING";
inline constexpr const char* kRankOf =
    "SELECT COUNT(*) + 1 FROM runs r, runs me WHERE me.id = $1 AND r.board = me.board AND "
    "(r.score, r.level, r.seq) > (me.score, me.level, me.seq)";
inline constexpr const char* kTop =
    "SELECT id, board, day, mode, code, score, level, received FROM runs WHERE board = $1 "
    "ORDER BY score DESC, level DESC, seq DESC LIMIT $2";
inline constexpr const char* kRecording = "SELECT recording FROM runs WHERE id = $1";
inline constexpr const char* kVersion = "SELECT COALESCE(MAX(version), 0) FROM schema_version";

}  // namespace sf::board
