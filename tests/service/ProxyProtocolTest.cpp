// Behind a TCP balancer that sends the PROXY protocol (version 2), the service sees each real client:
// the header's parsing on its own, then the real service on loopback, taking the client from the header
// of a trusted peer for the request log and the limits.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <array>
#include <cstdint>

#include "CloudFixture.h"
#include "TlsProbe.h"
#include "service/http/ProxyProtocol.h"

namespace servicetest {
namespace {

using service::ProxyProtocol;

constexpr std::array<std::uint8_t, 12> kSignature = {0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D,
                                                     0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};

// A version 2 header: command 0x21 (PROXY) or 0x20 (LOCAL), family 0x11 (TCP, IPv4) or 0x21 (IPv6).
std::string header(std::uint8_t command, std::uint8_t family, const std::string& source, std::size_t tlvBytes = 0) {
  std::string block;
  if (family == 0x11) {
    in_addr a{};
    inet_pton(AF_INET, source.c_str(), &a);
    block.append(reinterpret_cast<const char*>(&a), 4).append(4, '\x7f').append("\x30\x39\x20\xfb", 4);
  } else if (family == 0x21) {
    in6_addr a{};
    inet_pton(AF_INET6, source.c_str(), &a);
    block.append(reinterpret_cast<const char*>(&a), 16).append(16, '\0').append("\x30\x39\x20\xfb", 4);
  }
  block.append(tlvBytes, '\0');
  std::string out(kSignature.begin(), kSignature.end());
  out += static_cast<char>(command);
  out += static_cast<char>(family);
  out += static_cast<char>(block.size() >> 8);
  out += static_cast<char>(block.size() & 0xff);
  return out + block;
}

std::optional<std::string> parsed(const std::string& whole) {
  if (whole.size() < ProxyProtocol::kFixedBytes) return std::nullopt;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(whole.data());
  const std::span<const std::uint8_t, ProxyProtocol::kFixedBytes> fixed(bytes, ProxyProtocol::kFixedBytes);
  return ProxyProtocol::client(fixed, std::span<const std::uint8_t>(bytes + 16, whole.size() - 16), "10.0.0.1");
}

TEST(ProxyProtocolHeaderTest, NamesTheSourceOfProxiedConnectionsAndThePeerOfLocalOnes) {
  struct Case {
    std::string what;
    std::string bytes;
    std::optional<std::string> client;
  };
  std::string badSignature = header(0x21, 0x11, "203.0.113.9");
  badSignature[7] = 'X';
  std::string tooLong = header(0x21, 0x11, "203.0.113.9");
  tooLong[14] = '\x10';  // 4096 bytes announced
  std::string shortBlock = header(0x21, 0x21, "2001:db8::9");
  shortBlock[15] = 12;  // an IPv6 header with the room of an IPv4 one
  shortBlock.resize(16 + 12);
  const std::vector<Case> cases = {
      {"IPv4", header(0x21, 0x11, "203.0.113.9"), "203.0.113.9"},
      {"IPv6", header(0x21, 0x21, "2001:db8::9"), "2001:db8::9"},
      {"with TLVs after the addresses", header(0x21, 0x11, "198.51.100.4", 40), "198.51.100.4"},
      {"LOCAL: the balancer's own connection", header(0x20, 0x00, ""), "10.0.0.1"},
      {"an unspecified family", header(0x21, 0x00, ""), "10.0.0.1"},
      {"version 1 text", "PROXY TCP4 203.0.113.9 127.0.0.1 1 2\r\n", std::nullopt},
      {"a TLS hello instead", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\x00\x00\x00\x00\x00", 16), std::nullopt},
      {"a wrong signature", badSignature, std::nullopt},
      {"version 3", [] { std::string h = header(0x21, 0x11, "203.0.113.9"); h[12] = '\x31'; return h; }(), std::nullopt},
      {"a block longer than any balancer sends", tooLong, std::nullopt},
      {"an IPv6 block too short", shortBlock, std::nullopt},
  };
  for (const Case& k : cases) EXPECT_EQ(parsed(k.bytes), k.client) << k.what;
}

constexpr int kLoginLimit = 3;

class ProxyProtocolTest : public CloudFixture {
 protected:
  Environment serviceEnv() const override {
    return {{"ORBIT_HOP_CLOUD_proxy_protocol", "true"},
            {"ORBIT_HOP_CLOUD_trusted_proxies", "127.0.0.1"},
            {"ORBIT_HOP_CLOUD_login_failures_per_minute", std::to_string(kLoginLimit)}};
  }
  int port() const { return TlsProbe::portOf(m_service->baseUrl()); }

  // One request on a new connection that begins with the header, as the balancer would send it; the
  // reply's status line, or empty when the service closed the connection.
  std::string request(const std::string& proxyHeader, const std::string& method, const std::string& path,
                      const std::string& body = "") {
    TlsProbe probe(port(), std::chrono::seconds(10));
    if (!probe.sendPlain(proxyHeader) || !probe.handshake()) return {};
    CloudClient signer = client();
    const auto app = signer.signedNow();
    const std::string text = method + " /mcm/api" + path + " HTTP/1.1\r\nHost: orbit\r\nX-APICloud-AppId: " + *app.appId +
                             "\r\nX-APICloud-AppKey: " + *app.appKey + "\r\nContent-Type: application/json\r\n" +
                             "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    if (!probe.send(text)) return {};
    const std::string reply = probe.readUntil("\r\n", std::chrono::seconds(10));
    return reply.substr(0, reply.find("\r\n"));
  }
};

TEST_F(ProxyProtocolTest, TheLogAndTheLimitsSeeTheClientTheBalancerNames) {
  EXPECT_EQ(request(header(0x21, 0x11, "203.0.113.9"), "GET", "/user/proxied-v4"), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(request(header(0x21, 0x21, "2001:db8::9"), "GET", "/user/proxied-v6"), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(request(header(0x20, 0x00, ""), "GET", "/user/balancer-own"), "HTTP/1.1 404 Not Found");
  const std::string log = serviceLogHolding("balancer-own");
  EXPECT_NE(log.find("203.0.113.9 GET /mcm/api/user/proxied-v4 404"), std::string::npos) << log;
  EXPECT_NE(log.find("2001:db8::9 GET /mcm/api/user/proxied-v6 404"), std::string::npos) << log;
  EXPECT_NE(log.find("127.0.0.1 GET /mcm/api/user/balancer-own 404"), std::string::npos) << log;

  // Failed logins count per real client: one client past the limit waits, another does not.
  const std::string wrong = R"({"username":"nobody","password":"wrong"})";
  for (int i = 0; i < kLoginLimit; ++i)
    EXPECT_EQ(request(header(0x21, 0x11, "198.51.100.1"), "POST", "/user/login", wrong), "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(request(header(0x21, 0x11, "198.51.100.1"), "POST", "/user/login", wrong), "HTTP/1.1 429 Too Many Requests");
  EXPECT_EQ(request(header(0x21, 0x11, "198.51.100.2"), "POST", "/user/login", R"({"username":"other","password":"x"})"),
            "HTTP/1.1 401 Unauthorized");
}

TEST_F(ProxyProtocolTest, ATrustedPeerWithoutTheHeaderIsClosedAndOthersAreServedAsTheyCome) {
  // The trusted peer (loopback) must send the header: a plain TLS client is cut off.
  CloudClient c = client();
  EXPECT_THROW(c.get("/user/none/exists"), std::runtime_error);
  EXPECT_EQ(request(header(0x21, 0x11, "203.0.113.9").substr(0, 20), "GET", "/user/cut-short"), "");
  // A peer that is no trusted balancer sends no header and is served as it comes.
  startService({{"ORBIT_HOP_CLOUD_trusted_proxies", "10.0.0.0/8"}});
  CloudClient direct = client();
  EXPECT_EQ(direct.get("/user/none/exists").status, 200);
}

TEST(ProxyProtocolConfigTest, NeedsTheTrustedProxies) {
  TempDir temp;
  const std::string dir = temp.file("dev");
  ASSERT_EQ(CloudProcess::run({"--init-dev", dir}, {}).exitCode, 0);
  const Finished run = CloudProcess::run({"--config", dir + "/cloud.toml"},
                                         {{"ORBIT_HOP_CLOUD_proxy_protocol", "true"},
                                          {"ORBIT_HOP_CLOUD_port", "0"},
                                          {"ORBIT_HOP_CLOUD_database", temp.file("db.sqlite")}});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("trusted_proxies"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace servicetest
