#include "install/hashing_file_writer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "install/sha256_stream.h"
#include "install/temp_file_writer.h"

namespace wexen::install {

using Block = std::vector<char>;

struct HashingFileWriter::State {
  explicit State(TempFileWriter opened) : file(std::move(opened)) {}

  TempFileWriter file;
  Block filling;

  // Shared with the helper, under `mutex`.
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Block> written;  // waiting to be hashed, in file order
  std::vector<Block> spare;   // hashed, ready to be filled again
  std::size_t blocks = 0;     // allocated so far, at most kMaxBlocks
  bool no_more = false;       // every block has been handed over
  bool abandon = false;       // the download ended without a digest

  Sha256Stream sha256;  // the helper's alone until it has ended
  std::thread helper;

  void hash_blocks() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return abandon || no_more || !written.empty(); });
      if (abandon || written.empty()) return;
      Block block = std::move(written.front());
      written.pop_front();
      lock.unlock();
      sha256.update(block);
      block.clear();
      lock.lock();
      spare.push_back(std::move(block));
      changed.notify_all();
    }
  }

  // An empty block: a spare one, a new one while fewer than the limit
  // exist, or else the next one the helper frees.
  Block next_block() {
    std::unique_lock lock(mutex);
    if (spare.empty() && blocks < kMaxBlocks) {
      ++blocks;
      lock.unlock();
      Block block;
      block.reserve(kBlockBytes);
      return block;
    }
    changed.wait(lock, [&] { return !spare.empty(); });
    Block block = std::move(spare.back());
    spare.pop_back();
    return block;
  }

  void stop_helper(bool finished) {
    {
      std::lock_guard lock(mutex);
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
  state->filling = state->next_block();
  state->helper = std::thread([s = state.get()] { s->hash_blocks(); });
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
  Block& filling = state_->filling;
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), kBlockBytes - filling.size());
    filling.insert(filling.end(), bytes.begin(), bytes.begin() + n);
    bytes = bytes.subspan(n);
    if (filling.size() == kBlockBytes) {
      if (auto flushed = flush(); !flushed) return flushed;
    }
  }
  return {};
}

Status HashingFileWriter::flush() {
  if (state_->filling.empty()) return {};
  // Written first, hashed after: the digest covers exactly the file's bytes.
  if (auto written = state_->file.write(state_->filling); !written) return written;
  {
    std::lock_guard lock(state_->mutex);
    state_->written.push_back(std::move(state_->filling));
  }
  state_->changed.notify_all();
  state_->filling = state_->next_block();
  return {};
}

Result<std::string> HashingFileWriter::finish() {
  WEXEN_TRY_STATUS(flush());
  WEXEN_TRY_STATUS(state_->file.close());
  state_->stop_helper(true);
  return state_->sha256.finish_hex();
}

}  // namespace wexen::install
