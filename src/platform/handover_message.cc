#include "platform/handover_message.h"

namespace wexen::platform {

std::string encode_handover(const Handover& handover) {
  std::string data = handover.cwd;
  data.push_back('\0');
  for (const auto& arg : handover.args) {
    data += arg;
    data.push_back('\0');
  }
  return data;
}

Handover decode_handover(const std::string& data) {
  Handover handover;
  std::size_t start = 0;
  bool first = true;
  while (start < data.size()) {
    std::size_t end = data.find('\0', start);
    if (end == std::string::npos) end = data.size();
    std::string part = data.substr(start, end - start);
    if (first) {
      handover.cwd = std::move(part);
      first = false;
    } else {
      handover.args.push_back(std::move(part));
    }
    start = end + 1;
  }
  return handover;
}

}  // namespace wexen::platform
