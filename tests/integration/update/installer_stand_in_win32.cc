// Stands for an installer in the update tests under Wine: for an EXE
// installer (its version resource says 0.2.0) and, copied to
// <root>\System32\msiexec.exe, for msiexec. It writes the arguments it got,
// one a line, to started.txt beside itself, then waits until a file "go"
// appears there (at most a minute), so that a test can look at the world
// while it runs.
#include <windows.h>

#include <string>

namespace {

std::wstring own_folder() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L'\\'));
}

void write_text(const std::wstring& file, const std::wstring& text) {
  const std::wstring part = file + L".part";
  HANDLE handle = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(handle, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written,
            nullptr);
  CloseHandle(handle);
  MoveFileExW(part.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring folder = own_folder();
  std::wstring arguments;
  for (int i = 1; i < argc; ++i) arguments += std::wstring(argv[i]) + L"\n";
  write_text(folder + L"\\started.txt", arguments);
  const std::wstring go = folder + L"\\go";
  for (int i = 0; i < 3000 && GetFileAttributesW(go.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
    Sleep(20);
  }
  return 0;
}
