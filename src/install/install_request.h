#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "url/url.h"

namespace wexen::install {

// The arguments of install_game once they have been checked: what one
// install job carries from the download to the library record. The job owns
// its copy; the verification step receives another.
struct InstallRequest {
  std::string game_id;
  std::string slug;
  std::string title;
  std::string version;
  url::Url url;                       // parsed and found allowed as a download address
  std::optional<std::uint64_t> size;  // archive size announced by the page, bytes
  std::optional<std::string> sha256;  // expected digest as the page sent it
  std::optional<std::string> launch;  // launch path hint, already normalised
};

}  // namespace wexen::install
