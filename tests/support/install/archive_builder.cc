#include "support/install/archive_builder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>

// Laying out files and patching bytes; making archives is the platform
// file's part (archive_builder_<platform>.cc).
namespace wexen::test::install {

namespace fs = std::filesystem;

namespace {

std::mutex links_mutex;
std::map<fs::path, std::string> links;

}  // namespace

std::optional<std::string> remembered_link(const fs::path& path) {
  const std::lock_guard lock(links_mutex);
  const auto found = links.find(path);
  if (found == links.end()) return std::nullopt;
  return found->second;
}

void write_file(const fs::path& file, const std::string& data) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << data;
}

void write_tree(const fs::path& root, const std::vector<TreeItem>& items) {
  for (const auto& item : items) {
    const fs::path path = root / item.path;
    if (item.path.ends_with('/')) {
      fs::create_directories(path);
      continue;
    }
    fs::create_directories(path.parent_path());
    if (item.link) {
      std::error_code error;
      fs::create_symlink(*item.link, path, error);
      if (error) {
        // A placeholder keeps the name in folder listings.
        write_file(path, "");
        const std::lock_guard lock(links_mutex);
        links[path] = *item.link;
      }
      continue;
    }
    write_file(path, item.data);
    fs::permissions(path, static_cast<fs::perms>(item.mode));
  }
}

void flip_byte(const fs::path& file, std::uint64_t offset, unsigned char mask) {
  std::fstream stream(file, std::ios::binary | std::ios::in | std::ios::out);
  stream.seekg(static_cast<std::streamoff>(offset));
  const char byte = static_cast<char>(stream.get() ^ mask);
  stream.seekp(static_cast<std::streamoff>(offset));
  stream.put(byte);
}

void set_byte(const fs::path& file, std::uint64_t offset, unsigned char value) {
  std::fstream stream(file, std::ios::binary | std::ios::in | std::ios::out);
  stream.seekp(static_cast<std::streamoff>(offset));
  stream.put(static_cast<char>(value));
}

void set_field(const fs::path& file, std::uint64_t offset, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    set_byte(file, offset + i, static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
  }
}

RecordOffsets record_offsets(const fs::path& archive, std::size_t index) {
  std::ifstream in(archive, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto field = [&](std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
      value = (value << 8) | static_cast<unsigned char>(data.at(at + i));
    }
    return value;
  };
  const std::size_t end = data.rfind("PK\x05\x06");
  EXPECT_NE(end, std::string::npos) << "no end record in " << archive;
  std::uint64_t at = field(end + 16, 4);
  for (std::size_t i = 0; i < index; ++i) {
    at += 46 + field(at + 28, 2) + field(at + 30, 2) + field(at + 32, 2);
  }
  return {at, field(at + 42, 4)};
}

}  // namespace wexen::test::install
