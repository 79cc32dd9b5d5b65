#pragma once
// The operator's commands on the store ("orbit-hop-cloud --config FILE admin ..."), safe to run while the
// service serves from the same store: SQLite in WAL mode lets a second process read and write beside it.
#include <iosfwd>
#include <string>
#include <vector>

#include "service/setup/ServiceConfig.h"

namespace service {

class AdminCommand {
 public:
  static constexpr int kDone = 0;
  static constexpr int kFailed = 1;  // no such record, a damaged store, a store that cannot be used
  static constexpr int kBadUsage = 2;

  // Runs the command in args (after the word "admin"); results go to out, the one line of a failure to err.
  static int run(const ServiceConfig& config, const std::vector<std::string>& args, std::ostream& out,
                 std::ostream& err);
  static const char* usage();
};

}  // namespace service
