#include "install/hashing_file_writer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "install/sha256_stream.h"
#include "install/temp_file_writer.h"

namespace wexen::install {

struct HashingFileWriter::State {
  explicit State(TempFileWriter opened) : file(std::move(opened)) {}

  TempFileWriter file;

  // Bytes in the file and bytes hashed. The helper sleeps until a block's
  // worth is waiting (or the file is complete), and the writer wakes it only
  // when it sleeps: no lock and no system call per piece.
  std::atomic<std::uint64_t> written{0};
  std::atomic<std::uint64_t> hashed{0};
  std::atomic<bool> helper_waiting{false};
  std::mutex mutex;
  std::condition_variable changed;
  bool no_more = false;  // every byte has been written
  bool abandon = false;  // the download ended without a digest

  // The helper's alone until it has ended.
  Sha256Stream sha256;
  std::optional<std::string> failure;
  std::thread helper;

  bool enough_waiting() const { return written.load() - hashed.load() >= kBlockBytes; }

  void hash_file() {
    std::vector<char> buffer(kBlockBytes);
    for (;;) {
      const std::uint64_t done = hashed.load();
      const std::uint64_t ready = written.load();
      bool last = false;
      if (ready - done < kBlockBytes) {
        std::unique_lock lock(mutex);
        helper_waiting.store(true);
        changed.wait(lock, [&] { return abandon || no_more || enough_waiting(); });
        helper_waiting.store(false);
        if (abandon) return;
        last = no_more && !enough_waiting();
      }
      const std::uint64_t available = written.load() - done;
      if (available == 0) {
        if (last) return;
        continue;
      }
      const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(available, buffer.size()));
      const auto got = file.read_at(done, std::span(buffer).first(take));
      if (!got || *got != take) {
        failure = got ? std::string("The download's file ended early") : got.error();
        return;
      }
      sha256.update(std::span(buffer).first(take));
      hashed.store(done + take);
    }
  }

  void wake_helper() {
    if (!helper_waiting.load()) return;
    { const std::lock_guard lock(mutex); }
    changed.notify_one();
  }

  void stop_helper(bool finished) {
    {
      const std::lock_guard lock(mutex);
      (finished ? no_more : abandon) = true;
    }
    changed.notify_all();
    if (helper.joinable()) helper.join();
  }
};

Result<std::unique_ptr<HashingFileWriter>> HashingFileWriter::create(
    const std::filesystem::path& path) {
  WEXEN_TRY(file, TempFileWriter::create(path));
  auto state = std::make_unique<State>(std::move(*file));
  state->helper = std::thread([s = state.get()] { s->hash_file(); });
  return std::unique_ptr<HashingFileWriter>(new HashingFileWriter(std::move(state)));
}

HashingFileWriter::HashingFileWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}

const std::filesystem::path& HashingFileWriter::path() const {
  return state_->file.path();
}

HashingFileWriter::~HashingFileWriter() {
  state_->stop_helper(false);
}

Status HashingFileWriter::write(std::span<const char> bytes) {
  if (bytes.empty()) return {};
  // Written first, hashed after: the digest covers exactly the file's bytes.
  WEXEN_TRY_STATUS(state_->file.write(bytes));
  state_->written.store(state_->written.load() + bytes.size());
  if (state_->enough_waiting()) state_->wake_helper();
  return {};
}

Status HashingFileWriter::flush() {
  return {};
}

Result<std::string> HashingFileWriter::finish() {
  state_->stop_helper(true);
  if (state_->failure) return fail(*state_->failure);
  WEXEN_TRY_STATUS(state_->file.close());
  return state_->sha256.finish_hex();
}

}  // namespace wexen::install
