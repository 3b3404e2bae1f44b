#pragma once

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
};

}  // namespace wexen::update
