// Which address names the client: the peer's, or a trusted proxy's X-Forwarded-For.
#include <gtest/gtest.h>

#include "service/http/ClientAddress.h"

namespace {

TEST(ClientAddressTest, TheForwardedAddressCountsOnlyWhenTrustedAndWellFormed) {
  struct Case {
    std::string forwardedFor;
    bool trusted;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", false, "192.0.2.1"},
      {"", true, "192.0.2.1"},
      {"203.0.113.7", false, "192.0.2.1"},
      {"203.0.113.7", true, "203.0.113.7"},
      {"203.0.113.7, 10.0.0.1, 10.0.0.2", true, "203.0.113.7"},
      {"  2001:db8::7 ,10.0.0.1", true, "2001:db8::7"},
      {"unknown, 10.0.0.1", true, "192.0.2.1"},
      {"203.0.113.7\nINFO forged line", true, "192.0.2.1"},
      {"203.0.113.999", true, "192.0.2.1"},
      {",203.0.113.7", true, "192.0.2.1"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(service::ClientAddress::of("192.0.2.1", k.forwardedFor, k.trusted), k.expected)
        << k.forwardedFor << " trusted=" << k.trusted;
}

}  // namespace
