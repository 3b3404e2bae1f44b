#include "support/update/recording_doubles.h"

#include <sys/stat.h>

#include <filesystem>

#include "support/update/minisign_tool.h"

namespace wexen::test {

Result<platform::ProgramEnd> RecordingInstallerRunner::run(
    const update::InstallerCommand& command) {
  Start start{command, {}, {}};
  std::vector<std::string> candidates = command.arguments;
  candidates.push_back(command.program);
  for (const std::string& candidate : candidates) {
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) {
      start.file_path = candidate;
      start.file_bytes = read_file(candidate);
      struct stat folder {};
      if (stat(std::filesystem::path(candidate).parent_path().string().c_str(), &folder) == 0) {
        start.folder_mode = folder.st_mode & 07777;
      }
      break;
    }
  }
  starts.push_back(std::move(start));
  return result;
}

}  // namespace wexen::test
