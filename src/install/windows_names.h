#pragma once

#include <string>
#include <string_view>

namespace wexen::install {

// Name rules of Windows file systems, pure so that every build checks them;
// the extraction applies them where platform::file_name_rules() says so.

// Whether Windows takes `name` for a device: CON, PRN, AUX, NUL, COM1 to
// COM9 or LPT1 to LPT9 in any case, also followed by spaces or an extension
// ("nul.txt", "Com1 .log").
bool is_windows_device_name(std::string_view name);

// Whether Windows would not store a file under exactly `name`: a device
// name, or a name ending in "." or " " (Windows drops those, so "a." would
// write "a", and "..." the folder itself).
bool is_unsafe_windows_name(std::string_view name);

// Whether any segment of `path` ("/" and "\" both separate) is unsafe on
// Windows; "." and ".." are left to the path checks.
bool has_unsafe_windows_name(std::string_view path);

// The key under which a file system that ignores case finds `path`: letters
// upper-cased by Unicode's simple mapping, as Windows compares names.
// Two UTF-8 paths name the same file there exactly when their keys are equal.
std::string case_insensitive_key(std::string_view path);

}  // namespace wexen::install
