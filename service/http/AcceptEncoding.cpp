/*
 * Decides whether a client accepts a content coding by walking the comma-separated list once. The
 * weight for the coding itself and the one for "*" are kept apart, because the order of entries
 * must not matter. In the header file's example gzip is accepted with 0.8, and a coding not listed
 * falls to "*" with 0 and is refused.
 */
#include "service/http/AcceptEncoding.h"

#include "service/http/HeaderValue.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <boost/beast/core/string.hpp>

namespace service {
namespace {

// The weight of one list entry ("gzip;q=0.5"): 1 without a q, 0 for one that cannot be read.
double weightOf(std::string_view params) {
  while (!params.empty()) {
    const auto semicolon = params.find(';');
    const std::string_view param = withoutOuterWhitespace(params.substr(0, semicolon));
    params = semicolon == std::string_view::npos ? std::string_view() : params.substr(semicolon + 1);
    // Skips parameters other than q, so the weight is found wherever it stands in the entry.
    if (param.size() < 2 || (param[0] != 'q' && param[0] != 'Q') || param[1] != '=') continue;
    const std::string value(withoutOuterWhitespace(param.substr(2)));
    char* end = nullptr;
    const double q = std::strtod(value.c_str(), &end);
    // The range test is written as a negation so that NaN, for which both comparisons are false,
    // is refused too.
    if (value.empty() || end != value.c_str() + value.size() || !(q >= 0 && q <= 1)) return 0;
    return q;
  }
  return 1;
}

}  // namespace

bool acceptsEncoding(std::string_view header, std::string_view coding) {
  std::optional<double> named;
  std::optional<double> any;
  while (!header.empty()) {
    const auto comma = header.find(',');
    const std::string_view entry = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    const auto semicolon = entry.find(';');
    const std::string_view name = withoutOuterWhitespace(entry.substr(0, semicolon));
    const double weight = semicolon == std::string_view::npos ? 1 : weightOf(entry.substr(semicolon + 1));
    if (boost::beast::iequals(name, coding)) named = weight;
    else if (name == "*") any = weight;
  }
  // An explicit entry wins over the wildcard: "gzip;q=0, *" refuses gzip. An empty header names
  // nothing and accepts nothing.
  if (named) return *named > 0;
  return any && *any > 0;
}

}  // namespace service
