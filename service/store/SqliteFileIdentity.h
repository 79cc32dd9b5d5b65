#pragma once
// Which file a path named when the store opened it. SQLite keeps writing to an open file that has been
// deleted or replaced; those writes would be lost at the next start, so the store checks the path still
// leads to the same file before it acknowledges any.
#include <sys/types.h>

#include <optional>
#include <string>

namespace service {

class SqliteFileIdentity {
 public:
  // Throws std::runtime_error when the path cannot be looked at.
  explicit SqliteFileIdentity(std::string path);

  // Why the path no longer leads to the file opened (deleted, replaced), or none.
  std::optional<std::string> changed() const;
  // True when no one may write the file (no write permission bits), even where root could.
  static bool readOnly(const std::string& path);

 private:
  const std::string m_path;
  dev_t m_device = 0;
  ino_t m_inode = 0;
};

}  // namespace service
