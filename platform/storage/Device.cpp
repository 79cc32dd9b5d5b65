#include "platform/storage/Device.h"

#include <chrono>
#include <fstream>
#include <optional>

#include "platform/core/Digest.h"
#include "platform/core/LocalZone.h"
#ifdef __EMSCRIPTEN__
#include <filesystem>

#include "platform/core/Log.h"
#include "platform/storage/Prefs.h"
#endif

namespace platform {
namespace {

std::optional<std::string>& overrideId() {
  static std::optional<std::string> id;
  return id;
}

#ifdef __EMSCRIPTEN__
// A browser has no machine id: a random one is made on first use and kept beside the prefs, in the
// browser's storage, so it is stable for this browser profile and this site.
std::string readMachineId() {
  const std::string path = std::filesystem::path(Prefs::defaultPath()).replace_filename("browser-id").string();
  {
    std::ifstream in(path);
    std::string id;
    if (in >> id && id.size() == 32) return id;
  }
  const std::string id = randomHex(16);
  std::string error;
  if (!writeFileAtomically(path, id + "\n", &error)) Log::warning("device id not kept: " + error);
  return id;
}
#else
std::string readMachineId() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(path);
    std::string id;
    if (in >> id && !id.empty()) return id;
  }
  return {};
}
#endif

}  // namespace

std::string Device::deriveId(const std::string& machineId) {
  // Keyed by the machine id, the app's own constant as message: the id is stable for this machine
  // and this game, and tells nothing about the machine id itself.
  return hmacSha256Hex(machineId, "orbit-hop device id").substr(0, 32);
}

std::string Device::uniqueId() {
  if (overrideId()) return *overrideId();
  static const std::string derived = [] {
    std::string machine = readMachineId();
    if (machine.empty()) machine = "no-machine-id";
    return deriveId(machine);
  }();
  return derived;
}

void Device::setUniqueId(std::string id) { overrideId() = std::move(id); }

std::int64_t Device::localTimeMillis() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::int64_t utcMs = duration_cast<milliseconds>(now.time_since_epoch()).count();
  // A zone changed while we run (TZ, or the zone file) is seen at once.
  return utcMs + static_cast<std::int64_t>(LocalZone::offsetSeconds(system_clock::to_time_t(now))) * 1000;
}

}  // namespace platform
