#include "app/updated_launcher.h"

#include "platform/process.h"

namespace wexen::app {

Status start_updated_launcher(platform::InstanceGuard* guard, const std::filesystem::path& program,
                              const std::vector<std::string>& arguments) {
  if (program.empty()) return fail("the launcher's program file is not known");
  if (guard != nullptr) guard->release();
  auto started = platform::start_program_detached({program.string(), arguments, std::nullopt});
  if (started || guard == nullptr) return started;
  // Not started: this launcher stays the running instance and takes its key
  // back, or a later start would become a second one beside it. Should a
  // start have taken the key in the moment it was free, that one runs now
  // and this one ends, as after a good start.
  if (!guard->take_back()) return {};
  return started;
}

}  // namespace wexen::app
