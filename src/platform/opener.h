#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

namespace wexen::platform {

// Hands addresses and folders to the desktop: the system's default browser or
// mail program, and the file manager. Nothing here waits for the program that
// it starts. Virtual so that tests can record what would have been opened.
class Opener {
 public:
  virtual ~Opener() = default;

  // Opens `url` (full address text) in the system's default program. Fails
  // only when the helper cannot be started; what it does afterwards is the
  // desktop's business. Failure: the OS error text.
  virtual Status open_url(const std::string& url);

  // Shows `path` selected in its parent folder in the file manager; when no
  // file manager answers, opens the parent folder instead.
  virtual Status reveal(const std::filesystem::path& path);
};

}  // namespace wexen::platform
