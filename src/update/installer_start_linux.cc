#include "platform/process.h"
#include "update/installer_runner.h"

namespace wexen::update {

// Installers that outlive the launcher are Windows ones; here the start
// only reports what the system says (no such program, in practice).
Status ChildInstallerRunner::start(const InstallerCommand& command, const HeldFile&) {
  return platform::start_program_detached({command.program, command.arguments, search_path_});
}

}  // namespace wexen::update
