#include "install/zip_extraction.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "install/archive_entry_checks.h"
#include "install/archive_file.h"
#include "install/entry_file.h"
#include "install/path_segments.h"
#include "install/zip_local_headers.h"
#include "install/zip_reader.h"
#include "platform/create_folders.h"
#include "text/utf8.h"

namespace wexen::install {
namespace {

// One copy buffer per worker, allocated once: memory stays bounded by the
// worker count whatever the archive holds.
constexpr std::size_t kBufferSize = 0x100000;
constexpr std::uint8_t kUnixHost = 3;

// Entries of the plan (indexes into it) that one worker writes in a row.
using Batch = std::vector<std::size_t>;
constexpr std::size_t kBatchEntries = 16;

// `parents`: the entry is a symbolic link, so only the folders that would
// hold it are made.
enum class EntryKind { skipped, folder, parents, file };

// What the extraction pass does with one entry, decided in the size pass.
struct EntryPlan {
  std::uint64_t index = 0;  // position in the central directory
  EntryKind kind = EntryKind::skipped;
  std::filesystem::path destination;
  std::uint64_t size = 0;
  unsigned executable_bits = 0;
};

bool is_symbolic_link(const ZipEntryInfo& info) {
  return info.host_system == kUnixHost && info.external_attributes != 0 &&
         ((info.external_attributes >> 16) & 0xF000) == 0xA000;
}

// Reads a link's target text through the copy buffer. A target longer than
// the buffer cannot be a path any system accepts; it counts as unsafe rather
// than being held in memory.
Result<std::optional<std::string>> read_link_target(const ZipArchive& archive, std::uint64_t index,
                                                    std::vector<char>& buffer) {
  auto stream = archive.open_entry(index);
  if (!stream) return fail(stream.error());
  std::string target;
  while (true) {
    const auto got = stream->read(buffer);
    if (!got) return fail(got.error());
    if (*got == 0) break;
    if (target.size() + *got > buffer.size()) return std::optional<std::string>();
    target.append(buffer.data(), *got);
  }
  return std::optional<std::string>(std::move(target));
}

Result<EntryPlan> plan_entry(const ZipArchive& archive, std::uint64_t index,
                             const std::filesystem::path& destination, std::vector<char>& buffer) {
  const auto info = archive.entry(index);
  if (!info) return fail(info.error());
  EntryPlan plan;
  plan.index = index;
  plan.size = info->size;
  // Encryption and method first, as opening the entry would refuse them.
  if (info->encrypted) return fail("unsupported Zip archive: Password required to decrypt file");
  if (info->method != 0 && info->method != 8) {
    return fail("unsupported Zip archive: Compression method not supported");
  }
  const std::string& name = info->name;
  if (is_unsafe_entry_name(name)) return fail("Unsafe path in archive: " + name);
  const auto segments = split_path(name, "/\\");
  if (!segments.empty() && segments.front() == "__MACOSX") return plan;
  // A "\" in a name made on Windows separates folders there; it does here too.
  std::string relative = name;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  plan.destination = destination / relative;
  if (name.ends_with('/') || name.ends_with('\\')) {
    plan.kind = EntryKind::folder;
    return plan;
  }
  if (is_symbolic_link(*info)) {
    const auto target = read_link_target(archive, index, buffer);
    if (!target) return fail(target.error());
    if (*target && !text::is_valid_utf8(**target))
      return fail("stream did not contain valid UTF-8");
    if (!*target || is_unsafe_link_target(name, **target)) {
      return fail("Unsafe symlink in archive: " + name);
    }
    // Links are checked but never created: a game needs none to start.
    plan.kind = EntryKind::parents;
    return plan;
  }
  plan.kind = EntryKind::file;
  // Unix execute bits are kept so that a Linux game's program can start.
  if (info->host_system == kUnixHost)
    plan.executable_bits = (info->external_attributes >> 16) & 0111;
  return plan;
}

// The state the workers share while they write.
class Extraction {
 public:
  Extraction(const std::filesystem::path& archive, const ZipDirectoryLayout& layout,
             const std::vector<EntryPlan>& plans, std::vector<Batch> batches, std::uint64_t total,
             const CancelFlag& cancel, const ProgressReporter& report)
      : archive_(archive),
        layout_(layout),
        plans_(plans),
        batches_(std::move(batches)),
        total_(total),
        cancel_(cancel),
        report_(report) {}

  // Takes batches of entries until none is left. Each batch is read
  // through a handle of its own that knows only the batch's entries.
  void work() {
    auto file = ArchiveFile::open(archive_);
    if (!file) {
      record_failure(0, file.error());
      return;
    }
    std::vector<char> buffer(kBufferSize);
    std::vector<std::uint64_t> indexes;
    while (true) {
      const std::size_t next = next_.fetch_add(1);
      if (next >= batches_.size()) return;
      const Batch& batch = batches_[next];
      indexes.clear();
      for (const std::size_t entry : batch) indexes.push_back(plans_[entry].index);
      auto handle = ZipArchive::open_subset(*file, layout_, indexes);
      if (!handle) {
        record_failure(indexes.front(), handle.error());
        continue;
      }
      for (std::size_t i = 0; i < batch.size(); ++i) {
        const EntryPlan& plan = plans_[batch[i]];
        // An entry after a failed one cannot change the outcome; one before
        // it still might, since the first failure in archive order is reported.
        if (plan.index > first_failure_.load()) continue;
        // Cancellation is seen before an entry starts, never during one.
        if (stop_.load() || (cancel_ && cancel_->load())) {
          stop_.store(true);
          return;
        }
        const Status written = write_entry(*handle, i, plan, buffer);
        if (!written) record_failure(plan.index, written.error());
      }
    }
  }

  Cancellable<void> outcome() const {
    if (failure_) return fail(failure_->second);
    if (stop_.load()) return cancelled();
    return {};
  }

 private:
  // `handle_index` is the entry's place in the batch's handle.
  Status write_entry(const ZipArchive& handle, std::uint64_t handle_index, const EntryPlan& plan,
                     std::vector<char>& buffer) {
    if (plan.kind == EntryKind::folder) return platform::create_folders(plan.destination);
    if (auto parents = platform::create_folders(plan.destination.parent_path()); !parents)
      return parents;
    if (plan.kind == EntryKind::parents) return {};
    auto stream = handle.open_entry(handle_index);
    if (!stream) return fail(stream.error());
    auto file = EntryFile::create(plan.destination, plan.executable_bits);
    if (!file) return fail(file.error());
    while (true) {
      const auto got = stream->read(buffer);
      if (!got) return fail(got.error());
      if (*got == 0) break;
      if (auto write = file->write({buffer.data(), *got}); !write) return write;
      add_written(*got);
    }
    return file->close();
  }

  void add_written(std::uint64_t bytes) {
    // One lock for the sum and the report keeps the reported figures rising.
    const std::lock_guard lock(mutex_);
    written_ += bytes;
    report_(InstallPhase::extracting, written_, total_);
  }

  void record_failure(std::uint64_t index, std::string message) {
    const std::lock_guard lock(mutex_);
    if (!failure_ || index < failure_->first) {
      failure_.emplace(index, std::move(message));
      first_failure_.store(index);
    }
  }

  const std::filesystem::path& archive_;
  const ZipDirectoryLayout& layout_;
  const std::vector<EntryPlan>& plans_;
  const std::vector<Batch> batches_;
  const std::uint64_t total_;
  const CancelFlag& cancel_;
  const ProgressReporter& report_;

  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> first_failure_{std::numeric_limits<std::uint64_t>::max()};
  std::mutex mutex_;
  std::uint64_t written_ = 0;
  std::optional<std::pair<std::uint64_t, std::string>> failure_;
};

// Entries to write, as batches that the workers take one at a time. Entries
// of a buffer or more come first, largest first, one per batch, so that one
// huge entry never starts last. Smaller ones follow in the archive's order in
// runs of neighbours, so that a worker reads on through the archive instead
// of jumping about in it. A name listed twice is written once, from its last
// entry, as writing them in order would leave it.
std::vector<Batch> writing_batches(const std::vector<EntryPlan>& plans, std::size_t lanes) {
  std::unordered_map<std::string, std::size_t> last_file;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    if (plans[i].kind == EntryKind::file) {
      last_file[plans[i].destination.lexically_normal().native()] = i;
    }
  }
  std::vector<std::size_t> large;
  std::vector<std::size_t> small;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    const EntryPlan& plan = plans[i];
    if (plan.kind == EntryKind::skipped ||
        (plan.kind == EntryKind::file &&
         last_file[plan.destination.lexically_normal().native()] != i)) {
      continue;
    }
    (plan.size >= kBufferSize ? large : small).push_back(i);
  }
  std::stable_sort(large.begin(), large.end(),
                   [&](std::size_t a, std::size_t b) { return plans[a].size > plans[b].size; });
  std::vector<Batch> batches;
  for (const std::size_t entry : large) batches.push_back({entry});
  std::vector<Batch> runs;
  std::uint64_t run_bytes = 0;
  for (const std::size_t entry : small) {
    if (runs.empty() || runs.back().size() >= kBatchEntries || run_bytes >= kBufferSize) {
      runs.emplace_back();
      run_bytes = 0;
    }
    runs.back().push_back(entry);
    run_bytes += plans[entry].size;
  }
  // The runs are dealt out from `lanes` places spread over the archive, so
  // that workers running side by side are in different folders and do not
  // queue for the same folder's lock.
  const std::size_t per_lane = (runs.size() + lanes - 1) / std::max<std::size_t>(lanes, 1);
  for (std::size_t step = 0; step < per_lane; ++step) {
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      const std::size_t run = lane * per_lane + step;
      if (run < runs.size()) batches.push_back(std::move(runs[run]));
    }
  }
  return batches;
}

unsigned worker_count(const ExtractionOptions& options, std::size_t entries) {
  unsigned workers = options.workers != 0 ? options.workers : std::thread::hardware_concurrency();
  workers = static_cast<unsigned>(std::min<std::size_t>(workers, entries));
  return std::max(workers, 1u);
}

}  // namespace

Cancellable<void> extract_zip(const std::filesystem::path& archive,
                              const std::filesystem::path& destination, const CancelFlag& cancel,
                              const ProgressReporter& report, const ExtractionOptions& options) {
  report(InstallPhase::extracting, 0, 0);
  // The file itself first, so that a missing or unreadable download reads as
  // the system's failure rather than as a bad archive.
  if (auto file = ArchiveFile::open(archive); !file) return fail(file.error());
  auto opened = ZipArchive::open(archive);
  if (!opened) return fail("The download is not a valid zip: " + opened.error());
  const ZipArchive& handle = *opened;
  const std::uint64_t count = handle.entry_count();

  // Size pass: every local header is where the directory says, and the sum
  // of the sizes is known before anything is written.
  const auto layout = check_local_headers(archive, count);
  if (!layout) return fail(layout.error());
  std::uint64_t total = 0;
  std::vector<char> buffer(kBufferSize);
  std::vector<EntryPlan> plans;
  plans.reserve(count);
  for (std::uint64_t index = 0; index < count; ++index) {
    const auto info = handle.entry(index);
    if (!info) return fail(info.error());
    total += info->size;
  }
  // Every entry is judged before the first byte is written. A cancellation
  // is looked at before each entry is judged, so a job cancelled before its
  // extraction ends "cancelled" whatever its entries hold.
  for (std::uint64_t index = 0; index < count; ++index) {
    if (cancel && cancel->load()) return cancelled();
    auto plan = plan_entry(handle, index, destination, buffer);
    if (!plan) return fail(plan.error());
    plans.push_back(std::move(*plan));
  }
  buffer.clear();
  buffer.shrink_to_fit();  // the workers bring their own
  // Everything the workers need of the directory is in `plans` and
  // `layout`; the handle that holds all of it is let go first.
  { const ZipArchive released = std::move(*opened); }

  if (count > 0 && cancel && cancel->load()) return cancelled();
  unsigned workers = worker_count(options, plans.size());
  std::vector<Batch> batches = writing_batches(plans, workers);
  workers = worker_count({.workers = workers}, batches.size());
  Extraction extraction(archive, *layout, plans, std::move(batches), total, cancel, report);
  {
    std::vector<std::jthread> helpers;
    for (unsigned i = 1; i < workers; ++i) {
      helpers.emplace_back([&extraction] { extraction.work(); });
    }
    extraction.work();
  }
  if (auto outcome = extraction.outcome(); !outcome) return outcome;
  report(InstallPhase::extracting, total, total);
  return {};
}

}  // namespace wexen::install
