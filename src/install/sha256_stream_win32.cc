// windows.h before every other Windows header.
#include <windows.h>

#include <bcrypt.h>

#include <new>

#include "install/sha256_stream.h"

namespace wexen::install {

// Windows' own hashing (CNG): the Windows build carries no OpenSSL.
struct Sha256Stream::Context {
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~Context() {
    if (hash != nullptr) BCryptDestroyHash(hash);
  }
};

namespace {

// Opened once for the whole process; it may be shared between threads.
BCRYPT_ALG_HANDLE sha256_algorithm() {
  static const BCRYPT_ALG_HANDLE algorithm = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (!BCRYPT_SUCCESS(
            BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
      return BCRYPT_ALG_HANDLE{nullptr};
    }
    return handle;
  }();
  return algorithm;
}

}  // namespace

Sha256Stream::Sha256Stream() : context_(std::make_unique<Context>()) {
  const BCRYPT_ALG_HANDLE algorithm = sha256_algorithm();
  if (algorithm == nullptr ||
      !BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &context_->hash, nullptr, 0, nullptr, 0, 0))) {
    throw std::bad_alloc();
  }
}

Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::update(std::span<const char> bytes) {
  while (!bytes.empty()) {
    const ULONG chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<ULONG>(bytes.size());
    BCryptHashData(context_->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), chunk,
                   0);
    bytes = bytes.subspan(chunk);
  }
}

std::string Sha256Stream::finish_hex() {
  unsigned char digest[32]{};
  BCryptFinishHash(context_->hash, digest, sizeof digest, 0);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(64);
  for (unsigned char byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0f];
  }
  return hex;
}

}  // namespace wexen::install
