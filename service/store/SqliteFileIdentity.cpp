/*
 * Remembers a file's device and inode numbers and compares them with a fresh stat of the same
 * path, so a changed file is noticed even under an unchanged name.
 */
#include "service/store/SqliteFileIdentity.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace service {

SqliteFileIdentity::SqliteFileIdentity(std::string path) : m_path(std::move(path)) {
  struct stat st {};
  if (stat(m_path.c_str(), &st) != 0)
    throw std::runtime_error("cannot look at the database file '" + m_path + "': " + std::strerror(errno));
  m_device = st.st_dev;
  m_inode = st.st_ino;
}

std::optional<std::string> SqliteFileIdentity::changed() const {
  struct stat st {};
  if (stat(m_path.c_str(), &st) != 0) {
    if (errno == ENOENT) return "the database file '" + m_path + "' has been deleted";
    return "cannot look at the database file '" + m_path + "': " + std::strerror(errno);
  }
  // Inode numbers are unique only within one file system, so the device must match too.
  if (st.st_dev != m_device || st.st_ino != m_inode)
    return "the database file '" + m_path + "' has been replaced by another file";
  return std::nullopt;
}

// Mode 0444 gives true and 0644 false; a failed stat also gives false.
bool SqliteFileIdentity::readOnly(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

}  // namespace service
