/*
 * Builds a P-256 key and a certificate signed with that same key in memory, then writes both as
 * PEM files into a new directory that the destructor removes. All the work is in the constructor,
 * where check() turns a failed step into an exception.
 */
#include "TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <arpa/inet.h>

#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>

namespace {

struct KeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct CertFree { void operator()(X509* c) const { X509_free(c); } };
struct ExtFree { void operator()(X509_EXTENSION* e) const { X509_EXTENSION_free(e); } };
struct FileClose { void operator()(FILE* f) const { std::fclose(f); } };

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

}  // namespace

TestCertificate::TestCertificate(const std::string& host) {
  std::random_device entropy;
  m_dir = std::filesystem::temp_directory_path() /
          ("orbit-cert-" + std::to_string(entropy()) + std::to_string(entropy()));
  std::filesystem::create_directories(m_dir);
  m_cert = (m_dir / "cert.pem").string();
  m_key = (m_dir / "key.pem").string();

  const std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key");
  const std::unique_ptr<X509, CertFree> cert(X509_new());
  check(cert != nullptr, "x509");
  // X.509 counts versions from zero: 2 means version 3, which the extensions below require.
  X509_set_version(cert.get(), 2);
  // The mask clears the top bit, so 0xFFFFFFFF becomes 0x7FFFFFFF and the serial number cannot
  // come out negative.
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(entropy() & 0x7FFFFFFF));
  // Valid from an hour ago, so a clock that runs slightly behind still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(host.c_str()),
                             -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);

  in_addr probe{};
  const std::string san = (inet_pton(AF_INET, host.c_str(), &probe) == 1 ? "IP:" : "DNS:") + host;
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
  for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, san}, std::pair{NID_basic_constraints,
                                                                               std::string("critical,CA:TRUE")}}) {
    const std::unique_ptr<X509_EXTENSION, ExtFree> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
    check(ext != nullptr, "extension");
    // X509_add_ext stores a copy, so ext still frees its own object.
    X509_add_ext(cert.get(), ext.get(), -1);
  }
  // Signing comes last because the signature covers the names, dates, key and extensions; a later
  // change would invalidate it. X509_sign returns the signature's length, hence the test for more
  // than zero.
  check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "sign");

  const std::unique_ptr<FILE, FileClose> certOut(std::fopen(m_cert.c_str(), "w"));
  check(certOut && PEM_write_X509(certOut.get(), cert.get()) == 1, "write cert");
  const std::unique_ptr<FILE, FileClose> keyOut(std::fopen(m_key.c_str(), "w"));
  check(keyOut && PEM_write_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "write key");
}

TestCertificate::~TestCertificate() {
  std::error_code ignored;
  std::filesystem::remove_all(m_dir, ignored);
}
