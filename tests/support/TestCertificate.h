#pragma once
// A self-signed certificate and key made for one test, written as PEM files in a temporary folder.
#include <filesystem>
#include <string>

class TestCertificate {
 public:
  // `host` goes into the subject alternative names (as an IP address if it parses as one).
  explicit TestCertificate(const std::string& host = "127.0.0.1");
  ~TestCertificate();
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;

  const std::string& certFile() const { return m_cert; }
  const std::string& keyFile() const { return m_key; }

 private:
  std::filesystem::path m_dir;
  std::string m_cert;
  std::string m_key;
};
