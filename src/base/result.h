#pragma once

#include <expected>
#include <string>

namespace wexen {

// Every failure in the launcher is one message string meant for the player
// (or, for OS errors, the system's text); there is no error object.
template <typename T>
using Result = std::expected<T, std::string>;

// Success without a value.
using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

}  // namespace wexen
