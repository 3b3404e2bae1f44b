#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_tree.h"
#include "platform/os_error.h"
#include "platform/unique_fd_linux.h"

namespace wexen::platform {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Sees one entry of a folder (`folder` is open) with whether it is a folder
// itself (never true for a link).
using EntryVisit = std::function<Status(int folder, const char* name, bool is_folder)>;
// Runs once everything below a folder is done, with the folder above it open.
using FolderLeave = std::function<Status(int above, const std::string& name)>;

bool is_folder_entry(int folder, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat info {};
  return ::fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// Reads the folder through a second descriptor, closed before this returns,
// showing `visit` each entry. Gives the names of its subfolders.
Result<std::vector<std::string>> read_folder(int folder, const EntryVisit& visit) {
  const int listing = ::openat(folder, ".", kFolderFlags);
  if (listing < 0) return fail(last_os_error_text());
  DIR* stream = ::fdopendir(listing);
  if (stream == nullptr) {
    const std::string error = last_os_error_text();
    ::close(listing);
    return fail(error);
  }
  std::vector<std::string> subfolders;
  Status outcome;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(stream);
    if (entry == nullptr) {
      if (errno != 0) outcome = fail(last_os_error_text());
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const bool is_folder = is_folder_entry(folder, *entry);
    if (is_folder) subfolders.emplace_back(name);
    outcome = visit(folder, entry->d_name, is_folder);
    if (!outcome) break;
  }
  ::closedir(stream);
  if (!outcome) return fail(outcome.error());
  return subfolders;
}

// One folder on the way down from the top of the walk.
struct Level {
  std::string name;  // its name in the folder above
  dev_t device;
  ino_t inode;
  std::vector<std::string> pending;  // subfolders not walked yet
};

Result<Level> enter(int folder, std::string name, const EntryVisit& visit) {
  struct stat info {};
  if (::fstat(folder, &info) != 0) return fail(last_os_error_text());
  WEXEN_TRY(subfolders, read_folder(folder, visit));
  return Level{std::move(name), info.st_dev, info.st_ino, std::move(*subfolders)};
}

// Walks the tree below the folder `top` depth first with at most three
// descriptors open, whatever its depth: the current folder, its listing and
// the next folder. Only the names of the subfolders still to walk are kept
// for each level. The way back up goes through "..", checked against the
// folder that was left, so a folder moved away during the walk stops it
// rather than leading it elsewhere. With `pass_over_unreadable`, a subfolder
// that cannot be opened or read is passed over (what was read of it stays
// seen) instead of ending the walk.
Status walk_tree(const std::filesystem::path& top, const EntryVisit& visit,
                 const FolderLeave& leave, bool pass_over_unreadable = false) {
  UniqueFd current(::open(top.c_str(), kFolderFlags));
  if (current.get() < 0) return fail(last_os_error_text());
  std::vector<Level> levels;
  WEXEN_TRY(first, enter(current.get(), "", visit));
  levels.push_back(std::move(*first));
  while (true) {
    Level& level = levels.back();
    if (!level.pending.empty()) {
      std::string name = std::move(level.pending.back());
      level.pending.pop_back();
      UniqueFd child(::openat(current.get(), name.c_str(), kFolderFlags));
      if (child.get() < 0) {
        if (pass_over_unreadable) continue;
        return fail(last_os_error_text());
      }
      auto entered = enter(child.get(), std::move(name), visit);
      if (!entered) {
        if (pass_over_unreadable) continue;
        return fail(entered.error());
      }
      current = std::move(child);
      levels.push_back(std::move(*entered));
      continue;
    }
    if (levels.size() == 1) return {};
    UniqueFd above(::openat(current.get(), "..", kFolderFlags));
    if (above.get() < 0) return fail(last_os_error_text());
    const Level& parent = levels[levels.size() - 2];
    struct stat info {};
    if (::fstat(above.get(), &info) != 0) return fail(last_os_error_text());
    if (info.st_dev != parent.device || info.st_ino != parent.inode) {
      return fail(os_error_text(ESTALE));
    }
    current = std::move(above);
    if (auto left = leave(current.get(), level.name); !left) return left;
    levels.pop_back();
  }
}

}  // namespace

Status remove_tree(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return {};
    return fail(last_os_error_text());
  }
  if (S_ISDIR(info.st_mode)) {
    // Files go as they are read; a folder once everything in it is gone.
    const auto remove_file = [](int folder, const char* name, bool is_folder) -> Status {
      // Something gone already is what was wanted.
      if (!is_folder && ::unlinkat(folder, name, 0) != 0 && errno != ENOENT) {
        return fail(last_os_error_text());
      }
      return {};
    };
    const auto remove_folder = [](int above, const std::string& name) -> Status {
      if (::unlinkat(above, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        return fail(last_os_error_text());
      }
      return {};
    };
    if (auto emptied = walk_tree(path, remove_file, remove_folder); !emptied) return emptied;
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT) return fail(last_os_error_text());
  } else if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return fail(last_os_error_text());
  }
  return {};
}

Result<std::uint64_t> folder_size(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return fail(last_os_error_text());
  if (!S_ISDIR(info.st_mode)) return static_cast<std::uint64_t>(info.st_size);
  std::uint64_t total = 0;
  // What cannot be measured counts as nothing.
  const auto add_file = [&total](int folder, const char* name, bool is_folder) -> Status {
    struct stat entry {};
    if (!is_folder && ::fstatat(folder, name, &entry, AT_SYMLINK_NOFOLLOW) == 0) {
      total += static_cast<std::uint64_t>(entry.st_size);
    }
    return {};
  };
  const auto nothing = [](int, const std::string&) -> Status { return {}; };
  // A walk that stops early (the folder itself cannot be read, or the tree
  // moves meanwhile) gives what it had counted.
  (void)walk_tree(path, add_file, nothing, true);
  return total;
}

}  // namespace wexen::platform
