/*
 * Picks the database by the prefix of `where`: PostgreSQL for its URLs, otherwise SQLite.
 */
#include "board/Store.h"

namespace sf::board {

std::unique_ptr<Store> OpenStore(const std::string& where, std::string& error) {
  if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) return OpenPostgres(where, error);
  return OpenSqlite(where, error);
}

}  // namespace sf::board
