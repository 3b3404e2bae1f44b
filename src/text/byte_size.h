#pragma once

#include <cstdint>
#include <string>

namespace wexen::text {

// A size for the player to read: "512 bytes", "1.5 kB", "2.1 MB", "3.0 GB",
// "1.2 TB" (decimal units with one decimal, as file managers show them).
std::string byte_size_text(std::uint64_t bytes);

}  // namespace wexen::text
