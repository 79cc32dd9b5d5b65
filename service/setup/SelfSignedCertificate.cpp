/*
 * Builds a key pair and an X.509 certificate in memory with OpenSSL and returns both as PEM text.
 * Fields and extensions are filled in first and the signature comes last, since it covers them
 * all. Failures go through check(), which throws, and the smart pointers then free whatever had
 * been made.
 */
#include "service/setup/SelfSignedCertificate.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string_view>

namespace service {
namespace {

// The free function is a template argument, so the deleter has no state and the pointer types stay
// as small as raw pointers.
template <auto Free>
struct Deleter {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BN_free>>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("cannot make the certificate: ") + what);
}

void addExtension(X509* cert, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is both issuer and subject here. The "hash" key identifier is computed from
  // the subject's public key, so the key must be set before that extension is added.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  const ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
  // X509_add_ext stores a copy, so ext still frees its own; -1 appends at the end.
  check(ext && X509_add_ext(cert, ext.get(), -1) == 1, "extension");
}

std::string bioText(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  // The bytes belong to the BIO and are not null-terminated, hence the copy with an explicit size.
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

SelfSignedCertificate SelfSignedCertificate::create(const std::vector<std::string>& dnsNames,
                                                    const std::vector<std::string>& ips, int days) {
  const KeyPtr key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key");
  const CertPtr cert(X509_new());
  check(cert != nullptr, "certificate");
  // The field counts from zero: 2 means X.509 version 3, which extensions require.
  check(X509_set_version(cert.get(), 2) == 1, "version");

  unsigned char serialBytes[16];
  check(RAND_bytes(serialBytes, sizeof serialBytes) == 1, "serial");
  // With the top bit clear the serial encodes in at most 16 bytes; a first byte of 0xff becomes
  // 0x7f, where DER would otherwise put a zero byte in front.
  serialBytes[0] &= 0x7f;
  const BnPtr serial(BN_bin2bn(serialBytes, sizeof serialBytes, nullptr));
  check(serial && BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) != nullptr, "serial");

  // Valid from an hour ago, so that a client whose clock runs a little behind accepts it.
  check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr, "validity");
  // Widened to long before multiplying; 825 days make 71280000 seconds.
  check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(days) * 24 * 3600) != nullptr, "validity");
  check(X509_set_pubkey(cert.get(), key.get()) == 1, "public key");

  X509_NAME* name = X509_get_subject_name(cert.get());
  const std::string cn = dnsNames.empty() ? std::string("orbit-hop-cloud") : dnsNames.front();
  check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Orbit Hop dev"),
                                   -1, -1, 0) == 1 &&
            X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()),
                                       -1, -1, 0) == 1,
        "subject");
  // Subject and issuer must be equal in a self-signed certificate, so the issuer is copied once
  // the subject is complete.
  check(X509_set_issuer_name(cert.get(), name) == 1, "issuer");

  std::string altNames;
  auto addName = [&altNames](std::string_view kind, const std::string& value) {
    if (!altNames.empty()) altNames += ',';
    altNames.append(kind).append(value);
  };
  for (const auto& dns : dnsNames) addName("DNS:", dns);
  for (const auto& ip : ips) addName("IP:", ip);
  // It is its own trust anchor, so it is marked as a CA as well as a server certificate.
  addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
  addExtension(cert.get(), NID_ext_key_usage, "serverAuth");
  addExtension(cert.get(), NID_subject_key_identifier, "hash");
  if (!altNames.empty()) addExtension(cert.get(), NID_subject_alt_name, altNames);
  check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signature");

  const BioPtr certBio(BIO_new(BIO_s_mem()));
  const BioPtr keyBio(BIO_new(BIO_s_mem()));
  check(certBio && keyBio, "memory");
  check(PEM_write_bio_X509(certBio.get(), cert.get()) == 1, "certificate PEM");
  // No cipher and no passphrase: the key is written unencrypted, so its protection is up to
  // whoever stores the text.
  check(PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1, "key PEM");
  return {bioText(certBio.get()), bioText(keyBio.get())};
}

}  // namespace service
