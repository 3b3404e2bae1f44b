#pragma once

#include <string>
#include <string_view>

namespace wexen::net {

// The registered reason phrase of an HTTP status code ("Not Found" for 404),
// or an empty view for a code that has none.
std::string_view reason_phrase(int status);

// The code and its reason phrase as a player reads them: "404 Not Found", or
// "599 <unknown status code>" for a code without a registered phrase.
std::string status_text(int status);

}  // namespace wexen::net
