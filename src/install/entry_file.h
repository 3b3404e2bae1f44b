#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <utility>

#include "base/result.h"

namespace wexen::install {

// The folder that entry files are being created in. Where the system allows
// it, it is held open (a descriptor on Linux), so that creating each of many
// files in it does not walk the folder's whole path again.
class EntryFolder {
 public:
  // `path` exists and is a folder. Failures carry the system's error text.
  static Result<EntryFolder> open(const std::filesystem::path& path);

  EntryFolder() = default;
  EntryFolder(EntryFolder&& other) noexcept
      : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}
  EntryFolder& operator=(EntryFolder&& other) noexcept {
    std::swap(path_, other.path_);
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~EntryFolder();

  const std::filesystem::path& path() const { return path_; }
  // The descriptor; -1 where names are opened by their whole path.
  int descriptor() const { return fd_; }

 private:
  EntryFolder(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::filesystem::path path_;
  int fd_ = -1;
};

// A file being written from an archive entry. Creation never follows a
// symbolic link and replaces whatever file had the name before. Failures
// carry the system's error text.
//
// A large file may keep a buffer of its own (see room()), where the system
// writes such files around its cache: the bytes go to the disk from that
// buffer while the caller fills the next one.
class EntryFile {
 public:
  // Creates `path`, whose folder is `folder`. `executable_bits` are the
  // owner/group/other execute bits (mask 0111) the entry was stored with;
  // the file is created 0644 plus those, under the process's umask. No
  // other permission or time stamp is kept. `size` is what the entry's
  // record says it holds; it only chooses how the bytes are written.
  static Result<EntryFile> create(const EntryFolder& folder, const std::filesystem::path& path,
                                  unsigned executable_bits, std::uint64_t size);

  EntryFile(EntryFile&& other) noexcept;
  EntryFile& operator=(EntryFile&&) = delete;
  ~EntryFile();

  // Where the file's next bytes may be placed, to be handed over with
  // commit(): a caller that fills it saves a copy. Empty when the file has no
  // buffer of its own and takes bytes through write() only.
  std::span<char> room();
  // The first `bytes` of room() are the file's next bytes.
  Status commit(std::size_t bytes);
  Status write(std::span<const char> data);
  // Writes what is still held and closes the file; a write that failed on
  // the way reports here at the latest.
  Status close();

 private:
  class DirectWrites;
  EntryFile(int fd, std::unique_ptr<DirectWrites> direct);
  int fd_;
  std::unique_ptr<DirectWrites> direct_;
};

}  // namespace wexen::install
