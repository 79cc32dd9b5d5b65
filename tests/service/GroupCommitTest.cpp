// One writer's batch on a real SQLite file when a request's failure makes SQLite end the whole
// transaction (here a full database): what each request is told matches what the file holds.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "service/store/GroupCommit.h"
#include "service/store/SqliteDatabase.h"
#include "service/store/SqliteError.h"
#include "service/store/Store.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/TempDir.h"

namespace servicetest {
namespace {

using service::GroupCommit;
using service::SqliteDatabase;
using service::StatementUse;

enum class Told { Written, Unavailable, SqliteFailure, Other };

Told outcome(GroupCommit& writer, const GroupCommit::Work& work) {
  try {
    writer.run(work);
    return Told::Written;
  } catch (const service::StoreUnavailable&) {
    return Told::Unavailable;
  } catch (const service::SqliteError&) {
    return Told::SqliteFailure;
  } catch (...) {
    return Told::Other;
  }
}

GroupCommit::Work insert(const std::string& name, int payloadBytes) {
  return [name, payloadBytes](SqliteDatabase& db) {
    StatementUse s(db.statement("INSERT INTO t (name, payload) VALUES (?1, randomblob(?2))"));
    s->bind(name).bind(static_cast<std::int64_t>(payloadBytes));
    s->step();
  };
}

std::set<std::string> namesIn(const std::string& path) {
  SqliteDatabase db(path, false);
  StatementUse s(db.statement("SELECT name FROM t"));
  std::set<std::string> names;
  while (s->step()) names.insert(s->text(0));
  return names;
}

TEST(GroupCommitTest, AFailureThatEndsTheTransactionFailsItsWholeBatchAndWritesNoneOfIt) {
  TempDir dir;
  const std::string path = dir.file("store.db");
  auto db = std::make_unique<SqliteDatabase>(path, true);
  db->exec("CREATE TABLE t (name TEXT, payload BLOB)");
  // Room for small rows only: a large one fills the database, and SQLite rolls everything back.
  db->exec("PRAGMA max_page_count = 64");
  GroupCommit writer(std::move(db));

  // The writer is held in a batch of its own while the three requests queue, one after the other,
  // so that they make the next batch in this order. The waits only expect: a case that returned here
  // would wait for ever on the requests held behind the writer.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> holding;
  std::future<Told> held = std::async(std::launch::async, [&] {
    return outcome(writer, [&](SqliteDatabase&) {
      holding.set_value();
      released.wait();
    });
  });
  holding.get_future().wait();
  std::future<Told> before = std::async(std::launch::async, [&] { return outcome(writer, insert("before", 10)); });
  EXPECT_TRUE(testsupport::waitUntil([&] { return writer.queued() == 1; }));
  std::future<Told> filling = std::async(std::launch::async, [&] { return outcome(writer, insert("filling", 4 << 20)); });
  EXPECT_TRUE(testsupport::waitUntil([&] { return writer.queued() == 2; }));
  std::future<Told> after = std::async(std::launch::async, [&] { return outcome(writer, insert("after", 10)); });
  EXPECT_TRUE(testsupport::waitUntil([&] { return writer.queued() == 3; }));
  release.set_value();

  EXPECT_EQ(held.get(), Told::Written);
  EXPECT_EQ(filling.get(), Told::SqliteFailure);  // its own error
  EXPECT_EQ(before.get(), Told::Unavailable);     // undone with the transaction
  EXPECT_EQ(after.get(), Told::Unavailable);      // never run outside one
  // The writer goes on with the next batch.
  EXPECT_EQ(outcome(writer, insert("later", 10)), Told::Written);
  EXPECT_EQ(namesIn(path), (std::set<std::string>{"later"}));
}

}  // namespace
}  // namespace servicetest
