#pragma once

#include <string>

namespace wexen::platform {

// The current user's security identifier as text ("S-1-5-21-..."), or an
// empty text when the process token cannot tell.
std::wstring current_user_sid();

}  // namespace wexen::platform
