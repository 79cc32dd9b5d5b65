/*
 * Carries an HTTP status, an error name and a message as one exception, and renders them as the
 * JSON object of an error reply. Handlers throw what the named factories build, and the code that
 * catches it sends status() with body(). forStatus() covers replies that have a status but no
 * message of their own.
 */
#include "service/http/ApiError.h"

namespace service {

// The message lives in the runtime_error base, which is why body() reads it back through what().
ApiError::ApiError(int status, std::string name, const std::string& message)
    : std::runtime_error(message), m_status(status), m_name(std::move(name)) {}

nlohmann::ordered_json ApiError::body() const {
  nlohmann::ordered_json error;
  error["name"] = m_name;
  error["status"] = m_status;
  error["message"] = what();
  // The status goes out under two keys, and both must hold the same number.
  error["statusCode"] = m_status;
  nlohmann::ordered_json reply;
  reply["error"] = std::move(error);
  return reply;
}

ApiError ApiError::badRequest(const std::string& message) { return {400, "BadRequestError", message}; }
ApiError ApiError::unauthorized(const std::string& message) { return {401, "UnauthorizedError", message}; }
ApiError ApiError::notFound(const std::string& message) { return {404, "NotFoundError", message}; }
ApiError ApiError::unprocessable(const std::string& message) { return {422, "ValidationError", message}; }
ApiError ApiError::tooManyRequests(const std::string& message, std::int64_t retryAfterSeconds) {
  // Of the factories, only this one sets the wait; in other errors it stays empty and CloudApi's
  // sendError() adds no Retry-After header.
  ApiError error(429, "TooManyRequestsError", message);
  error.m_retryAfterSeconds = retryAfterSeconds;
  return error;
}
ApiError ApiError::unavailable(const std::string& message) { return {503, "ServiceUnavailableError", message}; }
ApiError ApiError::internal(const std::string& message) { return {500, "InternalServerError", message}; }

ApiError ApiError::forStatus(int status) {
  switch (status) {
    case 400: return badRequest("the request is not well formed");
    case 401: return unauthorized("not authorised");
    case 404: return notFound("no such resource");
    case 405: return {405, "MethodNotAllowedError", "method not allowed"};
    case 408: return {408, "RequestTimeoutError", "the request did not arrive in time"};
    case 413: return {413, "PayloadTooLargeError", "the request body is too large"};
    case 414: return {414, "URITooLongError", "the address is too long"};
    case 415: return {415, "UnsupportedMediaTypeError", "only bodies without a Content-Encoding are accepted"};
    case 431: return {431, "RequestHeaderFieldsTooLargeError", "the request headers are too large or too many"};
    case 501: return {501, "NotImplementedError", "the transfer coding is not implemented (only chunked is)"};
    case 503: return unavailable("the service is not available");
    default:
      // Keeps the given number and generalises only the name and text: 502 stays 502 with
      // "InternalServerError", while 418 becomes a plain "Error".
      if (status >= 500) return {status, "InternalServerError", "the service failed"};
      return {status, "Error", "the request failed"};
  }
}

}  // namespace service
