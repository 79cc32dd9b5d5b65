#pragma once
// An error that becomes an error reply: the HTTP status and the error object clients read.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace service {

class ApiError : public std::runtime_error {
 public:
  ApiError(int status, std::string name, const std::string& message);

  int status() const { return m_status; }
  const std::string& name() const { return m_name; }
  // For a 429: the seconds the client is asked to wait (the reply's Retry-After).
  const std::optional<std::int64_t>& retryAfterSeconds() const { return m_retryAfterSeconds; }
  // {"error":{"name":..,"status":..,"message":..,"statusCode":..}}
  nlohmann::ordered_json body() const;

  static ApiError badRequest(const std::string& message);
  static ApiError unauthorized(const std::string& message);
  static ApiError notFound(const std::string& message);
  static ApiError unprocessable(const std::string& message);
  static ApiError tooManyRequests(const std::string& message, std::int64_t retryAfterSeconds);
  static ApiError unavailable(const std::string& message);
  static ApiError internal(const std::string& message);
  // The error for a bare status, for replies the HTTP layer produced on its own (404, 413, ...).
  static ApiError forStatus(int status);

 private:
  int m_status;
  std::string m_name;
  std::optional<std::int64_t> m_retryAfterSeconds;
};

}  // namespace service
