#include "install/zip_extraction.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "install/archive_entry_checks.h"
#include "install/archive_file.h"
#include "install/central_record.h"
#include "install/disk_space.h"
#include "install/entry_file.h"
#include "install/entry_reader.h"
#include "install/path_segments.h"
#include "install/windows_names.h"
#include "install/zip_local_headers.h"
#include "install/zip_reader.h"
#include "platform/create_folders.h"
#include "platform/file_name_rules.h"
#include "platform/path_text.h"
#include "platform/usable_processors.h"
#include "text/utf8.h"

namespace wexen::install {
namespace {

namespace fs = std::filesystem;

// One copy buffer per worker, allocated once: memory stays bounded by the
// worker count whatever the archive holds.
constexpr std::size_t kBufferSize = 0x100000;
// What a worker inflates and writes at a time. Small enough that the bytes
// inflate just made are still in the processor's cache when write() copies
// them into the page cache: with a whole buffer (1 MiB) at a time, that copy
// reads from main memory and costs the kernel twice the time.
constexpr std::size_t kCopyBytes = 128 * 1024;
constexpr std::uint8_t kUnixHost = 3;
// The longest path any system the launcher runs on takes, in UTF-8 bytes:
// 32,767 UTF-16 units on Windows, at most three bytes each. A link target
// longer than that cannot name anything; it is refused unread.
constexpr std::uint64_t kMaxLinkTargetBytes = 32767 * 3;
// Directory records read through one handle while entries are judged: a
// handle on the whole directory of a huge archive would cost hundreds of
// bytes per entry, this many cost a few MiB.
constexpr std::size_t kDirectoryChunk = 4096;
// ...and at most this many bytes of records, since names may be long.
constexpr std::uint64_t kDirectoryChunkBytes = 4 * 1024 * 1024;

// Entries of the archive (indexes into the plan) that one worker writes in a
// row.
using Batch = std::vector<std::size_t>;
constexpr std::size_t kBatchEntries = 16;

// `parents`: a symbolic link; only the folders that would hold it are made.
// `verify`: a file whose name comes again later in the archive; its data is
// read and its checksum checked, and the later copy is what lands on disk, as
// writing every copy in order would leave it.
enum class EntryKind : std::uint8_t { skipped, folder, parents, file, verify };

// What the extraction pass does with one entry, decided before anything is
// written. Indexed by the entry's place in the central directory; the name is
// read again when the entry is written, so that the plan stays small.
struct EntryPlan {
  std::uint64_t size = 0;
  std::uint64_t name_key = 0;  // a hash of the normalised name, for files
  EntryKind kind = EntryKind::skipped;
  std::uint8_t executable_bits = 0;
};

std::uint64_t add_capped(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

// The entry's path below the destination. A "\" in a name made on Windows
// separates folders there; it does here too.
std::string relative_path(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// Two names for one file (such as "a/../b" and "b") have the same form here;
// where the file system ignores case, so have names that differ only in case.
std::string normalised(const std::string& relative) {
  std::string form =
      platform::utf8_from_path(platform::path_from_utf8(relative).lexically_normal());
  return platform::file_name_rules().ignores_case ? case_insensitive_key(form) : form;
}

bool is_symbolic_link(const ZipEntryInfo& info) {
  return info.host_system == kUnixHost && info.external_attributes != 0 &&
         ((info.external_attributes >> 16) & 0xF000) == 0xA000;
}

// Reads a link's target text, never more than one byte past the longest
// path: a longer target (whatever its entry declared) counts as unsafe
// rather than being unpacked whole.
Result<std::optional<std::string>> read_link_target(const ZipArchive& archive, std::uint64_t index,
                                                    std::vector<char>& buffer) {
  auto stream = archive.open_entry(index);
  if (!stream) return fail(stream.error());
  std::string target;
  while (true) {
    const std::size_t room = kMaxLinkTargetBytes + 1 - target.size();
    const auto got = stream->read(std::span(buffer).first(std::min(buffer.size(), room)));
    if (!got) return fail(got.error());
    if (*got == 0) break;
    target.append(buffer.data(), *got);
    if (target.size() > kMaxLinkTargetBytes) return std::optional<std::string>();
  }
  return std::optional<std::string>(std::move(target));
}

// Judges a link entry by its target, unpacked here.
Status check_link_target(const ZipArchive& handle, std::uint64_t index, const std::string& name,
                         std::vector<char>& buffer) {
  const auto target = read_link_target(handle, index, buffer);
  if (!target) return fail(target.error());
  if (*target && !text::is_valid_utf8(**target)) return fail("stream did not contain valid UTF-8");
  if (!*target || is_unsafe_link_target(name, **target)) {
    return fail("Unsafe symlink in archive: " + name);
  }
  return {};
}

// Judges one entry by its record alone; nothing of its data is read. A link
// whose declared target could be a path is planned as such and its target
// checked later (check_link_targets).
Result<EntryPlan> plan_entry(const ZipEntryInfo& info) {
  EntryPlan plan;
  plan.size = info.size;
  // Encryption and method first, as opening the entry would refuse them.
  if (info.encrypted) return fail("unsupported Zip archive: Password required to decrypt file");
  if (info.method != 0 && info.method != 8) {
    return fail("unsupported Zip archive: Compression method not supported");
  }
  const std::string& name = info.name;
  // On Windows a device name would write to the device, and a trailing dot
  // or space would write to another name than the one checked.
  if (is_unsafe_entry_name(name) ||
      (platform::file_name_rules().windows_names && has_unsafe_windows_name(name))) {
    return fail("Unsafe path in archive: " + name);
  }
  const auto segments = split_path(name, "/\\");
  if (!segments.empty() && segments.front() == "__MACOSX") return plan;
  if (name.ends_with('/') || name.ends_with('\\')) {
    plan.kind = EntryKind::folder;
    return plan;
  }
  if (is_symbolic_link(info)) {
    if (info.size > kMaxLinkTargetBytes) return fail("Unsafe symlink in archive: " + name);
    // Links are checked but never created: a game needs none to start.
    plan.kind = EntryKind::parents;
    return plan;
  }
  plan.kind = EntryKind::file;
  plan.name_key = std::hash<std::string>{}(normalised(relative_path(name)));
  // Unix execute bits are kept so that a Linux game's program can start.
  if (info.host_system == kUnixHost) {
    plan.executable_bits = static_cast<std::uint8_t>((info.external_attributes >> 16) & 0111);
  }
  return plan;
}

// Calls `visit(handle, i, index)` for entries `indexes` (ascending) of the
// archive, reading their records through handles of at most kDirectoryChunk
// entries and kDirectoryChunkBytes each; `i` is the entry's place in
// `handle`. A handle that cannot be opened, or a failure from `visit`, ends
// the walk.
Status for_each_entry(
    ArchiveFile& file, const ZipDirectoryLayout& layout, std::span<const std::uint64_t> indexes,
    const std::function<Status(const ZipArchive&, std::uint64_t, std::uint64_t)>& visit) {
  for (std::size_t start = 0, end = 0; start < indexes.size(); start = end) {
    std::uint64_t bytes = 0;
    for (end = start; end < indexes.size() && end - start < kDirectoryChunk; ++end) {
      const std::uint64_t record = layout.records.at(indexes[end]).size;
      if (end > start && bytes + record > kDirectoryChunkBytes) break;
      bytes += record;
    }
    const auto chunk = indexes.subspan(start, end - start);
    const auto handle = ZipArchive::open_subset(file, layout, chunk);
    if (!handle) return fail("The download is not a valid zip: " + handle.error());
    for (std::size_t i = 0; i < chunk.size(); ++i) {
      WEXEN_TRY_STATUS(visit(*handle, i, chunk[i]));
    }
  }
  return {};
}

struct ArchivePlan {
  std::vector<EntryPlan> entries;  // in central-directory order
  std::uint64_t total = 0;         // the sum of the sizes the entries declare
  // The first entry that may not be unpacked, and why. Reported only once
  // the directory and the local headers have been found sound.
  std::optional<std::string> refusal;
  // The link entries before the refusal, ascending: their targets are still
  // to be checked.
  std::vector<std::uint64_t> links;
};

bool is_set(const CancelFlag& cancel) {
  return cancel && cancel->load();
}

// Reads every record through libzip, which is what finds a damaged
// directory; judges every entry by its record until one is refused. The
// cancellation flag is read before each entry.
Cancellable<ArchivePlan> plan_archive(ArchiveFile& file, const ZipDirectoryLayout& layout,
                                      const CancelFlag& cancel) {
  ArchivePlan plan;
  const std::uint64_t count = layout.records.size();
  plan.entries.resize(count);
  bool stopped = false;
  std::vector<std::uint64_t> indexes(std::min<std::uint64_t>(count, kDirectoryChunk));
  for (std::uint64_t start = 0; start < count; start += kDirectoryChunk) {
    indexes.resize(std::min<std::uint64_t>(kDirectoryChunk, count - start));
    for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = start + i;
    const Status walked = for_each_entry(
        file, layout, indexes,
        [&](const ZipArchive& handle, std::uint64_t i, std::uint64_t index) -> Status {
          if (is_set(cancel)) {
            stopped = true;
            return fail("cancelled");  // ends the walk
          }
          WEXEN_TRY(info, handle.entry(i));
          plan.total = add_capped(plan.total, info->size);
          plan.entries[index].size = info->size;
          if (plan.refusal) return {};
          auto entry = plan_entry(*info);
          if (!entry) {
            plan.refusal = std::move(entry.error());
          } else {
            plan.entries[index] = *entry;
            if (entry->kind == EntryKind::parents) plan.links.push_back(index);
          }
          return {};
        });
    if (stopped) return cancelled();
    if (!walked) return fail(walked.error());
  }
  return plan;
}

// Unpacks and judges the targets of the links the plan holds, in archive
// order, until one is refused; that one, being earlier in the archive than
// any refusal the plan holds, becomes the refusal. The cancellation flag is
// read before each link.
Cancellable<void> check_link_targets(ArchiveFile& file, const ZipDirectoryLayout& layout,
                                     ArchivePlan& plan, const CancelFlag& cancel,
                                     const ExtractionOptions& options) {
  if (plan.links.empty()) return {};
  std::vector<char> buffer(kMaxLinkTargetBytes + 1);
  bool stopped = false;
  bool refused = false;
  const Status walked = for_each_entry(
      file, layout, plan.links,
      [&](const ZipArchive& handle, std::uint64_t i, std::uint64_t index) -> Status {
        if (is_set(cancel)) {
          stopped = true;
          return fail("cancelled");  // ends the walk
        }
        WEXEN_TRY(info, handle.entry(i));
        if (options.on_link_target) options.on_link_target(index);
        if (auto checked = check_link_target(handle, i, info->name, buffer); !checked) {
          plan.refusal = std::move(checked.error());
          refused = true;
          return fail("refused");  // ends the walk
        }
        return {};
      });
  if (stopped) return cancelled();
  if (!walked && !refused) return fail(walked.error());
  return {};
}

// Marks every copy of a file name but the last as `verify`. Names are
// compared by hash first and then, for the few that share one, by their text.
Status mark_earlier_copies(ArchiveFile& file, const ZipDirectoryLayout& layout,
                           std::vector<EntryPlan>& plans) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> keys;  // (name key, index)
  for (std::uint64_t i = 0; i < plans.size(); ++i) {
    if (plans[i].kind == EntryKind::file) keys.emplace_back(plans[i].name_key, i);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<std::uint64_t> group;
  std::vector<std::pair<std::string, std::uint64_t>> names;
  for (std::size_t start = 0; start < keys.size();) {
    std::size_t end = start + 1;
    while (end < keys.size() && keys[end].first == keys[start].first) ++end;
    if (end - start > 1) {
      group.clear();
      for (std::size_t i = start; i < end; ++i) group.push_back(keys[i].second);
      names.clear();
      const Status read = for_each_entry(
          file, layout, group,
          [&](const ZipArchive& handle, std::uint64_t i, std::uint64_t index) -> Status {
            WEXEN_TRY(info, handle.entry(i));
            names.emplace_back(normalised(relative_path(info->name)), index);
            return {};
          });
      if (!read) return read;
      std::sort(names.begin(), names.end());
      for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        if (names[i].first == names[i + 1].first) plans[names[i].second].kind = EntryKind::verify;
      }
    }
    start = end;
  }
  return {};
}

// The libzip handle on the entries of the batch being written, opened when
// first asked for.
using BatchHandle = std::function<Result<const ZipArchive*>()>;

// The state the workers share while they write.
class Extraction {
 public:
  Extraction(const fs::path& archive, const fs::path& destination, const ZipDirectoryLayout& layout,
             const std::vector<EntryPlan>& plans, std::vector<Batch> batches, std::uint64_t total,
             const CancelFlag& cancel, const ProgressReporter& report, InflatePath inflate)
      : archive_(archive),
        destination_(destination),
        layout_(layout),
        plans_(plans),
        batches_(std::move(batches)),
        total_(total),
        cancel_(cancel),
        report_(report),
        inflate_(inflate) {}

  // Takes batches of entries until none is left. An entry is read through
  // its own record where the fast reader can serve it; a libzip handle that
  // knows only the batch's entries is opened for the first entry that needs
  // one.
  void work() {
    auto file = ArchiveFile::open(archive_);
    if (!file) {
      record_failure(0, file.error());
      return;
    }
    std::vector<char> buffer(kCopyBytes);
    EntryReader reader(inflate_);
    CentralRecordWindow records;
    std::vector<std::uint64_t> indexes;
    std::optional<ZipArchive> handle;
    // The folder the last file went into, held open: files come in runs of
    // neighbours, and a folder once made stays.
    EntryFolder made_folder;
    while (true) {
      const std::size_t next = next_.fetch_add(1);
      if (next >= batches_.size()) return;
      const Batch& batch = batches_[next];
      indexes.assign(batch.begin(), batch.end());
      handle.reset();
      const BatchHandle libzip = [&]() -> Result<const ZipArchive*> {
        if (!handle) {
          auto opened = ZipArchive::open_subset(*file, layout_, indexes);
          if (!opened) return fail(opened.error());
          handle.emplace(std::move(*opened));
        }
        return &*handle;
      };
      for (std::size_t i = 0; i < batch.size(); ++i) {
        const std::uint64_t index = batch[i];
        // An entry after a failed one cannot change the outcome; one before
        // it still might, since the first failure in archive order is reported.
        if (index > first_failure_.load()) continue;
        // Cancellation is seen before an entry starts, never during one.
        if (stop_.load() || (cancel_ && cancel_->load())) {
          stop_.store(true);
          return;
        }
        const Status written =
            write_entry(libzip, i, index, *file, records, reader, buffer, made_folder);
        if (!written) record_failure(index, written.error());
      }
    }
  }

  Cancellable<void> outcome() const {
    if (failure_) return fail(failure_->second);
    if (stop_.load()) return cancelled();
    return {};
  }

 private:
  // `handle_index` is the entry's place in the batch's handle, `index` its
  // place in the archive.
  Status write_entry(const BatchHandle& libzip, std::uint64_t handle_index, std::uint64_t index,
                     ArchiveFile& archive, CentralRecordWindow& records, EntryReader& reader,
                     std::vector<char>& buffer, EntryFolder& made_folder) {
    const EntryPlan& plan = plans_[index];
    WEXEN_TRY(bytes, records.record(archive, layout_.records[index]));
    const std::optional<CentralRecord> record = parse_central_record(*bytes);
    const LibzipEntryOpener open_libzip = [&]() -> Result<ZipEntryStream> {
      WEXEN_TRY(handle, libzip());
      return (*handle)->open_entry(handle_index);
    };
    if (plan.kind == EntryKind::verify) {
      WEXEN_TRY_STATUS(reader.open(archive, record, plan.size, open_libzip));
      return read_through(reader, buffer);
    }
    std::string name;
    if (record && record->plain_name) {
      name = *record->plain_name;
    } else {
      WEXEN_TRY(handle, libzip());
      WEXEN_TRY(info, (*handle)->entry(handle_index));
      name = std::move(info->name);
    }
    const fs::path path = destination_ / platform::path_from_utf8(relative_path(std::move(name)));
    if (plan.kind == EntryKind::folder) return platform::create_folders(path);
    fs::path parent = path.parent_path();
    if (parent != made_folder.path()) {
      WEXEN_TRY_STATUS(platform::create_folders(parent));
      if (plan.kind == EntryKind::parents) return {};
      WEXEN_TRY(opened, EntryFolder::open(parent));
      made_folder = std::move(*opened);
    }
    if (plan.kind == EntryKind::parents) return {};
    WEXEN_TRY_STATUS(reader.open(archive, record, plan.size, open_libzip));
    auto file = EntryFile::create(made_folder, path, plan.executable_bits, plan.size);
    if (!file) return fail(file.error());
    while (true) {
      // Inflated straight into the file's own buffer where it has one, as
      // much at a time as into ours, so that the checksum still reads it from
      // the cache.
      std::span<char> room = file->room();
      room = room.first(std::min(room.size(), kCopyBytes));
      const auto got = reader.read(room.empty() ? std::span<char>(buffer) : room);
      if (!got) return fail(got.error());
      if (*got == 0) break;
      const Status stored = room.empty() ? file->write({buffer.data(), *got}) : file->commit(*got);
      if (!stored) return stored;
      add_written(*got);
    }
    return file->close();
  }

  // Unpacks an entry without keeping its data: its checksum is still checked.
  Status read_through(EntryReader& reader, std::vector<char>& buffer) {
    while (true) {
      const auto got = reader.read(buffer);
      if (!got) return fail(got.error());
      if (*got == 0) return {};
      add_written(*got);
    }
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

  const fs::path& archive_;
  const fs::path& destination_;
  const ZipDirectoryLayout& layout_;
  const std::vector<EntryPlan>& plans_;
  const std::vector<Batch> batches_;
  const std::uint64_t total_;
  const CancelFlag& cancel_;
  const ProgressReporter& report_;
  const InflatePath inflate_;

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
// of jumping about in it.
std::vector<Batch> writing_batches(const std::vector<EntryPlan>& plans, std::size_t lanes) {
  std::vector<std::size_t> large;
  std::vector<Batch> runs;
  std::uint64_t run_bytes = 0;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    const EntryPlan& plan = plans[i];
    if (plan.kind == EntryKind::skipped) continue;
    if (plan.size >= kBufferSize) {
      large.push_back(i);
      continue;
    }
    if (runs.empty() || runs.back().size() >= kBatchEntries || run_bytes >= kBufferSize) {
      runs.emplace_back();
      runs.back().reserve(kBatchEntries);
      run_bytes = 0;
    }
    runs.back().push_back(i);
    run_bytes += plan.size;
  }
  std::stable_sort(large.begin(), large.end(),
                   [&](std::size_t a, std::size_t b) { return plans[a].size > plans[b].size; });
  std::vector<Batch> batches;
  batches.reserve(large.size() + runs.size());
  for (const std::size_t entry : large) batches.push_back({entry});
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

bool ends_with_skipped_entries(const std::vector<EntryPlan>& plans) {
  return !plans.empty() && plans.back().kind == EntryKind::skipped;
}

unsigned worker_count(const ExtractionOptions& options, std::size_t entries) {
  // Processors this process may not run on would only queue the workers.
  unsigned workers = options.workers != 0 ? options.workers : platform::usable_processors();
  workers = static_cast<unsigned>(std::min<std::size_t>(workers, entries));
  return std::max(workers, 1u);
}

}  // namespace

Cancellable<void> extract_zip(const fs::path& archive, const fs::path& destination,
                              const CancelFlag& cancel, const ProgressReporter& report,
                              const ExtractionOptions& options) {
  report(InstallPhase::extracting, 0, 0);
  // The file itself first, so that a missing or unreadable download reads as
  // the system's failure rather than as a bad archive.
  WEXEN_TRY(opened, ArchiveFile::open(archive));
  ArchiveFile& file = *opened;

  // Opening: the directory's records, each read through libzip; every entry
  // is judged on the way, and the first refusal kept for later.
  auto directory = read_zip_directory(file);
  if (!directory) return fail("The download is not a valid zip: " + directory.error());
  const ZipDirectoryLayout& layout = directory->layout;
  WEXEN_TRY(plan, plan_archive(file, layout, cancel));

  // Size pass: every local header is where the directory says, no two
  // entries share data, and the sum of the sizes is known before anything
  // is written. It comes before any link target is unpacked: many records
  // can point at one entry's data, and each would unpack it again.
  WEXEN_TRY_STATUS(check_local_headers(file, *directory));
  std::vector<ZipEntryExtent>().swap(directory->extents);

  // A cancellation wins over whatever the entries hold: it is looked at
  // before an entry's refusal is reported, so a job cancelled before its
  // extraction ends "cancelled".
  const std::uint64_t count = layout.records.size();
  if (count > 0 && is_set(cancel)) return cancelled();
  WEXEN_TRY_STATUS(check_disk_space(destination, plan->total, "install"));
  WEXEN_TRY_STATUS(check_link_targets(file, layout, *plan, cancel, options));
  if (plan->refusal) return fail(std::move(*plan->refusal));
  WEXEN_TRY_STATUS(mark_earlier_copies(file, layout, plan->entries));

  unsigned workers = worker_count(options, plan->entries.size());
  std::vector<Batch> batches = writing_batches(plan->entries, workers);
  workers = worker_count({.workers = workers}, batches.size());
  Extraction extraction(archive, destination, layout, plan->entries, std::move(batches),
                        plan->total, cancel, report, options.inflate);
  {
    std::vector<std::jthread> helpers;
    for (unsigned i = 1; i < workers; ++i) {
      helpers.emplace_back([&extraction] { extraction.work(); });
    }
    extraction.work();
  }
  if (auto outcome = extraction.outcome(); !outcome) return outcome;
  // Entries that are skipped (under "__MACOSX") go to no worker. The flag is
  // looked at before each of them as well: for those after the last entry
  // written, that is now.
  if (ends_with_skipped_entries(plan->entries) && is_set(cancel)) return cancelled();
  report(InstallPhase::extracting, plan->total, plan->total);
  return {};
}

}  // namespace wexen::install
