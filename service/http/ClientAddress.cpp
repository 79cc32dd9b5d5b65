/*
 * Picks the address by cutting the header at its first comma, trimming blanks and testing the rest
 * as IPv4 or IPv6, with the peer as fallback.
 */
#include "service/http/ClientAddress.h"

#include <arpa/inet.h>

namespace service {
namespace {

bool isIpAddress(const std::string& text) {
  // Sized for IPv6, the larger of the two results, so either parse fits.
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::string ClientAddress::of(const std::string& peer, std::string_view forwardedFor, bool trustForwardedFor) {
  if (!trustForwardedFor || forwardedFor.empty()) return peer;
  // Without a comma find gives npos, so the whole header is the entry.
  const std::string first = trimmed(forwardedFor.substr(0, forwardedFor.find(',')));
  return isIpAddress(first) ? first : peer;
}

}  // namespace service
