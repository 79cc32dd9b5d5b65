/*
 * Creates a folder with a certificate, its key and two matching settings files, so that a server
 * and a client on one machine can talk to each other. create() draws the port and the credentials,
 * writes everything into a temporary sibling folder and renames that to the final name as its last
 * step. Both settings files get the same AppID, AppKey and port, and the certificate doubles as
 * the client's CA file.
 */
#include "service/setup/DevSetup.h"

#include <openssl/rand.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "service/setup/LoopbackPort.h"
#include "service/setup/SelfSignedCertificate.h"

namespace service {
namespace fs = std::filesystem;
namespace {

// A uniform draw from [0, n) from the system's strong generator.
unsigned randomBelow(unsigned n) {
  // The largest multiple of n that fits; n must not be 0. For n = 10 it is 4294967290, and draws
  // from there up are thrown away, because keeping them would make the low remainders slightly
  // more likely.
  const unsigned limit = 0xffffffffu - 0xffffffffu % n;
  for (;;) {
    unsigned value = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1)
      throw std::runtime_error("no random bytes");
    if (value < limit) return value % n;
  }
}

std::string randomFrom(std::string_view alphabet, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) out += alphabet[randomBelow(static_cast<unsigned>(alphabet.size()))];
  return out;
}

int pickPort() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The + 1 makes kPortHigh itself a possible draw: 20001 ports in all.
    const int port = DevSetup::kPortLow + static_cast<int>(randomBelow(DevSetup::kPortHigh - DevSetup::kPortLow + 1));
    if (loopbackPortFree(port)) return port;
  }
  throw std::runtime_error("no free port between 20000 and 40000");
}

std::string tomlString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Without the backslash a quote in a path would end the TOML string early: a"b is written as
    // "a\"b".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void writeFile(const fs::path& path, const std::string& text, fs::perms perms) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the check, because buffered text may reach the disk only now and a full disk
    // shows up here.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
  // Narrowed only after the text is written; until then the 0700 mode that mkdtemp gives the
  // staging folder keeps other users out.
  fs::permissions(path, perms);
}

}  // namespace

std::string DevSetup::randomAppId() {
  std::string id = "A";
  return id.append(randomFrom("0123456789", 13));
}

std::string DevSetup::randomAppKey() {
  constexpr std::string_view hex = "0123456789ABCDEF";
  return randomFrom(hex, 8) + "-" + randomFrom(hex, 4) + "-" + randomFrom(hex, 4) + "-" + randomFrom(hex, 4) + "-" +
         randomFrom(hex, 12);
}

std::string DevSetup::randomPassword(int length) {
  // Leaves out l, o, I, O, 0 and 1, which are easily mistaken for one another; 56 characters
  // remain.
  return randomFrom("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789", length);
}

bool DevSetup::create(const std::string& dirText) {
  const fs::path dir = fs::absolute(dirText);
  if (fs::exists(dir)) return false;
  if (dir.has_parent_path()) fs::create_directories(dir.parent_path());

  // Written beside DIR and renamed into place, so an interrupted run never leaves half a setup behind.
  std::string pattern = (dir.parent_path() / (dir.filename().string() + ".tmp-XXXXXX")).string();
  // mkdtemp replaces the X's inside pattern itself, so pattern holds the real name afterwards. The
  // folder shares DIR's parent, which lets the later rename work as a single step.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a directory beside " + dir.string());
  const fs::path staging = pattern;
  try {
    const int port = pickPort();
    const std::string appId = randomAppId();
    const std::string appKey = randomAppKey();
    const auto cert = SelfSignedCertificate::create({"localhost"}, {"127.0.0.1"}, 825);
    const std::string url = "https://127.0.0.1:" + std::to_string(port);
    const auto secret = fs::perms::owner_read | fs::perms::owner_write;

    writeFile(staging / "cert.pem", cert.certificatePem, secret | fs::perms::group_read | fs::perms::others_read);
    writeFile(staging / "key.pem", cert.privateKeyPem, secret);
    // The paths name DIR and not the staging folder, whose name is gone after the rename.
    writeFile(staging / "cloud.toml",
              "# orbit-hop-cloud, local development (made by --init-dev)\n"
              "listen = \"127.0.0.1\"\n"
              "port = " + std::to_string(port) + "\n" +
                  "cert_file = " + tomlString((dir / "cert.pem").string()) + "\n" +
                  "key_file = " + tomlString((dir / "key.pem").string()) + "\n" +
                  "database = " + tomlString((dir / "cloud.sqlite").string()) + "\n" +
                  "AppID = " + tomlString(appId) + "\n" + "AppKey = " + tomlString(appKey) + "\n",
              secret);
    writeFile(staging / "game.toml",
              "# Orbit Hop, talking to the local orbit-hop-cloud (made by orbit-hop-cloud --init-dev)\n"
              "AppID = " + tomlString(appId) + "\n" + "AppKey = " + tomlString(appKey) + "\n" +
                  "UrlMcm = " + tomlString(url + "/mcm/api") + "\n" +
                  "UrlPush = " + tomlString(url + "/api/push/message") + "\n" +
                  "ca_file = " + tomlString((dir / "cert.pem").string()) + "\n" +
                  "accountPassword = " + tomlString(randomPassword(6)) + "\n",
              secret);
    fs::permissions(staging, fs::perms::owner_all);
    fs::rename(staging, dir);
  } catch (...) {
    std::error_code ignored;
    // The error_code form does not throw for a failed removal, so the caller gets the exception
    // that stopped the setup.
    fs::remove_all(staging, ignored);
    throw;
  }
  return true;
}

}  // namespace service
