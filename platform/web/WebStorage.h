#pragma once
// The browser's persistent storage: the page mounts IndexedDB (emscripten's IDBFS) at
// kPersistentRoot before main runs and points XDG_DATA_HOME there, so the prefs file lands in it.
// A write reaches IndexedDB only when persist() copies the folder over.
#include <string>

namespace platform::web {

inline constexpr const char* kPersistentRoot = "/persist";

// Copies the folder into the browser's storage; returns at once, the copy finishes on its own.
void persist();

// The browser has no machine id to derive the device id from: a random one is made on first use
// and kept in the persistent folder, so it is stable for this browser profile and this site.
std::string browserMachineId();

}  // namespace platform::web
