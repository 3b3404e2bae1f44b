#pragma once

#include <memory>
#include <span>
#include <string>

namespace wexen::install {

// SHA-256 of bytes fed piece by piece, as they are written, so that a
// download is never read a second time for its digest.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void update(std::span<const char> bytes);
  // 64 lowercase hexadecimal digits, most significant first. Call once.
  std::string finish_hex();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace wexen::install
