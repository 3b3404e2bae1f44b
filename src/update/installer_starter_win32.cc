// windows.h before every other Windows header.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <vector>

#include "platform/os_error.h"
#include "platform/path_text.h"
#include "platform/wide_text_win32.h"
#include "platform/windows_command_line.h"
#include "update/installer_starter.h"

namespace wexen::update {
namespace {

// A bare program name is looked up in the given folders (";" between them)
// when the caller gives any; otherwise the shell searches as it always does.
std::wstring program_to_start(const std::string& program,
                              const std::optional<std::string>& search_path) {
  const std::wstring wide = platform::wide_from_utf8(program);
  if (!search_path || program.find_first_of("\\/:") != std::string::npos) return wide;
  std::size_t start = 0;
  while (start <= search_path->size()) {
    std::size_t end = search_path->find(';', start);
    if (end == std::string::npos) end = search_path->size();
    if (end > start) {
      const std::filesystem::path candidate =
          platform::path_from_utf8(search_path->substr(start, end - start)) / wide;
      const DWORD attributes = GetFileAttributesW(candidate.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return candidate.native();
      }
    }
    start = end + 1;
  }
  return wide;
}

}  // namespace

// The shell's "open" action with a normal window, as the installer expects
// to be started; it runs on its own once the call returns.
Status DetachedInstallerStarter::start(const InstallerCommand& command) {
  const std::wstring program = program_to_start(command.program, search_path_);
  const std::wstring parameters =
      platform::wide_from_utf8(platform::windows_command_line(command.arguments));
  const bool com =
      SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  SetLastError(0);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", program.c_str(),
                    parameters.empty() ? nullptr : parameters.c_str(), nullptr, SW_SHOWNORMAL));
  const DWORD error = GetLastError();
  if (com) CoUninitialize();
  if (result > 32) return {};
  if (error != 0) return fail(platform::os_error_text(static_cast<int>(error)));
  return fail("ShellExecuteW failed with code " + std::to_string(result));
}

}  // namespace wexen::update
