#include "support/install/archive_builder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/file_contents.h"
#include "support/host_program.h"

namespace wexen::test::install {

namespace fs = std::filesystem;

namespace {

std::string hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

// Runs make_archive.py with `arguments` (paths among them already given by
// host_path); what it says goes into the test's failure.
void run_script(const fs::path& archive, std::vector<std::string> arguments) {
  ASSERT_TRUE(host_programs_available()) << "the archives are made by the host's Python";
  const fs::path script = fs::path(WEXEN_SOURCE_DIR) / "tests/support/install/make_archive.py";
  arguments.insert(arguments.begin(), {host_python3(), host_path(script)});
  const fs::path output = fs::path(archive).concat(".out");
  const int status = run_host_program(arguments, output);
  const std::string text = read_file(output);
  std::error_code ignored;
  fs::remove(output, ignored);
  ASSERT_EQ(status, 0) << "make_archive.py " << arguments[2] << " failed: " << text;
}

void zip_request(const fs::path& archive, const nlohmann::json& request) {
  const fs::path request_file = fs::path(archive).concat(".json");
  write_file(request_file, request.dump());
  run_script(archive, {"zip", host_path(request_file), host_path(archive)});
  std::error_code ignored;
  fs::remove(request_file, ignored);
}

std::uint64_t field(const std::string& data, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(data.at(at + static_cast<std::size_t>(i)));
  }
  return value;
}

}  // namespace

void zip_tree(const fs::path& archive, const std::vector<TreeItem>& items,
              const std::vector<std::string>& options, const std::vector<std::string>& members) {
  nlohmann::json tree = nlohmann::json::array();
  for (const auto& item : items) {
    tree.push_back({{"path", item.path},
                    {"data", hex(item.data)},
                    {"mode", item.mode},
                    {"link", item.link ? nlohmann::json(*item.link) : nlohmann::json(nullptr)}});
  }
  zip_request(archive, {{"tree", tree}, {"options", options}, {"members", members}});
}

void zip_entries(const fs::path& archive, const std::vector<RawEntry>& entries,
                 std::uint64_t macosx_padding) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& entry : entries) {
    list.push_back(
        {{"name", entry.name},
         {"data", hex(entry.data)},
         {"deflate", entry.deflate},
         {"mode", entry.unix_mode ? nlohmann::json(*entry.unix_mode) : nlohmann::json(nullptr)}});
  }
  zip_request(archive, {{"entries", list}, {"padding", macosx_padding}});
}

void move_offsets_to_zip64_fields(const fs::path& archive) {
  run_script(archive, {"zip64-offsets", host_path(archive)});
}

void move_beyond_4gib(const fs::path& archive) {
  run_script(archive,
             {"shift", host_path(archive), std::to_string((std::uint64_t{1} << 32) + 4096)});
}

void write_file(const fs::path& file, const std::string& data) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << data;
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
  const std::string data = read_file(archive);
  const std::size_t end = data.rfind("PK\x05\x06");
  EXPECT_NE(end, std::string::npos) << "no end record in " << archive;
  if (end == std::string::npos) return {};
  std::uint64_t at = field(data, end + 16, 4);
  for (std::size_t i = 0; i < index; ++i) {
    at += 46 + field(data, at + 28, 2) + field(data, at + 30, 2) + field(data, at + 32, 2);
  }
  return {at, field(data, at + 42, 4)};
}

EntryOffsets entry_offsets(const fs::path& archive, const std::string& name) {
  const std::string data = read_file(archive);
  const std::size_t end = data.rfind("PK\x05\x06");
  EXPECT_NE(end, std::string::npos) << "no end record in " << archive;
  if (end == std::string::npos) return {};
  std::uint64_t at = field(data, end + 16, 4);
  for (std::uint64_t i = 0, count = field(data, end + 10, 2); i < count; ++i) {
    const std::uint64_t name_length = field(data, at + 28, 2);
    if (data.compare(at + 46, name_length, name) == 0 && name_length == name.size()) {
      const std::uint64_t local = field(data, at + 42, 4);
      return {local, local + 30 + field(data, local + 26, 2) + field(data, local + 28, 2)};
    }
    at += 46 + name_length + field(data, at + 30, 2) + field(data, at + 32, 2);
  }
  ADD_FAILURE() << "no entry " << name << " in " << archive;
  return {};
}

}  // namespace wexen::test::install
