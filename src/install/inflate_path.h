#pragma once

#include <cstdint>

namespace wexen::install {

// How entries' data is unpacked. `fast`: FastEntryStream (libdeflate and
// the launcher's own streaming decoder) where it can serve, libzip (over
// zlib) for the rest and for every entry it refuses; `zlib`: libzip alone.
// Both give the same bytes and the same error texts.
enum class InflatePath : std::uint8_t { fast, zlib };

}  // namespace wexen::install
