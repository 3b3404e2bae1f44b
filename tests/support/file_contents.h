#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace wexen::test {

// The whole file as bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// "key=value" lines of a file that a test program or script wrote.
std::map<std::string, std::string> read_report(const std::filesystem::path& file);

// SHA-256 as 64 lower-case hexadecimal digits, computed in one go, to check
// the launcher's streamed digest against.
std::string sha256_hex(std::string_view bytes);

}  // namespace wexen::test
