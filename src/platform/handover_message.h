#pragma once

#include <string>

#include "platform/single_instance.h"

namespace wexen::platform {

// What a second start sends the running instance, on every system: the
// working folder, then each argument, each ended by '\0'.
std::string encode_handover(const Handover& handover);
Handover decode_handover(const std::string& data);

}  // namespace wexen::platform
