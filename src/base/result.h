#pragma once

#include <expected>
#include <string>
#include <utility>

namespace wexen {

// Every failure in the launcher is one message string meant for the player
// (or, for OS errors, the system's text); there is no error object. `E` is
// something else only where a caller branches on why a step ended (an
// install's cancel, for one).
//
// A std::expected that the compiler does not let a caller drop: a result
// that is not wanted is cast to void, with the reason beside it.
template <typename T, typename E = std::string>
class [[nodiscard]] Result : public std::expected<T, E> {
 public:
  using Base = std::expected<T, E>;
  using Base::Base;
  using Base::operator=;

  Result() = default;
  Result(const Base& other) : Base(other) {}
  Result(Base&& other) : Base(std::move(other)) {}
};

// Success without a value.
using Status = Result<void>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

}  // namespace wexen

// Propagation, for the common case of passing a failure on unchanged.
//
// WEXEN_TRY(name, expression) declares `name` as the result of `expression`
// and returns its error from the calling function when it failed; past it,
// `*name` is the value.
#define WEXEN_TRY(name, expression) \
  auto name = (expression);         \
  if (!name) return std::unexpected(std::move(name).error())

// WEXEN_TRY_STATUS(expression) returns the error of `expression` from the
// calling function when it failed, and otherwise goes on.
#define WEXEN_TRY_STATUS(expression)                                 \
  do {                                                               \
    if (auto wexen_try_status_ = (expression); !wexen_try_status_) { \
      return std::unexpected(std::move(wexen_try_status_).error());  \
    }                                                                \
  } while (false)
