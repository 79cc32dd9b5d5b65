#pragma once
// A self-signed certificate for local development: an EC P-256 key and a certificate naming the
// given host names and IP addresses, which clients trust by using the certificate as their CA file.
#include <string>
#include <vector>

namespace service {

struct SelfSignedCertificate {
  std::string certificatePem;
  std::string privateKeyPem;

  // Throws std::runtime_error when OpenSSL fails.
  static SelfSignedCertificate create(const std::vector<std::string>& dnsNames, const std::vector<std::string>& ips,
                                      int days);
};

}  // namespace service
