/*
 * Passes the copy into browser storage on to the page's script, and reads or creates the random
 * device id kept in a file under the persistent root.
 */
#include "platform/web/WebStorage.h"

#include <emscripten.h>

#include <fstream>

#include "platform/Digest.h"
#include "platform/Log.h"
#include "platform/Prefs.h"

extern "C" {
// web/library.js: FS.syncfs(false), one copy at a time.
void orbit_persist(void);
}

namespace platform::web {

void persist() { orbit_persist(); }

std::string browserMachineId() {
  const std::string path = std::string(kPersistentRoot) + "/orbit-hop/browser-id";
  {
    std::ifstream in(path);
    std::string id;
    // randomHex(16) gives 32 hex digits, so a first word of another length counts as no id.
    if (in >> id && id.size() == 32) return id;
  }
  const std::string id = randomHex(16);
  std::string error;
  if (!writeFileAtomically(path, id + "\n", &error)) Log::warning("device id not kept: " + error);
  return id;
}

}  // namespace platform::web
