#pragma once
// Opening a listening socket, shared by the service's front end and its metrics listener: the
// address checked, SO_REUSEADDR set, bound and listening, or one error that says where and why.
#include <stdexcept>
#include <string>

#include <boost/asio/ip/tcp.hpp>

namespace service {

// The address cannot be listened on (taken, not an address of this machine, not allowed).
class ListenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opens acceptor on address and port (0 picks one) and returns the port it listens on. Throws
// ListenError, whose text begins with "cannot listen on ADDRESS port PORT" and what, when given.
int listenOn(boost::asio::ip::tcp::acceptor& acceptor, const std::string& address, int port, int backlog,
             const std::string& what = {});

}  // namespace service
