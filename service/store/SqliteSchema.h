#pragma once
// The tables of the SQLite store and their version, created on first open and checked on every open.
#include <string>
#include <vector>

#include "service/store/SqliteDatabase.h"

namespace service {

class SqliteSchema {
 public:
  static constexpr int kVersion = 4;
  // Creates the tables in an empty file and brings a file of an older version up to this one; refuses a file that
  // is not a database or of another version (throws std::runtime_error naming the problem). Cheap at any
  // size: it reads the schema, not the tables.
  static void prepare(SqliteDatabase& db);
  // The full check of every page and reference, for the operator (--check-store, admin check): the problems
  // found, none for a sound file. Takes time in proportion to the file.
  static std::vector<std::string> fullCheck(SqliteDatabase& db);
};

}  // namespace service
