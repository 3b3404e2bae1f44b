#pragma once

#include <string_view>

#include "base/result.h"
#include "base/settings.h"

namespace wexen::app {

// The grant check of one call from a page: `page_url` is the calling page's
// address as the bridge read it. Pages under the app scheme are the
// launcher's own; every other page is judged by its address. Failure:
// "Command " + command + " not allowed by ACL".
Status check_page_call(const Settings& settings, std::string_view command,
                       std::string_view window_label, std::string_view page_url);

}  // namespace wexen::app
