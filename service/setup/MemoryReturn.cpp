#include "service/setup/MemoryReturn.h"

#include <malloc.h>

namespace service {

void MemoryReturn::boundArenas(int arenas) { mallopt(M_ARENA_MAX, arenas); }

// Free pages inside every arena go back too, not only the top of the main heap.
MemoryReturn::MemoryReturn(std::chrono::milliseconds every)
    : m_thread(every, PeriodicThread::FirstPass::AfterInterval, [] { malloc_trim(0); }) {}

}  // namespace service
