#pragma once
// Keeps the allocator's memory bounded and hands what is free back to the system. glibc gives each thread
// that contends for the heap an arena of its own (up to eight per processor) and keeps freed memory in
// them; after a burst of connections that is hundreds of megabytes nobody uses. A bounded number of
// arenas, and a periodic trim, bring resident memory back near its idle size once the burst is over.
#include <chrono>

#include "service/setup/PeriodicThread.h"

namespace service {

class MemoryReturn {
 public:
  // Bounds the arenas; call before the threads start.
  static void boundArenas(int arenas);

  explicit MemoryReturn(std::chrono::milliseconds every = std::chrono::seconds(10));

 private:
  PeriodicThread m_thread;
};

}  // namespace service
