#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "update/pending_update.h"
#include "update/update_http.h"
#include "update/update_info.h"
#include "update/updater_settings.h"

namespace wexen::update {

// An endpoint with its placeholders ({{current_version}}, {{target}},
// {{arch}}, {{bundle_type}}, also percent-encoded) replaced by this build's
// version, operating system, architecture and package kind.
std::string expand_endpoint(std::string_view endpoint, std::string_view current_version);

// Fetches the update manifest and judges it against the launcher's own
// version. A completed check replaces `pending` with what it
// found (or with nothing); a failed check leaves the slot alone. Never holds
// the slot's lock across the network.
Result<UpdateInfo> check_for_update(PendingUpdateSlot& pending, const UpdaterSettings& settings,
                                    const UpdateHttpOptions& http = {});

// The command: the same check, answered to the page.
Result<UpdateInfo> check_app_update(PendingUpdateSlot& pending, const UpdaterSettings& settings,
                                    const UpdateHttpOptions& http = {});

}  // namespace wexen::update
