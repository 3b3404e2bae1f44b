#pragma once

#include <string>

namespace wexen::app {

// Whether the store answers at `store_url`: one HEAD request, 4 seconds for
// everything, redirects followed up to 10 times, no user agent of ours. Any
// failure or a 500-599 status means not reachable; every other status,
// 404 and 405 included, means reachable. Blocks; runs off the UI thread.
bool probe_store(const std::string& store_url);

}  // namespace wexen::app
