#include "service/http/FileBody.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace service {

std::shared_ptr<const OpenFile> OpenFile::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  const std::int64_t modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return std::make_shared<const OpenFile>(Key{}, fd, static_cast<std::uint64_t>(st.st_size), modified);
}

OpenFile::~OpenFile() { ::close(m_fd); }

std::ptrdiff_t OpenFile::readAt(std::uint64_t offset, std::span<char> out) const {
  while (true) {
    const ssize_t n = ::pread(m_fd, out.data(), out.size(), static_cast<off_t>(offset));
    if (n >= 0) return n;
    if (errno != EINTR) return -1;
  }
}

}  // namespace service
