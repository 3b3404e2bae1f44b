#include <unistd.h>

#include "support/host_program.h"
#include "support/process.h"

namespace wexen::test {

bool host_programs_available() {
  return true;
}

std::string host_path(const std::filesystem::path& path) {
  return path.string();
}

int run_host_program(const std::vector<std::string>& argv,
                     const std::filesystem::path& output_file) {
  ProcessRequest request;
  request.argv = argv;
  request.output = output_file;
  return run_process(request);
}

std::string host_python3() {
  return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

}  // namespace wexen::test
