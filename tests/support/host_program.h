#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace wexen::test {

// Programs of the machine that builds and runs the tests (minisign, zip,
// openssl, Python). A Windows build running under Wine starts them on the
// Linux host, which it reaches through Wine; on a real Windows machine there
// are none.
bool host_programs_available();

// `path` as the host's programs name it: itself on Linux, the Linux path of
// a Wine drive's file under Wine. The file itself need not exist yet.
std::string host_path(const std::filesystem::path& path);

// Runs a host program found on PATH with its arguments (paths already given
// by host_path), its standard input on the null device, its output on the
// null device or, with `output_file`, appended to that file (both streams).
// Waits for it (at most two minutes under Wine); returns its exit code, or
// -1 when it could not run, was killed or did not end.
int run_host_program(const std::vector<std::string>& argv,
                     const std::filesystem::path& output_file = {});

// The host's Python 3, for the test servers and archive scripts: the
// system's own where there is one, since a version manager's shim earlier on
// PATH can take seconds to start and the tests start Python often.
std::string host_python3();

}  // namespace wexen::test
