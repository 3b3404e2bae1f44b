#pragma once

#include <string>

#include "url/url.h"

namespace wexen::app {

// The address handed to the system's default program for a navigation that
// opens outside. Web addresses go as they are. A mail address is rebuilt
// with only its recipients and its "cc", "subject" and "body" fields (names
// in any case; values percent-encoded anew): a page must not make the mail
// program attach the player's files, add hidden recipients or set other
// headers.
std::string outside_address(const url::Url& url);

}  // namespace wexen::app
