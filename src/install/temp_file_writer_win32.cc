#include <windows.h>

#include <random>
#include <string>

#include "install/temp_file_writer.h"
#include "platform/file_handle_win32.h"
#include "platform/os_error.h"
#include "platform/path_text.h"

namespace wexen::install {

Result<TempFileWriter> TempFileWriter::create_unique(const std::filesystem::path& folder,
                                                     std::string_view stem,
                                                     std::string_view extension) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  DWORD error = ERROR_FILE_EXISTS;
  // CREATE_NEW fails on any existing name, a link included: a name that is
  // taken is never written through, another is tried instead.
  for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
    std::string name(stem);
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    name += extension;
    std::filesystem::path path = folder / platform::path_from_utf8(name);
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      auto fd = platform::descriptor_of(handle);
      if (!fd) return fail(fd.error());
      return TempFileWriter(*fd, std::move(path));
    }
    error = GetLastError();
  }
  return fail(platform::os_error_text(static_cast<int>(error)));
}

TempFileWriter::TempFileWriter(TempFileWriter&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

TempFileWriter::~TempFileWriter() {
  if (fd_ >= 0) (void)platform::close_descriptor(fd_);
}

Status TempFileWriter::write(std::span<const char> bytes) {
  return platform::write_all(fd_, bytes);
}

Status TempFileWriter::close() {
  const int fd = fd_;
  fd_ = -1;
  return platform::close_descriptor(fd);
}

}  // namespace wexen::install
