#include "service/http/ListenSocket.h"

namespace service {

namespace asio = boost::asio;

int listenOn(asio::ip::tcp::acceptor& acceptor, const std::string& address, int port, int backlog,
             const std::string& what) {
  const std::string where =
      "cannot listen on " + address + " port " + std::to_string(port) + (what.empty() ? "" : " (" + what + ")");
  boost::system::error_code ec;
  const auto ip = asio::ip::make_address(address, ec);
  if (ec) throw ListenError(where + ": '" + address + "' is not an IP address");
  const asio::ip::tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
  acceptor.open(endpoint.protocol(), ec);
  // SO_REUSEADDR only lets a restart bind past connections in TIME_WAIT; a listening socket still owns the port.
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(backlog, ec);
  if (ec) throw ListenError(where + ": " + ec.message());
  return acceptor.local_endpoint().port();
}

}  // namespace service
