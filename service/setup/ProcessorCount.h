#pragma once
// How many processors this process may run on: its affinity mask (taskset, a container's cpuset), not
// the machine's count, so that pools pinned to four cores get four threads, not one per core of the host.
namespace service {

int usableProcessors();

}  // namespace service
