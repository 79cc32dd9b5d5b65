#pragma once
// A reply's body that stays on disk until it is written: the file is opened when the reply is made
// (so a build that replaces it meanwhile cannot change the bytes its headers announced) and read a
// bounded chunk at a time while the connection takes it, so a connection's memory does not follow
// the file's size. One open file may be shared by several replies; reads at an offset never move a
// shared position.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace service {

class OpenFile {
 public:
  // Nothing when the file cannot be opened or is not a regular file.
  static std::shared_ptr<const OpenFile> open(const std::filesystem::path& path);

  // Only open() makes one (the key is private); public for make_shared.
  struct Key {
   private:
    Key() = default;
    friend class OpenFile;
  };
  OpenFile(Key, int fd, std::uint64_t size, std::int64_t modified) : m_fd(fd), m_size(size), m_modified(modified) {}
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  std::uint64_t size() const { return m_size; }
  // Nanoseconds since the epoch of the last write, as the open file has it.
  std::int64_t modified() const { return m_modified; }
  // Up to out.size() bytes from `offset`; the count read, 0 at the end, -1 on a read error.
  std::ptrdiff_t readAt(std::uint64_t offset, std::span<char> out) const;

 private:
  const int m_fd;
  const std::uint64_t m_size;
  const std::int64_t m_modified;
};

// The part of a file a reply sends: all of it, or the range a Range request asked for.
struct FileBody {
  std::shared_ptr<const OpenFile> file;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

}  // namespace service
