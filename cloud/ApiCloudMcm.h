#pragma once
// One operation per request of the cloud data service. Each builds its address, body and headers
// (a freshly signed key every time) and returns the request, already on its way; the caller hands
// it to HttpProxy. A class name or id goes into the address as one percent-encoded path segment
// (HttpRequest::encodePathSegment): a plain token as it is, anything else unable to reach beyond
// its segment.
#include <memory>
#include <string>

#include "platform/Http.h"

class ApiCloudMcm {
 public:
  ApiCloudMcm() = delete;
  using Request = std::unique_ptr<platform::HttpRequest>;

  // POST UrlMcm/ClassName with Body.
  static Request CreateNewInstance(const std::string& ClassName, const std::string& Body);
  // POST UrlMcm/ClassName/ID with Body, "X-HTTP-Method-Override: PUT" first. With a session token it
  // goes last, as "authorization", so that the service lets only the record's owner write; the other
  // bytes of the request stay the same.
  static Request UpdateAttributeOfAinstanceByID(const std::string& ClassName, const std::string& Body,
                                                const std::string& ID, const std::string& token = "");
  // POST UrlMcm/ClassName/ID/run with Body (the score and the run record that proves it), the standard
  // set and then "authorization" with the owner's session token.
  static Request UploadRunOfInstance(const std::string& ClassName, const std::string& Body, const std::string& ID,
                                     const std::string& token);
  // GET UrlMcm/ClassName/ID/run: the run record of the record's verified best, for watching.
  static Request FindRunOfInstance(const std::string& ClassName, const std::string& ID);
  // GET UrlMcm/ClassName/ID/exists.
  static Request CheckWhetherInstanceExist(const std::string& ClassName, const std::string& ID);
  // GET UrlMcm/ClassName/ID.
  static Request FindInstanceByID(const std::string& ClassName, const std::string& ID);
  // POST UrlMcm/ClassName/ID with {"_method":"DELETE"}; deletion asked through the body only.
  static Request DeleteInstanceByID(const std::string& ClassName, const std::string& ID);
  // GET UrlMcm/ClassName?filter={"order":"orderKey orderDir","limit":limitValue}.
  static Request OrderKeyFromClass(const std::string& ClassName, const std::string& orderKey,
                                   int limitValue, const std::string& orderDir);
  // POST UrlMcm/user/login with {"username":name,"password":word}, "X-HTTP-Method-Override: POST"
  // first.
  static Request LoginUser(const std::string& name, const std::string& word);
  // GET UrlMcm/user/logout with the header "authorization" ID second.
  static Request LogoutUser(const std::string& ID);

  // UrlMcm/ClassName, the address of a class, before encoding.
  static std::string ClassAddress(const std::string& ClassName);
  // UrlMcm/ClassName/ID, the address of one record, before encoding.
  static std::string InstanceAddress(const std::string& ClassName, const std::string& ID);

  // The filter object of OrderKeyFromClass, as it goes into the address before encoding.
  static std::string OrderFilter(const std::string& orderKey, int limitValue, const std::string& orderDir);
};
