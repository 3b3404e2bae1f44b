#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/file_contents.h"

namespace wexen::test {

// Runs a host program (support/host_program.h) with its arguments, its
// input and output on the null device, and waits for it. Returns its exit
// code (-1 when it could not run or was killed). Paths in `argv` are given
// by host_path.
int run_program(const std::vector<std::string>& argv);

// Standard base64 with padding, as the updater's settings and manifests carry
// key and signature files.
std::string base64_encode(std::string_view bytes);

void write_file(const std::filesystem::path& path, std::string_view bytes);

// A throw-away key pair made by the real minisign command of the host, without a
// password, inside `folder` (which the test owns and removes).
class MinisignKeyPair {
 public:
  explicit MinisignKeyPair(std::filesystem::path folder);

  // The updater's public key setting: base64 of the public-key file.
  std::string public_key_base64() const;

  // Signs `file` with minisign: pre-hashed ("ED", minisign's default) or the
  // legacy whole-file form ("Ed"). Returns the signature file's text.
  std::string sign_file(const std::filesystem::path& file, bool prehashed,
                        const std::string& trusted_comment = "wexen test build") const;

  // Signs bytes (written next to the keys first); returns base64 of the
  // signature file, as a manifest carries it.
  std::string sign_bytes_base64(std::string_view bytes, bool prehashed = true) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace wexen::test
