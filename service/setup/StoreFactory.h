#pragma once
// Opens the store that the configuration names, for the service and for the operator's commands.
#include <memory>

#include "service/setup/ServiceConfig.h"
#include "service/store/Store.h"

namespace service {

class StoreFactory {
 public:
  // Throws std::runtime_error when the store cannot be used.
  static std::unique_ptr<Store> open(const ServiceConfig& config);
};

}  // namespace service
