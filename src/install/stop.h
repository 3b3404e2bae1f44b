#pragma once

#include <concepts>
#include <expected>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace wexen::install {

// Why a step of an install job that the player can cancel gave no result:
// a failure, with the message the page shows, or the player's cancel, which
// is no failure and has no message (the page sees the phase "cancelled").
class Stop {
 public:
  // A failure. Implicit, so that a step passes on the failures of what it
  // calls with fail(message) as everywhere else.
  Stop(std::string message) : message_(std::move(message)) {}
  static Stop cancel() { return Stop(); }

  bool cancelled() const { return cancelled_; }
  // The failure's message; empty for a cancel.
  const std::string& message() const { return message_; }

  bool operator==(const Stop&) const = default;
  // A failure with exactly this message. A template, so that a std::string
  // and a string literal compare alike, without first becoming a Stop.
  template <typename Text>
  requires std::convertible_to<const Text&, std::string_view>
  bool operator==(const Text& message) const {
    return !cancelled_ && message_ == std::string_view(message);
  }

  // For logs and test output: the message, or "cancelled".
  friend std::ostream& operator<<(std::ostream& out, const Stop& stop) {
    return out << (stop.cancelled_ ? std::string_view("cancelled") : stop.message_);
  }

 private:
  Stop() : cancelled_(true) {}
  bool cancelled_ = false;
  std::string message_;
};

// The result of a step that the player can cancel.
template <typename T>
using Cancellable = Result<T, Stop>;

inline std::unexpected<Stop> cancelled() {
  return std::unexpected<Stop>(Stop::cancel());
}

}  // namespace wexen::install
