#pragma once
// Whether a TCP port on 127.0.0.1 can be bound at this moment: the probe behind the ports that the
// development setup writes into its settings. Another process may take the port right after.
namespace service {

bool loopbackPortFree(int port);

}  // namespace service
