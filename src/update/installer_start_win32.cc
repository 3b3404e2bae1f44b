#include <windows.h>

#include <shellapi.h>

#include <span>
#include <string>
#include <vector>

#include "platform/os_error.h"
#include "platform/path_text.h"
#include "platform/unique_handle_win32.h"
#include "platform/wide_text_win32.h"
#include "platform/windows_command_line.h"
#include "update/installer_runner.h"

namespace wexen::update {
namespace {

// An EXE installer starts through the system shell's "open" action with a
// normal window, which also asks for elevation when its manifest wants it.
// The loader maps its image while it runs, so its bytes cannot change then.
Status open_through_shell(const InstallerCommand& command) {
  const std::wstring file = platform::wide_from_utf8(command.program);
  const std::wstring parameters =
      platform::wide_from_utf8(platform::windows_command_line(command.arguments));
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExW(&info)) return {};
  const DWORD code = GetLastError();
  if (code != ERROR_SUCCESS) return fail(platform::os_error_text(static_cast<int>(code)));
  return fail("ShellExecuteW failed with code " +
              std::to_string(reinterpret_cast<std::intptr_t>(info.hInstApp)));
}

// msiexec gets a copy of the held handle (and no other handle of the
// launcher): it reads the package by its name, which the hold allows, and
// while msiexec runs nobody can change the file, also after the launcher
// has ended.
Status start_with_hold(const InstallerCommand& command, const HeldFile& package) {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(package.handle()),
                       GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return fail(platform::last_os_error_text());
  }
  platform::UniqueHandle inherited(copy);

  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
    return fail(platform::last_os_error_text());
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
  startup.StartupInfo.wShowWindow = SW_SHOWNORMAL;
  DWORD flags = CREATE_UNICODE_ENVIRONMENT;
  // Only this handle is inherited; a system that cannot narrow it down
  // passes every inheritable handle, of which the launcher keeps none.
  if (UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &copy,
                                sizeof copy, nullptr, nullptr)) {
    startup.lpAttributeList = attributes;
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }

  std::vector<std::string> args{command.program};
  args.insert(args.end(), command.arguments.begin(), command.arguments.end());
  std::wstring line = platform::wide_from_utf8(platform::windows_command_line(args));
  const std::wstring program = platform::wide_from_utf8(command.program);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                                      nullptr, nullptr, &startup.StartupInfo, &process);
  const DWORD code = GetLastError();
  DeleteProcThreadAttributeList(attributes);
  if (!started) return fail(platform::os_error_text(static_cast<int>(code)));
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

}  // namespace

Status ChildInstallerRunner::start(const InstallerCommand& command, const HeldFile& package) {
  if (platform::path_from_utf8(command.program) == package.path()) {
    return open_through_shell(command);
  }
  return start_with_hold(command, package);
}

}  // namespace wexen::update
