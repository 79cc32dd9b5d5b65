// A SQLite store made by the service holds password hashes: the file, its log (-wal) and its lock file
// (-shm) are made readable by the service's user alone, even under a umask that would let everyone read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "CloudFixture.h"

namespace servicetest {
namespace {

class StoreFileModeTest : public CloudFixture {
 protected:
  void SetUp() override {
    const mode_t before = ::umask(0);  // the child takes it over: the loosest umask there is
    CloudFixture::SetUp();
    ::umask(before);
  }
};

TEST_F(StoreFileModeTest, TheDatabaseAndItsLogAndLockFilesAreTheOwnersAlone) {
  CloudClient c = client();
  registerUser(c, "private");  // a write: the log and the lock file are in use
  for (const std::string suffix : {"", "-wal", "-shm"}) {
    struct stat st {};
    ASSERT_EQ(::stat((m_dev.database + suffix).c_str(), &st), 0) << suffix;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix << " has mode " << std::oct << (st.st_mode & 0777);
  }
}

}  // namespace
}  // namespace servicetest
