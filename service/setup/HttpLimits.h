#pragma once
// What one client may cost the front end: sizes, counts and time-outs, each a configuration key.
#include <chrono>
#include <cstddef>

namespace service {

struct HttpLimits {
  std::size_t maxHeaderBytes = 16 * 1024;  // the request line and headers together; more: 431
  std::size_t maxHeaderCount = 100;        // more: 431
  std::size_t maxBodyBytes = 64 * 1024;    // counted on what is read; more: 413
  std::chrono::milliseconds handshakeTimeout{10000};
  std::chrono::milliseconds headerTimeout{10000};  // from the first byte of a request to its last header
  std::chrono::milliseconds bodyTimeout{10000};
  std::chrono::milliseconds idleTimeout{5000};     // a kept-alive connection between requests
  std::chrono::milliseconds writeTimeout{10000};   // a reply the client does not take
  int maxConnections = 10000;  // at the cap, the longest idle connection is closed for a new one
  int requestsPerConnection = 10000;
};

}  // namespace service
