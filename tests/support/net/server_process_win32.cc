// windows.h before every other Windows header.
#include <windows.h>

#include <stdexcept>

#include "support/file_contents.h"
#include "support/host_program.h"
#include "support/net/server_process.h"
#include "support/wait.h"

namespace wexen::test::net {
namespace {

// The host process id of the Wine server this test runs under: Wine's file
// access reads the host's /proc/self as the Wine server sees it. A server
// whose test was killed thus lives until the Wine session ends
// (scripts/test-windows.sh ends it), not longer.
long wine_server_process_id() {
  const std::string stat = read_file("Z:\\proc\\self\\stat");
  try {
    return std::stol(stat);
  } catch (const std::exception&) {
    throw std::runtime_error("cannot read the host's process id of the Wine server");
  }
}

}  // namespace

// Under Wine the server is started by a host shell, in the background: it
// writes its port line to a file, the shell its pid, and the server watches
// the Wine server to end with the Wine session at the latest.
ServerProcess start_server_process(const std::vector<std::string>& argv,
                                   const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const auto port_file = folder / "port";
  const auto pid_file = folder / "pid";
  std::vector<std::string> command{
      "sh",
      "-c",
      "port=$1; pid=$2; shift 2; \"$@\" >\"$port\" 2>\"$port.log\" </dev/null & "
      "echo $! >\"$pid.new\" && mv \"$pid.new\" \"$pid\"",
      "sh",
      host_path(port_file),
      host_path(pid_file)};
  command.insert(command.end(), argv.begin(), argv.end());
  command.insert(command.end(), {"--watch", std::to_string(wine_server_process_id())});
  if (run_host_program(command) != 0) {
    throw std::runtime_error("could not start the test HTTPS server");
  }
  const long pid = std::stol(read_file(pid_file));
  std::string line;
  const bool listening = wait_until(
      [&] {
        line = read_file(port_file);
        return line.find('\n') != std::string::npos;
      },
      std::chrono::seconds(20));
  if (!listening || !line.starts_with("port ")) {
    stop_server_process(pid);
    throw std::runtime_error("the test HTTPS server did not start: " +
                             read_file(folder / "port.log"));
  }
  return {pid, static_cast<std::uint16_t>(std::stoi(line.substr(5)))};
}

// The server is no child of this process, and its parent shell is gone:
// the host's init reaps it, so "ended" means gone or a zombie.
void stop_server_process(long pid) {
  if (pid <= 0) return;
  run_host_program(
      {"sh", "-c",
       "kill \"$0\" 2>/dev/null; n=0; "
       "while s=$(ps -o stat= -p \"$0\") && [ \"${s#Z}\" = \"$s\" ] && [ $n -lt 100 ]; "
       "do sleep 0.05; n=$((n+1)); done; kill -9 \"$0\" 2>/dev/null; true",
       std::to_string(pid)});
}

}  // namespace wexen::test::net
