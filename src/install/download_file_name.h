#pragma once

#include <string>
#include <string_view>

#include "url/url.h"

namespace wexen::install {

// The file name under which a download that is not a ZIP archive is stored:
// the last segment of the address's path as written (percent escapes kept),
// every character outside [A-Za-z0-9._-] replaced by "_"; "game" when that
// leaves nothing usable, or on a Windows file system a device name or a name
// ending in ".". Never empty and never hidden.
std::string download_file_name(std::string_view url_path);
std::string download_file_name(const url::Url& url);

}  // namespace wexen::install
