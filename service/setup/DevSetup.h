#pragma once
// `orbit-hop-cloud --init-dev DIR`: a local development setup shared by the service and the game.
// DIR gets cloud.toml, game.toml, cert.pem and key.pem with fresh random credentials; an existing DIR
// is left as it is.
#include <string>

namespace service {

class DevSetup {
 public:
  static constexpr int kPortLow = 20000;
  static constexpr int kPortHigh = 40000;

  // True when DIR was written, false when it existed already. Throws std::runtime_error on failure.
  static bool create(const std::string& dir);

  // Random values of the forms the game's settings take.
  static std::string randomAppId();        // "A" and 13 digits
  static std::string randomAppKey();       // upper-case hex, 8-4-4-4-12
  static std::string randomPassword(int length);
};

}  // namespace service
