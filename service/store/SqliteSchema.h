#pragma once
// The tables of the SQLite store and their version, created on first open and checked on every open.
#include <string>
#include <vector>

#include "service/store/SqliteDatabase.h"

namespace service {

class SqliteSchema {
 public:
  static constexpr int kVersion = 2;
  // Creates the tables in an empty file; refuses a file of another version, a damaged file and
  // broken references (throws std::runtime_error naming the problem).
  // A file of version 1 is brought up to this version.
  static void prepare(SqliteDatabase& db);
  // The full integrity check and the references: one line per problem, none when the file is sound.
  static std::vector<std::string> problems(SqliteDatabase& db);
};

}  // namespace service
