#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "library/installed_game.h"

namespace wexen::library {

// Game id to record. std::string compares bytes as unsigned values, so the
// map's order is the byte-wise order of the UTF-8 keys ("B" < "a" < "ab").
using LibraryMap = std::map<std::string, InstalledGame>;

// The library, its folder and its lock. Every read or change of the map, and
// every save of library.json, happens under `mutex`.
struct Library {
  explicit Library(std::filesystem::path dir) : data_dir(std::move(dir)) {}

  const std::filesystem::path data_dir;  // the application data folder, absolute
  std::mutex mutex;
  LibraryMap games;
};

}  // namespace wexen::library
