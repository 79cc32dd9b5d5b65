// The write-ahead log of a busy SQLite writer stays bounded and starts over, with the copying split between
// the checkpointer's thread and the writer; a reader on an old snapshot holds it back only while it reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <algorithm>

#include "service/store/GroupCommit.h"
#include "service/store/SqliteCheckpointer.h"
#include "service/store/SqliteDatabase.h"
#include "tests/support/TempDir.h"

namespace servicetest {
namespace {

using service::GroupCommit;
using service::SqliteCheckpointer;
using service::SqliteDatabase;
using service::StatementUse;

constexpr int kRows = 4000;
constexpr int kRowsPerCommit = 20;
constexpr std::uintmax_t kFrameBytes = 4096 + 24;  // a page and its frame header
// Small sizes, so that a few hundred commits go round the log many times.
constexpr SqliteCheckpointer::Sizes kSizes{16, 128, 8, 512};

class SqliteCheckpointerTest : public ::testing::Test {
 protected:
  SqliteCheckpointerTest() {
    auto db = std::make_unique<SqliteDatabase>(m_path, true);
    db->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, round INTEGER NOT NULL, pad BLOB NOT NULL)");
    db->exec("BEGIN");
    for (int i = 0; i < kRows; ++i) {
      StatementUse s(db->statement("INSERT INTO t (id, round, pad) VALUES (?, 0, zeroblob(300))"));
      s->bind(static_cast<std::int64_t>(i));
      s->step();
    }
    db->exec("COMMIT");
    db->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    // Cut back at every restart, so that the file's size follows the log's length.
    db->exec("PRAGMA journal_size_limit=0");
    m_checkpointer = std::make_unique<SqliteCheckpointer>(m_path, kSizes, std::chrono::milliseconds(1));
    m_checkpointer->watch(db->handle());
    m_writer = std::make_unique<GroupCommit>(std::move(db),
                                             [this](SqliteDatabase& writer) { m_checkpointer->afterCommit(writer); });
  }

  // One transaction that rewrites rows spread over the whole table, so that each touches many pages.
  void commit(int round) {
    m_writer->run([round](SqliteDatabase& db) {
      for (int k = 0; k < kRowsPerCommit; ++k) {
        StatementUse s(db.statement("UPDATE t SET round = ? WHERE id = ?"));
        s->bind(static_cast<std::int64_t>(round)).bind(static_cast<std::int64_t>((round * 7919 + k * 197) % kRows));
        s->step();
      }
    });
  }

  std::uintmax_t logFrames() const {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(m_path + "-wal", ec);
    return ec ? 0 : bytes / kFrameBytes;
  }

  void close() {
    m_writer.reset();
    m_checkpointer.reset();
  }

  const TempDir m_temp;
  const std::string m_path = m_temp.file("store.sqlite");
  std::unique_ptr<SqliteCheckpointer> m_checkpointer;
  std::unique_ptr<GroupCommit> m_writer;  // after the checkpointer: goes first
};

// At most one transaction's frames past the hard bound, whatever the checkpointer's thread got to.
constexpr std::uintmax_t kMostFrames = kSizes.hardBound + 4 * kRowsPerCommit;

TEST_F(SqliteCheckpointerTest, LogStaysBoundedAndEveryWriteLands) {
  constexpr int kCommits = 600;  // many times the hard bound's worth of frames
  std::uintmax_t most = 0;
  for (int round = 1; round <= kCommits; ++round) {
    commit(round);
    most = std::max(most, logFrames());
  }
  EXPECT_LE(most, kMostFrames);
  close();

  SqliteDatabase db(m_path, false);
  StatementUse check(db.statement("PRAGMA integrity_check"));
  ASSERT_TRUE(check->step());
  EXPECT_EQ(check->text(0), "ok");
  // Every row holds the last round that wrote it.
  std::vector<int> expected(kRows, 0);
  for (int round = 1; round <= kCommits; ++round)
    for (int k = 0; k < kRowsPerCommit; ++k) expected[(round * 7919 + k * 197) % kRows] = round;
  StatementUse rows(db.statement("SELECT id, round FROM t ORDER BY id"));
  int seen = 0;
  while (rows->step()) {
    const auto id = static_cast<std::size_t>(rows->integer(0));
    ASSERT_LT(id, expected.size());
    EXPECT_EQ(rows->integer(1), expected[id]) << "row " << id;
    ++seen;
  }
  EXPECT_EQ(seen, kRows);
}

TEST_F(SqliteCheckpointerTest, ReaderOnAnOldSnapshotHoldsTheLogOnlyWhileItReads) {
  for (int round = 1; round <= 20; ++round) commit(round);
  {
    SqliteDatabase reader(m_path, false);
    reader.exec("BEGIN");
    StatementUse s(reader.statement("SELECT count(*) FROM t"));
    ASSERT_TRUE(s->step());
    // The writer carries on past the hard bound: nothing it copies can let the log start over meanwhile.
    for (int round = 21; round <= 220; ++round) commit(round);
    EXPECT_GT(logFrames(), kMostFrames);
    s->reset();
    reader.exec("COMMIT");
  }
  // The next commit copies what the reader held, and the one after it starts the log over.
  commit(221);
  commit(222);
  EXPECT_LE(logFrames(), static_cast<std::uintmax_t>(4 * kRowsPerCommit));
}

}  // namespace
}  // namespace servicetest
