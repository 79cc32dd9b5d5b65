/*
 * Turns each cloud operation into one HTTP request: an address under UrlMcm, an optional body and
 * a header list go to HttpRequest::send, whose result is returned unchanged. The address helpers
 * nest, a record's address growing out of its class's address. The header helpers wrap the
 * standard set, so the order of wrapping fixes the header order: the override in front, the
 * session token at the end. No state is kept here between calls, and replies are not looked at.
 */
#include "cloud/ApiCloudMcm.h"

#include "cloud/ApiCloudKey.h"
#include "cloud/reqLogin.h"
#include "platform/core/JsonWriter.h"

namespace {

using platform::HttpHeaders;
using platform::HttpRequest;

// The override header first, then the standard set.
HttpHeaders withOverride(const std::string& method) {
  HttpHeaders headers{{"X-HTTP-Method-Override", method}};
  // The returned list lives until the loop ends and belongs to nobody else, so its entries can be
  // moved out.
  for (auto& h : ApiCloudKey::Headers()) headers.push_back(std::move(h));
  return headers;
}

// The owner's session, last, where there is one.
HttpHeaders withToken(HttpHeaders headers, const std::string& token) {
  // An empty token adds no header at all, so an update called without one carries just the
  // override and the standard set.
  if (!token.empty()) headers.push_back({"authorization", token});
  return headers;
}

}  // namespace

// The name is one encoded segment (a plain token stays as it is).
std::string ApiCloudMcm::ClassAddress(const std::string& ClassName) {
  return ApiCloudKey::UrlMcm() + "/" + HttpRequest::encodePathSegment(ClassName);
}

// Class and id are encoded separately and joined afterwards, so the slash between them stays a
// separator while one inside an id, as in "a/b", becomes "%2F".
std::string ApiCloudMcm::InstanceAddress(const std::string& ClassName, const std::string& ID) {
  return ClassAddress(ClassName) + "/" + HttpRequest::encodePathSegment(ID);
}

ApiCloudMcm::Request ApiCloudMcm::CreateNewInstance(const std::string& ClassName, const std::string& Body) {
  return HttpRequest::send(ClassAddress(ClassName), Body, ApiCloudKey::Headers());
}

ApiCloudMcm::Request ApiCloudMcm::UpdateAttributeOfAinstanceByID(const std::string& ClassName,
                                                                 const std::string& Body,
                                                                 const std::string& ID,
                                                                 const std::string& token) {
  return HttpRequest::send(InstanceAddress(ClassName, ID), Body, withToken(withOverride("PUT"), token));
}

// Unlike the update above, this carries no override header; the "/run" suffix is added after the
// encoding, so it stays a path step of its own.
ApiCloudMcm::Request ApiCloudMcm::UploadRunOfInstance(const std::string& ClassName, const std::string& Body,
                                                      const std::string& ID, const std::string& token) {
  return HttpRequest::send(InstanceAddress(ClassName, ID) + "/run", Body, withToken(ApiCloudKey::Headers(), token));
}

ApiCloudMcm::Request ApiCloudMcm::CheckWhetherInstanceExist(const std::string& ClassName,
                                                            const std::string& ID) {
  return HttpRequest::send(InstanceAddress(ClassName, ID) + "/exists", std::nullopt, ApiCloudKey::Headers());
}

ApiCloudMcm::Request ApiCloudMcm::FindInstanceByID(const std::string& ClassName, const std::string& ID) {
  return HttpRequest::send(InstanceAddress(ClassName, ID), std::nullopt, ApiCloudKey::Headers());
}

ApiCloudMcm::Request ApiCloudMcm::FindRunOfInstance(const std::string& ClassName, const std::string& ID) {
  return HttpRequest::send(InstanceAddress(ClassName, ID) + "/run", std::nullopt, ApiCloudKey::Headers());
}

// The body alone marks the deletion: without the "_method" member this would be a plain POST to
// the record's address.
ApiCloudMcm::Request ApiCloudMcm::DeleteInstanceByID(const std::string& ClassName, const std::string& ID) {
  platform::JsonWriter body;
  body.beginObject().key("_method").value("DELETE").endObject();
  return HttpRequest::send(InstanceAddress(ClassName, ID), body.text(), ApiCloudKey::Headers());
}

// Key and direction share one string, parted by a space: "score", 10 and "desc" give
// {"order":"score desc","limit":10}.
std::string ApiCloudMcm::OrderFilter(const std::string& orderKey, int limitValue, const std::string& orderDir) {
  platform::JsonWriter filter;
  filter.beginObject().key("order").value(orderKey + " " + orderDir).key("limit").value(limitValue).endObject();
  return filter.text();
}

ApiCloudMcm::Request ApiCloudMcm::OrderKeyFromClass(const std::string& ClassName, const std::string& orderKey,
                                                    int limitValue, const std::string& orderDir) {
  // The filter goes in as written; the HTTP facility percent-encodes what an address cannot carry.
  const std::string url = ClassAddress(ClassName) + "?filter=" + OrderFilter(orderKey, limitValue, orderDir);
  return HttpRequest::send(url, std::nullopt, ApiCloudKey::Headers());
}

// Both fields are set even when the arguments are empty, so an empty name goes out as "" and not
// as null.
ApiCloudMcm::Request ApiCloudMcm::LoginUser(const std::string& name, const std::string& word) {
  reqLogin body;
  body.username = name;
  body.password = word;
  return HttpRequest::send(ApiCloudKey::UrlMcm() + "/user/login", ToJson(body), withOverride("POST"));
}

// The list is written out by hand because "authorization" stands second here, where withToken
// would put it last. ID goes into that header unencoded, and an empty one is still sent.
ApiCloudMcm::Request ApiCloudMcm::LogoutUser(const std::string& ID) {
  const std::string appId = ApiCloudKey::AppID();
  HttpHeaders headers{{"Content-Type", "application/json"},
                      {"authorization", ID},
                      {"X-APICloud-AppId", appId},
                      {"X-APICloud-AppKey", ApiCloudKey::X_APICloud_AppKey()}};
  return HttpRequest::send(ApiCloudKey::UrlMcm() + "/user/logout", std::nullopt, std::move(headers));
}
