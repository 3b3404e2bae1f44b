#include "support/update/recording_doubles.h"

#include <filesystem>

#include "support/update/minisign_tool.h"

namespace wexen::test {

Status RecordingInstallerStarter::start(const update::InstallerCommand& command) {
  Start start{command, {}, {}};
  std::vector<std::string> candidates = command.arguments;
  candidates.push_back(command.program);
  for (const std::string& candidate : candidates) {
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) {
      start.file_path = candidate;
      start.file_bytes = read_file(candidate);
      break;
    }
  }
  starts.push_back(std::move(start));
  return result;
}

}  // namespace wexen::test
