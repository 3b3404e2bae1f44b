#include "update/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace wexen::update {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kKeyLineBytes = 2 + 8 + 32;
constexpr std::size_t kSignatureLineBytes = 2 + 8 + 64;

const std::string kBadKey = "The updater public key is not valid: ";
const std::string kBadSignature = "The update signature is not valid: ";

bool init_sodium() {
  // Safe to call from several threads and more than once.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Standard base64 with padding. `ignore` lists characters skipped inside
// the text (line breaks of wrapped base64).
// https://www.rfc-editor.org/rfc/rfc4648#section-4
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text,
                                                       const char* ignore = nullptr) {
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), ignore, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The lines of a decoded file, without line ends ("\n" or "\r\n"); a final
// line end does not start another line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Decodes the outer base64 layer into the text of the file it carries.
std::optional<std::string> decode_file_text(std::string_view base64_text) {
  auto bytes = decode_base64(trim(base64_text), "\r\n");
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

bool starts_with_tag(const std::vector<std::uint8_t>& bytes, std::string_view tag) {
  return bytes.size() >= tag.size() && std::memcmp(bytes.data(), tag.data(), tag.size()) == 0;
}

}  // namespace

// A minisign public key: a comment line, then base64 of the algorithm "Ed",
// the key id and the Ed25519 key.
// https://jedisct1.github.io/minisign/#public-key-format
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_text) {
  auto text = decode_file_text(base64_text);
  if (!text) return fail(kBadKey + "it is not base64 text");
  const std::vector<std::string_view> lines = split_lines(*text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) {
    return fail(kBadKey + "expected a comment line and a key line");
  }
  auto key_line = decode_base64(lines[1]);
  if (!key_line || key_line->size() != kKeyLineBytes) {
    return fail(kBadKey + "the key line is not a base64 minisign key");
  }
  if (!starts_with_tag(*key_line, "Ed")) return fail(kBadKey + "unsupported key algorithm");
  MinisignPublicKey key;
  std::copy_n(key_line->begin() + 2, key.key_id.size(), key.key_id.begin());
  std::copy_n(key_line->begin() + 2 + key.key_id.size(), key.key.size(), key.key.begin());
  return key;
}

// A minisign signature: an untrusted comment, base64 of the algorithm ("Ed"
// signs the file itself, "ED" its BLAKE2b-512 digest), the key id and the
// signature, then the trusted comment and the global signature over the
// signature and that comment.
// https://jedisct1.github.io/minisign/#signature-format
Result<MinisignSignature> parse_minisign_signature(std::string_view base64_text) {
  auto text = decode_file_text(base64_text);
  if (!text) return fail(kBadSignature + "it is not base64 text");
  const std::vector<std::string_view> lines = split_lines(*text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix)) {
    return fail(kBadSignature +
                "expected an untrusted comment, a signature, a trusted comment and a global "
                "signature");
  }

  auto signature_line = decode_base64(lines[1]);
  if (!signature_line || signature_line->size() != kSignatureLineBytes) {
    return fail(kBadSignature + "the signature line is not a base64 minisign signature");
  }
  MinisignSignature signature;
  if (starts_with_tag(*signature_line, "ED")) {
    signature.prehashed = true;
  } else if (!starts_with_tag(*signature_line, "Ed")) {
    return fail(kBadSignature + "unsupported signature algorithm");
  }
  std::copy_n(signature_line->begin() + 2, signature.key_id.size(), signature.key_id.begin());
  std::copy_n(signature_line->begin() + 2 + signature.key_id.size(), signature.signature.size(),
              signature.signature.begin());

  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  auto global = decode_base64(lines[3]);
  if (!global || global->size() != signature.global_signature.size()) {
    return fail(kBadSignature + "the global signature is not 64 bytes of base64");
  }
  std::ranges::copy(*global, signature.global_signature.begin());
  return signature;
}

namespace {

using Digest = std::array<std::uint8_t, crypto_generichash_BYTES_MAX>;

// Checks the key id, the signature over `message` (the file, or its digest
// for a prehashed signature) and the global signature.
Status verify_message(std::span<const std::uint8_t> message, const MinisignSignature& signature,
                      const MinisignPublicKey& key) {
  if (!init_sodium()) return fail("The signature could not be checked: libsodium did not start");
  if (signature.key_id != key.key_id) {
    return fail("The signature was created with a different key than the one provided");
  }
  if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                  key.key.data()) != 0) {
    return fail("The signature verification failed");
  }

  // The global signature binds the trusted comment to this signature.
  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(),
                                  global_message.size(), key.key.data()) != 0) {
    return fail(
        "The trusted comment of the signature was altered: its global signature does "
        "not verify");
  }
  return {};
}

constexpr std::string_view kUnreadableFile = "The downloaded update could not be read back";

}  // namespace

Status verify_minisign(std::span<const std::uint8_t> data, const MinisignSignature& signature,
                       const MinisignPublicKey& key) {
  if (!signature.prehashed) return verify_message(data, signature, key);
  // The signed message is the file's unkeyed BLAKE2b-512 digest.
  if (!init_sodium()) return fail("The signature could not be checked: libsodium did not start");
  Digest digest{};
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, digest.size());
  crypto_generichash_update(&state, data.data(), data.size());
  crypto_generichash_final(&state, digest.data(), digest.size());
  return verify_message(digest, signature, key);
}

Status verify_minisign_file(const std::filesystem::path& file, const MinisignSignature& signature,
                            const MinisignPublicKey& key) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(std::string(kUnreadableFile));
  if (!signature.prehashed) {
    // The legacy form signs the file itself, which the check needs whole.
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    if (in.bad()) return fail(std::string(kUnreadableFile));
    return verify_message(data, signature, key);
  }
  if (!init_sodium()) return fail("The signature could not be checked: libsodium did not start");
  Digest digest{};
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, digest.size());
  std::vector<char> chunk(256 * 1024);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    crypto_generichash_update(&state, reinterpret_cast<const std::uint8_t*>(chunk.data()),
                              static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return fail(std::string(kUnreadableFile));
  crypto_generichash_final(&state, digest.data(), digest.size());
  return verify_message(digest, signature, key);
}

Status verify_update_signature(std::span<const std::uint8_t> data,
                               std::string_view signature_base64, std::string_view pubkey_base64) {
  WEXEN_TRY(key, parse_minisign_public_key(pubkey_base64));
  WEXEN_TRY(signature, parse_minisign_signature(signature_base64));
  return verify_minisign(data, *signature, *key);
}

Status verify_update_signature_file(const std::filesystem::path& file,
                                    std::string_view signature_base64,
                                    std::string_view pubkey_base64) {
  WEXEN_TRY(key, parse_minisign_public_key(pubkey_base64));
  WEXEN_TRY(signature, parse_minisign_signature(signature_base64));
  return verify_minisign_file(file, *signature, *key);
}

}  // namespace wexen::update
