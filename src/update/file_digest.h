#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>

#include "base/result.h"

namespace wexen::update {

// BLAKE2b-256 of some bytes: tells whether a file still holds the bytes
// that were written into it.
using Digest = std::array<std::uint8_t, 32>;

class DigestBuilder {
 public:
  DigestBuilder();
  void add(std::span<const std::uint8_t> bytes);
  Digest finish();

 private:
  // libsodium's BLAKE2b state, kept here without its header.
  alignas(64) std::array<unsigned char, 384> state_;
};

// The digest of a whole file. Failure: the OS error text.
Result<Digest> file_digest(const std::filesystem::path& file);

}  // namespace wexen::update
