#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "library/game_id.h"
#include "url/url.h"

namespace wexen::install {

// The arguments of install_game once they have been checked: what one
// install job carries from the download to the library record. The job owns
// its copy; the verification step receives another.
// The id and the version are identifiers, checked once where the page's
// arguments come in; everything after builds paths from them unchecked.
struct InstallRequest {
  library::GameId game_id;
  std::string slug = {};  // obeys the identifier rule; names no folder
  std::string title = {};
  library::Version version;
  url::Url url = {};  // parsed and found allowed as a download address
  std::optional<std::uint64_t> size = std::nullopt;  // archive size announced by the page, bytes
  std::optional<std::string> sha256 = std::nullopt;  // expected digest as the page sent it
  std::optional<std::string> launch = std::nullopt;  // launch path hint, already normalised
};

}  // namespace wexen::install
