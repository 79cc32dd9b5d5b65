/*
 * Builds the TLS context and the CORS policy only for the errors this raises.
 */
#include "service/admin/ConfigCheck.h"

#include "service/api/CloudServer.h"
#include "service/http/TlsContext.h"

namespace service {

void ConfigCheck::run(const ServiceConfig& config) {
  const TlsContext tls(config.certFile, config.keyFile);
  CloudServer::corsPolicy(config);
}

}  // namespace service
