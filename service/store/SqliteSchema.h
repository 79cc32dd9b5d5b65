#pragma once
// The tables of the SQLite store and their version, created on first open and checked on every open.
#include "service/store/SqliteDatabase.h"

namespace service {

class SqliteSchema {
 public:
  static constexpr int kVersion = 1;
  // Creates the tables in an empty file; refuses a file of another version, a damaged file and
  // broken references (throws std::runtime_error naming the problem).
  static void prepare(SqliteDatabase& db);
};

}  // namespace service
