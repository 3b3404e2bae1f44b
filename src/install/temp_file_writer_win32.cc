#include <windows.h>

#include "install/temp_file_writer.h"
#include "platform/file_handle_win32.h"

namespace wexen::install {

Result<TempFileWriter> TempFileWriter::create(const std::filesystem::path& path) {
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  auto fd = platform::descriptor_of(handle);
  if (!fd) return fail(fd.error());
  return TempFileWriter(*fd);
}

TempFileWriter::TempFileWriter(TempFileWriter&& other) noexcept : fd_(other.fd_) {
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
