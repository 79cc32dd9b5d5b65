#include "service/admin/ConfigCheck.h"

#include <stdexcept>
#include <string>

#include "platform/core/Config.h"
#include "service/http/CorsPolicy.h"
#include "service/http/TlsContext.h"

namespace service {

void ConfigCheck::run(const ServiceConfig& config) {
  const TlsContext tls(config.certFile, config.keyFile);
  try {
    const CorsPolicy cors(config.corsOrigins);
  } catch (const std::invalid_argument& e) {
    throw platform::ConfigError(std::string("configuration key 'cors_origins': ") + e.what());
  }
}

}  // namespace service
