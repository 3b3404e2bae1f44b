#include "platform/zip_open.h"

#include <zip.h>

#include <cstdio>
#include <utility>

#include "platform/read_stream.h"

namespace wexen::platform {
namespace {

constexpr std::size_t kReadBufferSize = 256 * 1024;

// The caller's text for `error`, which is then released.
std::string take_error_text(zip_error_t& error, ZipErrorText describe) {
  std::string text = describe(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

void OpenZip::Discard::operator()(zip* archive) const {
  zip_discard(archive);
}

Result<OpenZip> open_zip(zip_source* source, int flags, ZipErrorText describe) {
  zip_error_t error;
  zip_error_init(&error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | flags, &error);
  if (!archive) {
    zip_source_free(source);  // closes a file source's file
    return fail(take_error_text(error, describe));
  }
  zip_error_fini(&error);
  OpenZip opened;
  opened.archive_.reset(archive);
  return opened;
}

Result<OpenZip> open_zip_file(const std::filesystem::path& path, int flags, ZipErrorText describe) {
  WEXEN_TRY(stream, open_read_stream(path));
  FILE* file = *stream;
  // libzip reads an entry's compressed data a few KiB at a time, seeking
  // before each read; a large stdio buffer turns that into few system calls.
  // (glibc ignores the size unless it is given the buffer itself).
  auto read_buffer = std::make_unique<char[]>(kReadBufferSize);
  std::setvbuf(file, read_buffer.get(), _IOFBF, kReadBufferSize);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
  if (!source) {
    std::fclose(file);
    return fail(take_error_text(error, describe));
  }
  zip_error_fini(&error);
  auto opened = open_zip(source, flags, describe);
  if (!opened) return opened;
  opened->read_buffer_ = std::move(read_buffer);
  return opened;
}

}  // namespace wexen::platform
