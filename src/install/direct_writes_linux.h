#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "install/entry_file.h"

namespace wexen::install {

// A large entry file's bytes, written around the page cache (O_DIRECT) from
// two buffers of the file's own: a thread writes one to the disk while the
// extraction worker inflates into the other.
//
// Why: a game's files are not read back soon after they are unpacked, and
// copying gigabytes through the page cache costs a machine with few cores
// nearly as much as inflating them: the copy, a page taken for every 4 KiB,
// and the kernel's writeback afterwards, on the same processors. Written
// directly, the worker's processor only inflates while the disk takes the
// bytes, and the player's other cached files stay in memory.
//
// Direct writes must start, end and lie in memory on the device's block
// boundaries: every buffer but the last is written whole, and the last one's
// tail past its final whole block goes through the page cache. Where the
// file system refuses direct writes, the file is written through the page
// cache instead.
class EntryFile::DirectWrites {
 public:
  // Files of at least this many bytes are written directly.
  static constexpr std::uint64_t kMinFileBytes = 8 * 1024 * 1024;

  // Starts writing to `fd`, a new empty file open for writing, or gives
  // nothing where the file cannot be written directly.
  static std::unique_ptr<DirectWrites> start(int fd);

  DirectWrites(const DirectWrites&) = delete;
  DirectWrites& operator=(const DirectWrites&) = delete;
  // Lets a write under way end; what is still held is dropped.
  ~DirectWrites();

  std::span<char> room();
  Status commit(std::size_t bytes);
  // Writes what is held and waits for the disk; the first failure of any
  // write since the start, if one failed.
  Status finish();

 private:
  struct Job {
    const char* bytes;
    std::size_t size;
    std::uint64_t offset;
  };
  struct Unmap {
    void operator()(char* bytes) const;
  };

  DirectWrites(int fd, std::unique_ptr<char, Unmap> buffers);
  // The buffer the worker fills.
  char* filling_buffer() const;
  // Gives the buffer being filled to the writing thread, once the other one
  // is written, and goes on in that one.
  Status hand_over();
  // Waits, under `lock`, until the thread has nothing left to write; the
  // first failure of its writes, if one failed.
  Status wait_idle(std::unique_lock<std::mutex>& lock);
  // Clears O_DIRECT, so that the rest goes through the page cache; false
  // when the system refuses.
  bool through_page_cache();
  void run();
  // Writes one job; the system's error text, or nothing.
  std::optional<std::string> write_job(const Job& job);

  const int fd_;
  const std::unique_ptr<char, Unmap> buffers_;
  int filling_ = 0;           // which of the two buffers the worker fills
  std::size_t filled_ = 0;    // bytes in it so far
  std::uint64_t offset_ = 0;  // where in the file it goes
  bool direct_ = true;        // false once the file system refused a direct write

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Job> pending_;
  std::optional<std::string> failure_;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace wexen::install
