#include "install/direct_writes_linux.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/os_error.h"

namespace wexen::install {
namespace {

// Large enough that the disk gets long runs, small enough that two per
// worker stay a few MiB.
constexpr std::size_t kBufferBytes = 1024 * 1024;
// Direct writes start, end and lie in memory on the device's block
// boundaries; 4 KiB covers the block sizes of today's disks. A device with
// larger blocks refuses the first write, and the file goes through the page
// cache.
constexpr std::size_t kBlockBytes = 4096;

// Both buffers, as one huge page where the system gives one: a direct write
// pins the pages it reads from, one by one, and one page pins at once.
constexpr std::size_t kBuffersBytes = 2 * kBufferBytes;

char* map_buffers() {
  // Twice the size, to cut an aligned stretch out of.
  void* const mapped = ::mmap(nullptr, 2 * kBuffersBytes, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kBuffersBytes - 1) / kBuffersBytes * kBuffersBytes;
  if (aligned > start) ::munmap(mapped, aligned - start);
  ::munmap(reinterpret_cast<void*>(aligned + kBuffersBytes), start + kBuffersBytes - aligned);
  // Only a hint: small pages serve as well, a little more slowly.
  (void)::madvise(reinterpret_cast<void*>(aligned), kBuffersBytes, MADV_HUGEPAGE);
  return reinterpret_cast<char*>(aligned);
}

bool set_direct(int fd, bool on) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  return ::fcntl(fd, F_SETFL, on ? (flags | O_DIRECT) : (flags & ~O_DIRECT)) == 0;
}

}  // namespace

std::unique_ptr<EntryFile::DirectWrites> EntryFile::DirectWrites::start(int fd) {
  // A file system without direct writes refuses the flag here.
  if (!set_direct(fd, true)) return nullptr;
  std::unique_ptr<char, Unmap> buffers(map_buffers());
  if (!buffers) {
    (void)set_direct(fd, false);
    return nullptr;
  }
  return std::unique_ptr<DirectWrites>(new DirectWrites(fd, std::move(buffers)));
}

void EntryFile::DirectWrites::Unmap::operator()(char* bytes) const {
  ::munmap(bytes, kBuffersBytes);
}

EntryFile::DirectWrites::DirectWrites(int fd, std::unique_ptr<char, Unmap> buffers)
    : fd_(fd), buffers_(std::move(buffers)) {
  thread_ = std::thread([this] { run(); });
}

EntryFile::DirectWrites::~DirectWrites() {
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

char* EntryFile::DirectWrites::filling_buffer() const {
  return buffers_.get() + filling_ * kBufferBytes;
}

std::span<char> EntryFile::DirectWrites::room() {
  return {filling_buffer() + filled_, kBufferBytes - filled_};
}

Status EntryFile::DirectWrites::commit(std::size_t bytes) {
  filled_ += bytes;
  if (filled_ < kBufferBytes) return {};
  return hand_over();
}

Status EntryFile::DirectWrites::finish() {
  // Whole blocks go directly; the bytes past the last whole block stay
  // where they are (the thread only reads before them) and follow through
  // the page cache once the thread is done.
  const std::size_t whole = filled_ / kBlockBytes * kBlockBytes;
  const Job tail{filling_buffer() + whole, filled_ - whole, offset_ + whole};
  if (whole > 0) {
    filled_ = whole;
    WEXEN_TRY_STATUS(hand_over());
  }
  {
    std::unique_lock lock(mutex_);
    WEXEN_TRY_STATUS(wait_idle(lock));
  }
  if (tail.size == 0) return {};
  if (!through_page_cache()) return fail(platform::last_os_error_text());
  if (auto failed = write_job(tail)) return fail(std::move(*failed));
  return {};
}

Status EntryFile::DirectWrites::hand_over() {
  std::unique_lock lock(mutex_);
  WEXEN_TRY_STATUS(wait_idle(lock));
  pending_ = Job{filling_buffer(), filled_, offset_};
  offset_ += filled_;
  filling_ ^= 1;
  filled_ = 0;
  changed_.notify_all();
  return {};
}

Status EntryFile::DirectWrites::wait_idle(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [&] { return !pending_; });
  if (failure_) return fail(*failure_);
  return {};
}

bool EntryFile::DirectWrites::through_page_cache() {
  if (direct_ && !set_direct(fd_, false)) return false;
  direct_ = false;
  return true;
}

void EntryFile::DirectWrites::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [&] { return pending_ || quit_; });
    if (!pending_) return;
    const Job job = *pending_;
    // After a failure nothing more is written: the file is lost anyway.
    const bool skip = failure_.has_value();
    lock.unlock();
    std::optional<std::string> failed = skip ? std::nullopt : write_job(job);
    lock.lock();
    if (failed && !failure_) failure_ = std::move(failed);
    pending_.reset();
    changed_.notify_all();
  }
}

std::optional<std::string> EntryFile::DirectWrites::write_job(const Job& job) {
  std::size_t done = 0;
  while (done < job.size) {
    const ssize_t written =
        ::pwrite(fd_, job.bytes + done, job.size - done, static_cast<off_t>(job.offset + done));
    if (written >= 0) {
      done += static_cast<std::size_t>(written);
      continue;
    }
    if (errno == EINTR) continue;
    // EINVAL from a direct write: the device wants other boundaries than
    // ours (or a short write left us off them). The rest goes through the
    // page cache.
    if (errno == EINVAL && direct_ && through_page_cache()) continue;
    return platform::last_os_error_text();
  }
  return std::nullopt;
}

}  // namespace wexen::install
