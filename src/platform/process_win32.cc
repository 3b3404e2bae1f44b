// windows.h before every other Windows header.
#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "platform/os_error.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/unique_handle_win32.h"
#include "platform/wide_text_win32.h"
#include "platform/windows_command_line.h"

namespace wexen::platform {
namespace {

bool is_file(const std::filesystem::path& path) {
  // Folders are not programs, so a folder named like the program, such as "tool.exe", is skipped.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The program to start: a path as it is; a bare name in the folders of the
// given search path (";" between them, the name alone or with ".exe"), else
// where the system's own search finds it.
Result<std::filesystem::path> find_program(const ProgramCall& call) {
  const std::filesystem::path program = path_from_utf8(call.program);
  // An empty name names no file, so it fails as not found rather than searching for nothing.
  if (call.program.empty()) return fail(os_error_text(ERROR_FILE_NOT_FOUND));
  // A slash, backslash or drive colon, as in "bin/tool" or "C:tool", makes the text a path, which
  // is returned unchecked.
  if (call.program.find_first_of("\\/:") != std::string::npos) return program;
  if (call.search_path) {
    std::size_t start = 0;
    // The bound is inclusive so the last folder, after the final ";", is still tried; for "a;" the
    // loop tries "a", then finds an empty piece at 2 and stops at start 3.
    while (start <= call.search_path->size()) {
      std::size_t end = call.search_path->find(';', start);
      if (end == std::string::npos) end = call.search_path->size();
      // Empty pieces, as between ";;", are skipped rather than read as the current folder.
      if (end > start) {
        const std::filesystem::path folder =
            path_from_utf8(call.search_path->substr(start, end - start));
        // For "tool" in folder F, F\tool is tried before F\tool.exe.
        for (const std::wstring suffix : {L"", L".exe"}) {
          const std::filesystem::path candidate = folder / (program.native() + suffix);
          if (is_file(candidate)) return candidate;
        }
      }
      start = end + 1;
    }
    return fail(os_error_text(ERROR_FILE_NOT_FOUND));
  }
  std::array<wchar_t, 32768> found{};
  // Passing no path makes the system use its own search order; ".exe" is added only when the name
  // has no extension.
  const DWORD length = SearchPathW(nullptr, program.c_str(), L".exe",
                                   static_cast<DWORD>(found.size()), found.data(), nullptr);
  // A result at least the buffer's size is the size the system needed, so the path did not fit.
  if (length == 0 || length >= found.size()) return fail(last_os_error_text());
  return std::filesystem::path(std::wstring(found.data(), length));
}

std::wstring command_line_of(const ProgramCall& call) {
  // The program's own name, as given, comes first, so the child sees it as its first argument.
  std::vector<std::string> args{call.program};
  args.insert(args.end(), call.arguments.begin(), call.arguments.end());
  return wide_from_utf8(windows_command_line(args));
}

// An inheritable copy of a handle, for the one child that is given it.
HANDLE inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  // The copy is inheritable even though the source handle is not; nullptr on failure makes the
  // wrapping handle invalid.
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

}  // namespace

Result<ProgramRun> run_program(const ProgramCall& call, std::size_t output_limit_bytes) {
  auto path = find_program(call);
  if (!path) return fail(path.error());

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  UniqueHandle null_input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inherit, OPEN_EXISTING, 0, nullptr));
  if (!null_input.valid()) return fail(last_os_error_text());
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  // Both ends start uninheritable, so the read end can never reach the child; only the copied
  // write end is passed on.
  if (!CreatePipe(&read_end, &write_end, nullptr, 0)) return fail(last_os_error_text());
  UniqueHandle output_read(read_end);
  UniqueHandle output_write(inheritable(write_end));
  CloseHandle(write_end);
  if (!output_write.valid()) return fail(last_os_error_text());
  // Standard error stays the launcher's own, when it has one.
  UniqueHandle error_out;
  if (const HANDLE own = GetStdHandle(STD_ERROR_HANDLE);
      own != nullptr && own != INVALID_HANDLE_VALUE) {
    // A failed copy leaves error_out invalid, and the child then gets no standard error.
    error_out.reset(inheritable(own));
  }

  // Exactly these handles go to the child, none other of the launcher's.
  std::vector<HANDLE> passed{null_input.get(), output_write.get()};
  if (error_out.valid()) passed.push_back(error_out.get());
  SIZE_T size = 0;
  // The first call only reports the buffer size needed for one attribute.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> attributes(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  // With a handle list, inheritance is limited to `passed` even though CreateProcessW is told to
  // inherit handles.
  if (!InitializeProcThreadAttributeList(list, 1, 0, &size) ||
      !UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, passed.data(),
                                 passed.size() * sizeof(HANDLE), nullptr, nullptr)) {
    return fail(last_os_error_text());
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = null_input.get();
  startup.StartupInfo.hStdOutput = output_write.get();
  startup.StartupInfo.hStdError = error_out.valid() ? error_out.get() : nullptr;
  startup.lpAttributeList = list;
  // CreateProcessW may write into the command-line buffer, so it gets a mutable copy.
  std::wstring command_line = command_line_of(call);
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(path->c_str(), command_line.data(), nullptr, nullptr, TRUE,
                     EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                     nullptr, nullptr, &startup.StartupInfo, &process);
  // Read before DeleteProcThreadAttributeList, which could overwrite the last error.
  const DWORD start_error = GetLastError();
  DeleteProcThreadAttributeList(list);
  if (!started) return fail(os_error_text(static_cast<int>(start_error)));
  UniqueHandle child(process.hProcess);
  CloseHandle(process.hThread);
  // Only the child holds the pipe's write end now: the read ends with it.
  output_write.reset();

  ProgramRun run;
  std::array<char, 16 * 1024> buffer;
  DWORD got = 0;
  while (ReadFile(output_read.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                  nullptr) &&
         got > 0) {
    // The pipe is drained to its end even past the limit, so the child never blocks on a full
    // pipe; with a limit of 20000, a first read of 16384 is kept whole and a second keeps only
    // 3616.
    const std::size_t room = output_limit_bytes - run.output.size();
    run.output.append(buffer.data(), std::min<std::size_t>(room, got));
  }
  // Output may close before the child exits, so its end is awaited separately.
  WaitForSingleObject(child.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(child.get(), &code);
  // Windows has no signals, so signal stays 0; codes at or above 0x80000000 become negative in the
  // int.
  run.end = {static_cast<int>(code), 0};
  return run;
}

Status start_program_detached(const ProgramCall& call) {
  auto path = find_program(call);
  if (!path) return fail(path.error());
  std::wstring command_line = command_line_of(call);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Null standard handles and no console: nothing of the launcher's.
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process{};
  // No inherited handles, no console and its own process group, so console control events aimed at
  // the launcher's group do not reach it.
  if (!CreateProcessW(path->c_str(), command_line.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT,
                      nullptr, nullptr, &startup, &process)) {
    return fail(last_os_error_text());
  }
  CloseHandle(process.hThread);
  // Both handles are closed at once; the child runs on with nothing holding it.
  CloseHandle(process.hProcess);
  return {};
}

Result<std::filesystem::path> own_program_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return fail(last_os_error_text());
    // A result equal to the buffer size means the path was cut short, so the buffer doubles: 260,
    // 520, and so on up to 33280, after which it fails.
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= 32768) return fail(os_error_text(ERROR_FILENAME_EXCED_RANGE));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace wexen::platform
