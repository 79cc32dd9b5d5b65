#pragma once
// The web build of the game, served from one folder (web_root): GET and HEAD of its files, "/" as
// index.html. Nothing outside the folder is ever read: the path is decoded once, any "." or ".."
// segment, backslash or NUL is refused, hidden files are not served, and the file found must still
// lie inside the folder once links are resolved.
//
// Caching: the page, script and wasm must match each other and their names carry no version, so
// every reply says "no-cache" with a strong ETag: the browser keeps them and asks again with
// If-None-Match, which costs a 304 and no body while nothing changed.
//
// Files are sent from disk as they are written out (FileBody), never held whole; a Range of one
// part is answered with 206 (or 416), so a download cut short can be resumed. Beside a file its
// build may leave name.br and name.gz: the best one the client accepts is sent instead, with
// Content-Encoding and a tag of its own, as long as it is not older than the file itself.
//
// Independent of the HTTP front end: it takes the request's parts and gives back a reply.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "service/http/FileBody.h"
#include "service/http/HeaderList.h"

namespace service {

struct SiteReply {
  int status = 200;
  HeaderList headers;  // Content-Type among them
  std::string body;  // a short text of the site's own (404, 405, 416); empty otherwise
  std::optional<FileBody> file;  // the file's bytes, for HEAD too (the front end counts but does not send them)
};

// The parts of a request the site looks at.
struct SiteRequest {
  std::string_view method;
  std::string_view target;  // as sent, query allowed
  std::string_view ifNoneMatch;
  std::string_view acceptEncoding;
  std::string_view range;
  std::string_view ifRange;
};

class StaticSite {
 public:
  // Throws std::runtime_error when the folder does not exist.
  explicit StaticSite(const std::filesystem::path& root);

  // The reply for a request of `method` on `target` (the path as sent, query allowed), or nothing
  // when the path is not the site's (the data API below /mcm/api, /healthz and /metrics keep their own).
  std::optional<SiteReply> serve(const SiteRequest& request) const;
  std::optional<SiteReply> serve(std::string_view method, std::string_view target, std::string_view ifNoneMatch) const {
    return serve(SiteRequest{method, target, ifNoneMatch, {}, {}, {}});
  }

  // The Content-Type for a file name, by its extension.
  static std::string contentType(const std::string& fileName);

 private:
  std::optional<std::filesystem::path> resolve(std::string_view path) const;
  bool inside(const std::filesystem::path& real) const;

  std::filesystem::path m_root;  // canonical
};

}  // namespace service
