#include "update/file_digest.h"

#include <sodium.h>

#include <fstream>
#include <vector>

namespace wexen::update {
namespace {

static_assert(sizeof(crypto_generichash_state) <= 384 && alignof(crypto_generichash_state) <= 64);

crypto_generichash_state* state_of(std::array<unsigned char, 384>& storage) {
  return reinterpret_cast<crypto_generichash_state*>(storage.data());
}

}  // namespace

DigestBuilder::DigestBuilder() {
  crypto_generichash_init(state_of(state_), nullptr, 0, Digest().size());
}

void DigestBuilder::add(std::span<const std::uint8_t> bytes) {
  crypto_generichash_update(state_of(state_), bytes.data(), bytes.size());
}

Digest DigestBuilder::finish() {
  Digest digest{};
  crypto_generichash_final(state_of(state_), digest.data(), digest.size());
  return digest;
}

Result<Digest> file_digest(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("The update installer could not be read back");
  DigestBuilder digest;
  std::vector<std::uint8_t> chunk(64 * 1024);
  while (in) {
    in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    digest.add(std::span(chunk).first(static_cast<std::size_t>(in.gcount())));
  }
  if (in.bad()) return fail("The update installer could not be read back");
  return digest.finish();
}

}  // namespace wexen::update
