#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/single_instance.h"

namespace wexen::platform {

// The hand-over's timing and limits, the same on every system: a second
// start looks for the running instance up to 40 times 25 ms apart and gives
// it at most 10 s to take the message and answer with one byte.
inline constexpr int kHandoverLookAttempts = 40;
inline constexpr auto kHandoverLookInterval = std::chrono::milliseconds(25);
inline constexpr auto kHandoverLimit = std::chrono::seconds(10);
// Arguments and a folder name; anything larger is not a hand-over.
inline constexpr std::uint32_t kHandoverMaxBytes = 1 << 20;
inline constexpr char kHandoverAck = '1';

// What a second start sends the running instance, on every system: the
// working folder, then each argument, each ended by '\0'.
std::string encode_handover(const Handover& handover);
Handover decode_handover(const std::string& data);

}  // namespace wexen::platform
