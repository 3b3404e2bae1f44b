#include "app/updated_launcher.h"

#include "platform/process.h"

namespace wexen::app {

Status start_updated_launcher(platform::InstanceGuard* guard, const std::filesystem::path& program,
                              const std::vector<std::string>& arguments) {
  if (program.empty()) return fail("the launcher's program file is not known");
  if (guard != nullptr) guard->release();
  return platform::start_program_detached({program.string(), arguments, std::nullopt});
}

}  // namespace wexen::app
