#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "library/validate_id.h"

namespace wexen::library {

// A text that has passed the identifier rule under its kind's label, so it
// can only ever name one plain folder. It is made once, where the text comes
// in from a page; whatever takes it afterwards checks nothing again.
template <typename Kind>
class Identifier {
 public:
  // Fails with "Invalid " + the kind's label.
  static Result<Identifier> make(std::string_view text) {
    WEXEN_TRY_STATUS(validate_id(text, Kind::kLabel));
    return Identifier(std::string(text));
  }

  const std::string& str() const { return text_; }
  operator const std::string&() const { return text_; }

  bool operator==(const Identifier&) const = default;
  auto operator<=>(const Identifier&) const = default;

 private:
  explicit Identifier(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

struct GameIdKind {
  static constexpr std::string_view kLabel = "game id";
};
struct VersionKind {
  static constexpr std::string_view kLabel = "version";
};

// A game's identifier ("Invalid game id"): names the game folder.
using GameId = Identifier<GameIdKind>;
// A game's version ("Invalid version"): names the install folder.
using Version = Identifier<VersionKind>;

}  // namespace wexen::library
