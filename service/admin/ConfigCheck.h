#pragma once
// "orbit-hop-cloud --config FILE --check-config": what the service would refuse at start, found
// without starting it: the settings, the certificate and key they name, the allowed origins.
// The store is not opened: one that cannot be reached yet is not the configuration's fault.
#include "service/setup/ServiceConfig.h"

namespace service {

class ConfigCheck {
 public:
  // Throws platform::ConfigError saying what is wrong.
  static void run(const ServiceConfig& config);
};

}  // namespace service
