// Which address names the client: the peer's, or, behind trusted proxies, the rightmost X-Forwarded-For
// entry that no trusted proxy wrote.
#include <gtest/gtest.h>

#include <stdexcept>

#include "service/http/ClientAddress.h"

namespace {

using service::ClientAddress;
using service::TrustedProxies;

TEST(ClientAddressTest, TheRightmostAddressNotOfATrustedProxyNamesTheClient) {
  const TrustedProxies balancers({"192.0.2.1", "10.0.0.0/8", "fd00::/8"});
  struct Case {
    std::string what;
    std::string peer;
    std::string forwardedFor;
    bool trusted;
    const TrustedProxies* proxies;
    std::string expected;
  };
  const TrustedProxies none;
  const std::vector<Case> cases = {
      {"no header", "192.0.2.1", "", true, &balancers, "192.0.2.1"},
      {"not trusted", "192.0.2.1", "203.0.113.7", false, &balancers, "192.0.2.1"},
      {"one hop", "192.0.2.1", "203.0.113.7", true, &balancers, "203.0.113.7"},
      {"the client's own entries are passed over", "192.0.2.1", "1.2.3.4, 5.6.7.8, 203.0.113.7", true, &balancers,
       "203.0.113.7"},
      {"trusted hops are skipped", "192.0.2.1", "198.51.100.3, 203.0.113.7, 10.0.0.1, 10.2.3.4", true, &balancers,
       "203.0.113.7"},
      {"IPv6 client behind an IPv6 proxy", "192.0.2.1", "2001:db8::7 ,fd00::1", true, &balancers, "2001:db8::7"},
      {"a peer that is not a trusted proxy names itself", "198.51.100.9", "203.0.113.7", true, &balancers,
       "198.51.100.9"},
      {"an IPv4 peer written as IPv6", "::ffff:192.0.2.1", "203.0.113.7", true, &balancers, "203.0.113.7"},
      {"no proxies listed: any peer is trusted, the last entry taken", "198.51.100.9", "1.2.3.4, 203.0.113.7", true,
       &none, "203.0.113.7"},
      {"a garbage entry stops the walk at the last address believed", "192.0.2.1", "203.0.113.7, unknown, 10.0.0.1",
       true, &balancers, "10.0.0.1"},
      {"garbage written by the proxy itself", "192.0.2.1", "203.0.113.7\nINFO forged line", true, &balancers,
       "192.0.2.1"},
      {"no such address", "192.0.2.1", "203.0.113.999", true, &balancers, "192.0.2.1"},
      {"an empty last entry", "192.0.2.1", "203.0.113.7,", true, &balancers, "192.0.2.1"},
      {"every entry a trusted proxy", "192.0.2.1", "10.0.0.2, 10.0.0.1", true, &balancers, "10.0.0.2"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(ClientAddress(k.trusted, *k.proxies).of(k.peer, k.forwardedFor), k.expected) << k.what;
}

TEST(ClientAddressTest, TrustedProxiesAreAddressesOrNetworks) {
  const TrustedProxies p({"10.1.0.0/16", "2001:db8:1::/48", "192.0.2.1", "0.0.0.0/0"});
  EXPECT_TRUE(p.contains("10.1.255.3"));
  EXPECT_TRUE(p.contains("2001:db8:1:ffff::1"));
  EXPECT_FALSE(p.contains("2001:db8:2::1"));
  EXPECT_TRUE(p.contains("8.8.8.8"));  // 0.0.0.0/0: every IPv4 address, and no IPv6 one
  EXPECT_FALSE(p.contains("2001:db9::1"));
  EXPECT_FALSE(p.contains("not-an-address"));
  const TrustedProxies narrow({"10.1.0.0/16"});
  EXPECT_FALSE(narrow.contains("10.2.0.1"));
  for (const char* bad : {"10.0.0.0/33", "fd00::/129", "10.0.0.0/", "10.0.0.0/x", "example.org", "10.0.0.0/8/8", ""})
    EXPECT_THROW(TrustedProxies({bad}), std::invalid_argument) << bad;
}

}  // namespace
