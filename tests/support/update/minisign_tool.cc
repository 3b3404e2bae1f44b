#include "support/update/minisign_tool.h"

#include <atomic>
#include <fstream>
#include <stdexcept>

#include "support/host_program.h"

namespace wexen::test {

int run_program(const std::vector<std::string>& argv) {
  return run_host_program(argv);
}

std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  auto byte = [&bytes](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned value = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(value >> shift) & 63];
  }
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    const unsigned value = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
    out += kAlphabet[(value >> 18) & 63];
    out += kAlphabet[(value >> 12) & 63];
    out += rest == 2 ? kAlphabet[(value >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

MinisignKeyPair::MinisignKeyPair(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::filesystem::create_directories(folder_);
  if (run_program({"minisign", "-G", "-W", "-f", "-p", host_path(folder_ / "key.pub"), "-s",
                   host_path(folder_ / "key.sec")}) != 0) {
    throw std::runtime_error("minisign -G failed");
  }
}

std::string MinisignKeyPair::public_key_base64() const {
  return base64_encode(read_file(folder_ / "key.pub"));
}

std::string MinisignKeyPair::sign_file(const std::filesystem::path& file, bool prehashed,
                                       const std::string& trusted_comment) const {
  const std::filesystem::path signature = file.string() + ".minisig";
  std::vector<std::string> argv = {"minisign", "-S",
                                   "-s",       host_path(folder_ / "key.sec"),
                                   "-m",       host_path(file),
                                   "-x",       host_path(signature),
                                   "-t",       trusted_comment};
  if (!prehashed) argv.push_back("-l");
  if (run_program(argv) != 0) throw std::runtime_error("minisign -S failed");
  return read_file(signature);
}

std::string MinisignKeyPair::sign_bytes_base64(std::string_view bytes, bool prehashed) const {
  static std::atomic<int> counter = 0;
  const std::filesystem::path file = folder_ / ("signed-" + std::to_string(counter++) + ".bin");
  write_file(file, bytes);
  return base64_encode(sign_file(file, prehashed));
}

}  // namespace wexen::test
