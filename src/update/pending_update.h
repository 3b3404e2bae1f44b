#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace wexen::update {

// A launcher update found by the last completed check.
struct FoundUpdate {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;        // installer download address
  std::string signature;  // base64 of the minisign signature file
};

struct PendingUpdateSlot {
  std::mutex mutex;
  std::optional<FoundUpdate> update;
  // Counts the checks that stored their outcome here: an install that took
  // the update knows from it whether a newer judgement came in meanwhile.
  std::uint64_t checks_finished = 0;

  // Held for a whole install, so that two installers never run at once.
  std::mutex installing;
};

}  // namespace wexen::update
