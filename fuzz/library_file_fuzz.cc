// Feeds arbitrary bytes to the reader of library.json. Whatever the reader
// accepts must survive a write and a second read unchanged, and the written
// text must be a fixed point of read-then-write.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "library/library_reader.h"
#include "library/library_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto games = wexen::library::parse_library(bytes);
  if (!games) return 0;
  const std::string text = wexen::library::library_text(*games);
  const auto again = wexen::library::parse_library(text);
  if (!again || *again != *games) __builtin_trap();
  if (wexen::library::library_text(*again) != text) __builtin_trap();
  return 0;
}
