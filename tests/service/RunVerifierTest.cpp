// The replay child gets the record, a pipe for its answer and a file for its complaints, and nothing
// else of the service: no socket it could keep open after the service has gone.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "service/api/RunVerifier.h"
#include "tests/support/TempDir.h"

namespace servicetest {
namespace {

using service::RunVerifier;

// Stands in for the verifier: answers with the number of sockets among its open descriptors.
constexpr const char* kSocketCounter = R"sh(#!/bin/sh
n=0
for f in /proc/$$/fd/*; do
  case "$(/usr/bin/readlink "$f")" in socket:*) n=$((n+1)) ;; esac
done
echo "{\"height\": $n}"
)sh";

// A socket as Boost.Asio makes one: without close-on-exec, listening on a port the kernel chose.
struct ListeningSocket {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ListeningSocket() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0)
      throw std::runtime_error("cannot listen on loopback");
  }
  ~ListeningSocket() { ::close(fd); }
};

TEST(RunVerifierTest, TheReplayChildHoldsNoSocketOfTheService) {
  TempDir dir;
  const std::string program = dir.file("count-sockets");
  std::ofstream(program) << kSocketCounter;
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const ListeningSocket listening;
  const ListeningSocket another;
  ASSERT_EQ(::fcntl(listening.fd, F_GETFD) & FD_CLOEXEC, 0);  // would go along to a child without care

  RunVerifier::Limits limits;
  limits.wallTime = std::chrono::milliseconds(60000);  // room for a loaded machine; the script is quick
  RunVerifier verifier(program, limits);
  const RunVerifier::Result result = verifier.verify("a record");
  ASSERT_EQ(result.outcome, RunVerifier::Outcome::Replayed) << result.reason;
  EXPECT_EQ(result.height, 0);
}

}  // namespace
}  // namespace servicetest
