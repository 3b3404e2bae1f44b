#pragma once

#include <map>
#include <mutex>
#include <string>

#include "library/installed_game.h"

namespace wexen {

// Game id to record. std::string compares bytes as unsigned values, so the
// map's order is the byte-wise order of the UTF-8 keys ("B" < "a" < "ab").
using LibraryMap = std::map<std::string, InstalledGame>;

// The library and its lock. Every read or change of the map, and every save
// of library.json, happens under `mutex`.
struct Library {
  std::mutex mutex;
  LibraryMap games;
};

}  // namespace wexen
