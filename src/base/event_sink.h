#pragma once

#include <string>
#include <string_view>

namespace wexen {

// Where events for the pages go: the window's pages in the launcher, a
// recorder in tests. The payload is JSON text with members in their order.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // Failures to deliver are the sink's business; callers ignore them.
  virtual void emit(std::string_view event, const std::string& payload_json) = 0;
};

}  // namespace wexen
