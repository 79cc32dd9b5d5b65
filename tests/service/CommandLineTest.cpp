// The service's command line, its exit codes and its log lines under systemd's journal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>

#include "BoundedWait.h"
#include "CloudFixture.h"
#include "ChildProcess.h"
#include "service/setup/ServiceCommandLine.h"
#include "service/setup/ServiceConfig.h"

namespace servicetest {
namespace {

using service::CommandLineError;
using service::parseServiceCommandLine;
using Mode = service::ServiceCommand::Mode;

TEST(ServiceCommandLineTest, OptionsInAnyOrderWithTheirValueNextOrAfterEquals) {
  struct Case {
    std::vector<std::string> args;
    Mode mode;
    std::string config;
    std::string path;
    std::vector<std::string> admin;
  } cases[] = {
      {{"--config", "c.toml"}, Mode::Serve, "c.toml", "", {}},
      {{"--config=c.toml"}, Mode::Serve, "c.toml", "", {}},
      {{"--check-config", "--config", "c.toml"}, Mode::CheckConfig, "c.toml", "", {}},
      {{"--config=c.toml", "--check-config"}, Mode::CheckConfig, "c.toml", "", {}},
      {{"--config", "c.toml", "admin", "top", "3"}, Mode::Admin, "c.toml", "", {"top", "3"}},
      {{"--config", "c.toml", "admin", "--config", "x"}, Mode::Admin, "c.toml", "", {"--config", "x"}},
      {{"--init-dev=dir"}, Mode::InitDev, "", "dir", {}},
      {{"--check-store", "c.toml"}, Mode::CheckStore, "", "c.toml", {}},
      {{"--help"}, Mode::Help, "", "", {}},
      {{"-h"}, Mode::Help, "", "", {}},
      {{"--version"}, Mode::Version, "", "", {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.args));
    const auto c = parseServiceCommandLine(k.args);
    EXPECT_EQ(c.mode, k.mode);
    EXPECT_EQ(c.configFile, k.config);
    EXPECT_EQ(c.path, k.path);
    EXPECT_EQ(c.adminArgs, k.admin);
  }
}

TEST(ServiceCommandLineTest, AnErrorNamesWhatWasWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-V"}, "unknown option '-V'"},
      {{"--config"}, "--config wants a FILE"},
      {{"--config="}, "--config wants a FILE, not an empty word"},
      {{"--config", "a", "--config", "b"}, "--config is given twice"},
      {{"--check-config"}, "--check-config wants --config FILE"},
      {{"admin", "top", "3"}, "admin wants --config FILE"},
      {{}, "nothing to do"},
      {{"serve"}, "unexpected word 'serve'"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--version", "--config", "c"}, "--version stands alone"},
      {{"--init-dev", "d", "--config", "c"}, "one at a time"},
      {{"--init-dev", "d", "--check-config"}, "--check-config goes with --config FILE"},
      {{"--config", "c", "--check-config", "admin", "top"}, "--check-config and admin go one at a time"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::PrintToString(k.args));
    try {
      parseServiceCommandLine(k.args);
      ADD_FAILURE() << "accepted";
    } catch (const CommandLineError& e) {
      EXPECT_NE(std::string(e.what()).find(k.said), std::string::npos) << e.what();
    }
  }
}

TEST(ServiceCommandLineTest, ABadCommandLineGetsOneLineAndExitCodeTwo) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--bogus"}, {"-V"}, {"--config"}, {"--check-config"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const Finished f = CloudProcess::run(args, {});
    EXPECT_EQ(f.exitCode, 2);
    EXPECT_EQ(std::count(f.err.begin(), f.err.end(), '\n'), 1) << f.err;
    EXPECT_NE(f.err.find(args[0]), std::string::npos) << f.err;
    EXPECT_NE(f.err.find("(see --help)"), std::string::npos) << f.err;
  }
}

class CheckConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CloudProcess::run({"--init-dev", m_dir}, {}).exitCode, 0); }
  Finished check(const Environment& env) const {
    return CloudProcess::run({"--config=" + m_dir + "/cloud.toml", "--check-config"}, env);
  }
  const TempDir m_temp;
  const std::string m_dir = m_temp.file("dev");
};

TEST_F(CheckConfigTest, AGoodConfigurationPassesWithoutServing) {
  // The store is not opened: a PostgreSQL that cannot be reached is not a bad configuration.
  const Finished f = check({{"ORBIT_HOP_CLOUD_store", "postgresql"}, {"ORBIT_HOP_CLOUD_database", "host=/nonexistent"}});
  EXPECT_EQ(f.exitCode, 0) << f.err;
  EXPECT_NE(f.out.find("cloud.toml: ok"), std::string::npos) << f.out;
  EXPECT_EQ(f.out.find("listening on"), std::string::npos) << f.out;
}

TEST_F(CheckConfigTest, ABadOneExitsTwoWithTheReason) {
  std::ofstream(m_temp.file("not-a-cert.pem")) << "not a certificate\n";
  struct Case {
    Environment env;
    std::string said;
  } cases[] = {
      {{{"ORBIT_HOP_CLOUD_port", "70000"}}, "'port' must be from 0 to 65535"},
      {{{"ORBIT_HOP_CLOUD_cert_file", m_temp.file("not-a-cert.pem")}}, "certificate"},
      {{{"ORBIT_HOP_CLOUD_key_file", m_temp.file("absent.pem")}}, "key"},
      {{{"ORBIT_HOP_CLOUD_cors_origins", "ftp://x"}}, "cors_origins"},
      {{{"ORBIT_HOP_CLOUD_listen", "localhost"}}, "'localhost' is not an IP address"},
      {{{"ORBIT_HOP_CLOUD_AppKey", ""}}, "'AppKey' is required"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.said);
    const Finished f = check(k.env);
    EXPECT_EQ(f.exitCode, 2);
    EXPECT_NE(f.err.find(k.said), std::string::npos) << f.err;
    EXPECT_NE(f.err.find("ERROR"), std::string::npos) << f.err;
  }
}

TEST_F(CheckConfigTest, EnvironmentNamesAreMatchedAsWrittenAndOthersAreWarnedAbout) {
  const Finished f = check({{"ORBIT_HOP_CLOUD_PORT", "1"}, {"ORBIT_HOP_CLOUD_portt", "2"}, {"ORBIT_HOP_CLOUD_port", "0"}});
  EXPECT_EQ(f.exitCode, 0) << f.err;
  EXPECT_NE(f.err.find("WARN  configuration: environment variable ORBIT_HOP_CLOUD_PORT names no key and is ignored "
                       "(keys are written as in the file: ORBIT_HOP_CLOUD_port)"),
            std::string::npos)
      << f.err;
  EXPECT_NE(f.err.find("environment variable ORBIT_HOP_CLOUD_portt names no key"), std::string::npos) << f.err;
  EXPECT_EQ(f.err.find("ORBIT_HOP_CLOUD_port "), std::string::npos) << f.err;
  // The upper-case name does not count: port 1 is below the range, but the file's 0 is read.
  const Finished wrongCase = check({{"ORBIT_HOP_CLOUD_PORT", "70000"}});
  EXPECT_EQ(wrongCase.exitCode, 0) << wrongCase.err;
}

// Exit code 1 for what may pass by itself (the unit restarts it), 2 for what will not.
// A database that is not up yet is waited for: the service listens, says it is not ready, and stops in
// order (the pool's tests see it serve once the database comes).
TEST_F(CheckConfigTest, AStoreThatCannotBeReachedYetIsWaitedFor) {
  auto service = std::make_unique<CloudProcess>(
      m_dir + "/cloud.toml",
      Environment{{"ORBIT_HOP_CLOUD_store", "postgresql"},
                  {"ORBIT_HOP_CLOUD_database", "host=" + m_temp.file("no-socket-here")},
                  {"ORBIT_HOP_CLOUD_port", "0"}},
      m_temp.file("waiting.log"));
  EXPECT_TRUE(testsupport::waitUntil([&] {
    return testsupport::readFile(m_temp.file("waiting.log")).find("PostgreSQL cannot be used yet") != std::string::npos;
  }));
  EXPECT_EQ(service->stop(SIGTERM), 0) << testsupport::readFile(m_temp.file("waiting.log"));
}

// Under systemd stderr is the journal's stream: each line starts with its priority and has no time.
TEST_F(CheckConfigTest, LinesForTheJournalCarryTheirPriorityAndNoTime) {
  const std::string errPath = m_temp.file("journal.err");
  std::ofstream(errPath).flush();
  struct stat st {};
  ASSERT_EQ(stat(errPath.c_str(), &st), 0);
  const std::string stream = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  testsupport::ChildProcess child({ORBIT_HOP_CLOUD_BIN, "--config", m_dir + "/cloud.toml", "--check-config"},
                                  {{"JOURNAL_STREAM", stream}, {"ORBIT_HOP_CLOUD_Port", "1"},
                                   {"ORBIT_HOP_CLOUD_cert_file", m_temp.file("absent.pem")}},
                                  testsupport::Output{false, {}, errPath});
  EXPECT_EQ(child.wait(), 2);
  std::istringstream lines(testsupport::readFile(errPath));
  std::vector<std::string> seen;
  for (std::string line; std::getline(lines, line);) seen.push_back(line);
  ASSERT_EQ(seen.size(), 2u) << ::testing::PrintToString(seen);
  EXPECT_EQ(seen[0].rfind("<4>configuration: environment variable ORBIT_HOP_CLOUD_Port names no key", 0), 0u) << seen[0];
  EXPECT_EQ(seen[1].rfind("<3>bad configuration: ", 0), 0u) << seen[1];

  // Another stream (a terminal, a file) gets the time and the level.
  const Finished plain = check({{"JOURNAL_STREAM", "1:1"}, {"ORBIT_HOP_CLOUD_cert_file", m_temp.file("absent.pem")}});
  EXPECT_THAT(plain.err, ::testing::ContainsRegex(
                             "^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} ERROR bad configuration"));
}

}  // namespace
}  // namespace servicetest
