#include "support/update/recording_doubles.h"

#include <sys/stat.h>

#include <filesystem>

#include "support/update/minisign_tool.h"

namespace wexen::test {

void RecordingInstallerRunner::record(const update::InstallerCommand& command, bool waited) {
  Start start{command, {}, {}, 0, waited};
  std::vector<std::string> candidates = command.arguments;
  candidates.push_back(command.program);
  for (const std::string& candidate : candidates) {
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) {
      if (during_run) during_run(candidate);
      start.file_path = candidate;
      start.file_bytes = read_file(candidate);
      struct stat folder {};
      if (stat(std::filesystem::path(candidate).parent_path().string().c_str(), &folder) == 0) {
        start.folder_mode = folder.st_mode & 07777;
      }
      break;
    }
  }
  std::lock_guard lock(mutex_);
  starts_.push_back(std::move(start));
}

Result<platform::ProgramEnd> RecordingInstallerRunner::run(
    const update::InstallerCommand& command) {
  record(command, true);
  return result;
}

Status RecordingInstallerRunner::start(const update::InstallerCommand& command,
                                       const update::HeldFile&) {
  record(command, false);
  return start_result;
}

std::vector<RecordingInstallerRunner::Start> RecordingInstallerRunner::starts() const {
  std::lock_guard lock(mutex_);
  return starts_;
}

}  // namespace wexen::test
