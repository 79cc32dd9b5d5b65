// How every connection to the store's SQLite file is set up: in WAL mode with full sync, so that a
// write the service has acknowledged survives a power cut, and with foreign keys enforced.
#include "service/store/SqliteDatabase.h"

#include <gtest/gtest.h>

#include <string>

#include "TempDir.h"

namespace servicetest {
namespace {

std::string pragma(service::SqliteDatabase& db, const std::string& name) {
  service::StatementUse s(db.statement("PRAGMA " + name));
  EXPECT_TRUE(s->step()) << name;
  return s->text(0);
}

TEST(SqliteDatabase, EveryConnectionIsDurableOnCommit) {
  const TempDir temp;
  const std::string path = temp.file("store.db");
  service::SqliteDatabase created(path, true);
  service::SqliteDatabase opened(path, false);  // as the readers open the file the writer made
  for (service::SqliteDatabase* db : {&created, &opened}) {
    // NORMAL (1) would keep the database consistent but could lose the last commits on a power cut.
    EXPECT_EQ(pragma(*db, "synchronous"), "2") << "FULL";
    EXPECT_EQ(pragma(*db, "journal_mode"), "wal");
    EXPECT_EQ(pragma(*db, "foreign_keys"), "1");
  }
}

}  // namespace
}  // namespace servicetest
