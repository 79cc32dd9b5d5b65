#pragma once
// Small utilities of the cloud client: SHA-1 as hex text, the time count of the signed key, a
// second builder of the signed key, and the random Chinese player name.
#include <cstdint>
#include <string>
#include <string_view>

class Helper {
 public:
  Helper() = delete;

  // How a text is turned into bytes before hashing. Texts are UTF-8 inside the program.
  enum class Encoding { UTF8, Unicode /* UTF-16, little-endian */ };

  // SHA-1 of the text's bytes as 40 lower-case hex digits. Any failure is raised again as
  // std::runtime_error("SHA1加密出错：" + the failure's message).
  static std::string SHA1(std::string_view content);
  static std::string SHA1(std::string_view content, Encoding encode);

  // Local wall-clock milliseconds since 1970-01-01 00:00 taken as a plain date: the UTC count plus
  // the device's offset, so it follows the process's time zone.
  static std::int64_t GetCurrentTimeMillis();

  // A signed key made now from the given id and key: SHA-1(AppId "UZ" AppKey "UZ" t) in lower-case
  // hex, ".", t (t the local time in milliseconds). ApiCloudKey::X_APICloud_AppKey signs with it.
  static std::string GenerateEncryptKey(std::string_view AppId, std::string_view AppKey);

  // A family name and two given-name characters, drawn with the generator for draws outside the
  // simulation, so that a name never changes a course.
  static std::string GetChinessName();
};
