#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace wexen::update {

using MinisignKeyId = std::array<std::uint8_t, 8>;

// The key line of a minisign public-key file: algorithm "Ed", key id and
// Ed25519 public key.
struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

// A minisign signature file. `prehashed` is the "ED" algorithm, which signs
// the BLAKE2b-512 digest of the file instead of the file itself ("Ed").
struct MinisignSignature {
  bool prehashed = false;
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;                      // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};  // over signature + trusted comment
};

// Reads the updater's public key setting: base64 of the two-line public-key
// file ("untrusted comment: ..." and the key line).
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_text);

// Reads a signature text: base64 of the four-line signature file.
Result<MinisignSignature> parse_minisign_signature(std::string_view base64_text);

// Checks the key id, the signature over `data` and the global signature over
// the trusted comment, so that neither the file nor the comment can change.
Status verify_minisign(std::span<const std::uint8_t> data, const MinisignSignature& signature,
                       const MinisignPublicKey& key);

// The same for a file, read piece by piece: a prehashed signature never
// needs the whole file in memory (the legacy form signs the file itself and
// does).
Status verify_minisign_file(const std::filesystem::path& file, const MinisignSignature& signature,
                            const MinisignPublicKey& key);

// All of the above: what the updater runs on a downloaded installer.
Status verify_update_signature(std::span<const std::uint8_t> data,
                               std::string_view signature_base64, std::string_view pubkey_base64);

Status verify_update_signature_file(const std::filesystem::path& file,
                                    std::string_view signature_base64,
                                    std::string_view pubkey_base64);

}  // namespace wexen::update
