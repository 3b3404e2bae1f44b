#pragma once

#include <string_view>

#include "app/command_grants.h"
#include "app/own_pages.h"
#include "base/settings.h"

namespace wexen::app {

// Who is calling, from the calling page's address as the bridge read it
// (parsed here, once): one of the launcher's own pages as `served` says the
// shell serves them, a remote page at its parsed address, or a page whose
// address does not parse.
Caller caller_of(std::string_view page_address, const Settings& settings, OwnPagesServed served);

}  // namespace wexen::app
