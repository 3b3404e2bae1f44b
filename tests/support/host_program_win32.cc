// windows.h before every other Windows header.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>

#include "support/file_contents.h"
#include "support/host_program.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace wexen::test {
namespace {

// Wine's kernel32 exports the mapping from its drives to host paths; the
// result is allocated on the process heap.
using UnixFileName = char*(CDECL*)(LPCWSTR);

UnixFileName unix_file_name_function() {
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return nullptr;
  return reinterpret_cast<UnixFileName>(
      reinterpret_cast<void*>(GetProcAddress(kernel32, "wine_get_unix_file_name")));
}

std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

bool host_programs_available() {
  return unix_file_name_function() != nullptr;
}

std::string host_path(const std::filesystem::path& path) {
  const UnixFileName convert = unix_file_name_function();
  if (convert == nullptr) throw std::runtime_error("no host programs outside Wine");
  char* converted = convert(std::filesystem::absolute(path).c_str());
  if (converted == nullptr) throw std::runtime_error("no host path for " + path.string());
  std::string result = converted;
  HeapFree(GetProcessHeap(), 0, converted);
  return result;
}

// Wine starts a Linux program through CreateProcessW but gives back no
// handle to wait on or exit code: a shell script runs the program and
// then leaves its exit code in a file that appears whole (renamed into
// place), for which this side waits.
int run_host_program(const std::vector<std::string>& argv,
                     const std::filesystem::path& output_file) {
  if (!host_programs_available() || argv.empty()) return -1;
  TempDir folder;
  const std::string status = host_path(folder / "status");
  std::string command;
  for (const std::string& arg : argv) command += shell_quoted(arg) + " ";
  command += "</dev/null ";
  command +=
      output_file.empty() ? ">/dev/null" : ">>" + shell_quoted(host_path(output_file)) + " 2>&1";
  {
    std::ofstream script(folder / "run.sh", std::ios::binary);
    script << "PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin\nexport PATH\n"
           << command << "\n"
           << "echo $? >" << shell_quoted(status + ".new") << " && mv "
           << shell_quoted(status + ".new") << " " << shell_quoted(status) << "\n";
    if (!script.flush()) return -1;
  }
  std::wstring command_line =
      L"Z:\\bin\\sh \"" + std::filesystem::path(host_path(folder / "run.sh")).wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return -1;
  }
  if (process.hProcess != nullptr) CloseHandle(process.hProcess);
  if (process.hThread != nullptr) CloseHandle(process.hThread);
  const auto status_file = folder / "status";
  if (!wait_until([&] { return std::filesystem::exists(status_file); }, std::chrono::minutes(2))) {
    return -1;
  }
  try {
    return std::stoi(read_file(status_file));
  } catch (const std::exception&) {
    return -1;
  }
}

// Wine reaches the host's own programs by their full paths.
std::string host_python3() {
  return "/usr/bin/python3";
}

}  // namespace wexen::test
