#include <gtest/gtest.h>

// windows.h before every other Windows header.
#include <windows.h>

#include <winioctl.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <list>
#include <optional>
#include <set>
#include <sstream>

#include "platform/path_text.h"
#include "support/install/archive_builder.h"

// The Windows build has neither Info-ZIP nor Python: archives are written
// with libzip, which writes every entry exactly as it is asked to (raw
// names, methods, Unix modes), and the zip64 rewrites are done here.
namespace wexen::test::install {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::uint64_t get(const std::string& data, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(data[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

void put(std::string& data, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    data[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

std::string le(std::uint64_t value, int bytes) {
  std::string out(static_cast<std::size_t>(bytes), '\0');
  put(out, 0, value, bytes);
  return out;
}

// An archive being written; the test fails when libzip refuses anything.
class Writer {
 public:
  explicit Writer(const fs::path& archive) : path_(archive) {
    int error = 0;
    archive_ =
        zip_open(platform::utf8_from_path(archive).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive_, nullptr) << "zip_open failed: " << error;
  }
  ~Writer() {
    if (archive_ != nullptr && zip_close(archive_) != 0) {
      ADD_FAILURE() << "zip_close: " << zip_strerror(archive_);
      zip_discard(archive_);
      return;
    }
    if (renamed_.empty()) return;
    std::string data = read_all(path_);
    for (const auto& [stored, name] : renamed_) {
      for (std::size_t at = data.find(stored); at != std::string::npos;
           at = data.find(stored, at + 1)) {
        data.replace(at, stored.size(), name);
      }
    }
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << data;
  }

  // Entries added after this are encrypted with the traditional PKWARE
  // cipher, as Info-ZIP's -e -P does.
  void encrypt_with(std::string password) { password_ = std::move(password); }

  void add(const std::string& name, const std::string& data, bool deflate,
           std::optional<unsigned> unix_mode) {
    if (archive_ == nullptr) return;
    // libzip reads the data when the archive is closed.
    data_.push_back(data);
    zip_source_t* source = zip_source_buffer(archive_, data_.back().data(), data_.back().size(), 0);
    // libzip keeps names unique; a repeated name is written under a stand-in
    // of the same length and put back once the archive is closed.
    std::string stored = name;
    if (!names_.insert(name).second && !name.empty()) {
      stored.back() = static_cast<char>(1 + renamed_.size() % 30);
      renamed_.emplace_back(stored, name);
    }
    const zip_int64_t index =
        zip_file_add(archive_, stored.c_str(), source, ZIP_FL_ENC_GUESS | ZIP_FL_OVERWRITE);
    if (index < 0) {
      zip_source_free(source);
      ADD_FAILURE() << "zip_file_add " << name << ": " << zip_strerror(archive_);
      return;
    }
    const auto at = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(archive_, at, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    zip_file_set_mtime(archive_, at, 1704067200, 0);
    zip_file_set_external_attributes(archive_, at, 0, ZIP_OPSYS_UNIX,
                                     unix_mode ? (*unix_mode << 16) : 0);
    if (password_ && !name.ends_with('/') &&
        zip_file_set_encryption(archive_, at, ZIP_EM_TRAD_PKWARE, password_->c_str()) != 0) {
      ADD_FAILURE() << "zip_file_set_encryption: " << zip_strerror(archive_);
    }
  }

 private:
  fs::path path_;
  zip_t* archive_ = nullptr;
  std::set<std::string> names_;
  std::vector<std::pair<std::string, std::string>> renamed_;  // (stand-in, name)
  std::list<std::string> data_;
  std::optional<std::string> password_;
};

// The archive path of `path` below `root`, with "/" between names.
std::string member_name(const fs::path& root, const fs::path& path) {
  return platform::utf8_from_path(path.lexically_relative(root).generic_wstring());
}

void add_member(Writer& writer, const fs::path& root, const fs::path& path, bool deflate,
                bool recurse, bool links) {
  // Info-ZIP's -y: a link is stored as a link entry holding its target.
  if (auto target = remembered_link(path); target && links) {
    writer.add(member_name(root, path), *target, false, 0120777);
    return;
  }
  if (fs::is_directory(path)) {
    // "." stands for the folder's content, as Info-ZIP reads it.
    if (path != root) writer.add(member_name(root, path) + "/", "", false, 040755);
    if (!recurse) return;
    std::vector<fs::path> children;
    for (const auto& entry : fs::directory_iterator(path)) children.push_back(entry.path());
    std::sort(children.begin(), children.end());
    for (const auto& child : children) add_member(writer, root, child, deflate, recurse, links);
    return;
  }
  writer.add(member_name(root, path), read_all(path), deflate, 0100644);
}

// As the Linux helper's Python rewrite: every entry's local header offset
// moves into a zip64 extra field; with a shift the entries are also copied
// that far into the file (a hole before them) behind zip64 end records.
void rewrite_with_zip64_directory(const fs::path& archive, std::uint64_t shift) {
  const std::string data = read_all(archive);
  const std::size_t end = data.rfind(std::string("PK\x05\x06", 4));
  ASSERT_NE(end, std::string::npos);
  const std::uint64_t count = get(data, end + 10, 2);
  const std::uint64_t offset = get(data, end + 16, 4);
  std::string directory;
  std::size_t at = offset;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::string header = data.substr(at, 46);
    const std::size_t name_length = get(header, 28, 2);
    const std::size_t extra_length = get(header, 30, 2);
    const std::size_t comment_length = get(header, 32, 2);
    const std::string name = data.substr(at + 46, name_length);
    std::string extra = data.substr(at + 46 + name_length, extra_length);
    const std::string comment = data.substr(at + 46 + name_length + extra_length, comment_length);
    const std::uint64_t local = get(header, 42, 4);
    extra += le(1, 2) + le(8, 2) + le(local + shift, 8);
    put(header, 30, extra.size(), 2);
    put(header, 42, 0xFFFFFFFF, 4);
    directory += header + name + extra + comment;
    at += 46 + name_length + extra_length + comment_length;
  }
  if (shift == 0) {
    std::string tail = data.substr(end);
    put(tail, 12, directory.size(), 4);
    std::ofstream(archive, std::ios::binary | std::ios::trunc)
        << data.substr(0, offset) << directory << tail;
    return;
  }
  const std::uint64_t directory_at = shift + offset;
  const std::uint64_t record_at = directory_at + directory.size();
  std::string tail_bytes = data.substr(0, offset) + directory;
  tail_bytes += le(0x06064b50, 4) + le(44, 8) + le(45, 2) + le(45, 2) + le(0, 4) + le(0, 4) +
                le(count, 8) + le(count, 8) + le(directory.size(), 8) + le(directory_at, 8);
  tail_bytes += le(0x07064b50, 4) + le(0, 4) + le(record_at, 8) + le(1, 4);
  tail_bytes += le(0x06054b50, 4) + le(0, 2) + le(0, 2) + le(count, 2) + le(count, 2) +
                le(directory.size(), 4) + le(0xFFFFFFFF, 4) + le(0, 2);
  // The system's own calls: the C runtime's streams seek with 32-bit
  // offsets. The file is made sparse so that the gap takes no disk.
  const HANDLE file = CreateFileW(archive.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD ignored = 0;
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
  SetEndOfFile(file);
  position.QuadPart = static_cast<LONGLONG>(shift);
  SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file, tail_bytes.data(), static_cast<DWORD>(tail_bytes.size()), &written, nullptr);
  CloseHandle(file);
  ASSERT_TRUE(ok && written == tail_bytes.size());
}

// Marks every file entry as compressed with `method` in both its headers,
// for methods this libzip cannot write: the reader refuses such an entry
// before reading its data.
void set_method(const fs::path& archive, std::uint64_t method) {
  std::string data = read_all(archive);
  const std::size_t end = data.rfind(std::string("PK\x05\x06", 4));
  ASSERT_NE(end, std::string::npos);
  std::size_t at = get(data, end + 16, 4);
  for (std::uint64_t i = 0, count = get(data, end + 10, 2); i < count; ++i) {
    const std::size_t name_length = get(data, at + 28, 2);
    if (data[at + 46 + name_length - 1] != '/') {
      put(data, at + 10, method, 2);
      put(data, get(data, at + 42, 4) + 8, method, 2);
    }
    at += 46 + name_length + get(data, at + 30, 2) + get(data, at + 32, 2);
  }
  std::ofstream(archive, std::ios::binary | std::ios::trunc) << data;
}

}  // namespace

void move_beyond_4gib(const fs::path& archive) {
  rewrite_with_zip64_directory(archive, (std::uint64_t{1} << 32) + 4096);
}

void move_offsets_to_zip64_fields(const fs::path& archive) {
  rewrite_with_zip64_directory(archive, 0);
}

// Info-ZIP's options as the tests use them: "-r" recurses into folders, "-0"
// stores instead of deflating, "-y" stores links as links, "-e -P <word>"
// encrypts, "-Z bzip2" marks entries as bzip2, "-fz" puts offsets in zip64
// fields.
void info_zip(const fs::path& root, const fs::path& archive,
              const std::vector<std::string>& options, const std::vector<std::string>& members) {
  const auto has = [&](const char* option) {
    return std::find(options.begin(), options.end(), option) != options.end();
  };
  const auto value_of = [&](const char* option) -> std::optional<std::string> {
    const auto found = std::find(options.begin(), options.end(), option);
    if (found == options.end() || found + 1 == options.end()) return std::nullopt;
    return *(found + 1);
  };
  {
    Writer writer(archive);
    if (has("-e")) writer.encrypt_with(value_of("-P").value_or(""));
    for (const auto& member : members) {
      const fs::path path = (root / platform::path_from_utf8(member)).lexically_normal();
      add_member(writer, root.lexically_normal(), path, !has("-0"), has("-r"), has("-y"));
    }
  }
  if (value_of("-Z") == "bzip2") set_method(archive, 12);
  if (has("-fz")) rewrite_with_zip64_directory(archive, 0);
}

void python_zip(const fs::path& archive, const std::vector<RawEntry>& entries,
                std::uint64_t macosx_padding) {
  Writer writer(archive);
  for (const auto& entry : entries) {
    writer.add(entry.name, entry.data, entry.deflate, entry.unix_mode);
  }
  for (std::uint64_t i = 0; i < macosx_padding; ++i) {
    writer.add("__MACOSX/" + std::to_string(i), "", false, std::nullopt);
  }
}

EntryOffsets entry_offsets(const fs::path& archive, const std::string& name) {
  const std::string data = read_all(archive);
  const std::size_t end = data.rfind(std::string("PK\x05\x06", 4));
  EntryOffsets offsets{};
  if (end == std::string::npos) {
    ADD_FAILURE() << "not an archive";
    return offsets;
  }
  std::size_t at = get(data, end + 16, 4);
  for (std::uint64_t i = 0, count = get(data, end + 10, 2); i < count; ++i) {
    const std::size_t name_length = get(data, at + 28, 2);
    const std::size_t extra_length = get(data, at + 30, 2);
    const std::size_t comment_length = get(data, at + 32, 2);
    if (data.compare(at + 46, name_length, name) == 0 && name_length == name.size()) {
      offsets.local_header = get(data, at + 42, 4);
      const std::size_t local = offsets.local_header;
      offsets.data = local + 30 + get(data, local + 26, 2) + get(data, local + 28, 2);
      return offsets;
    }
    at += 46 + name_length + extra_length + comment_length;
  }
  ADD_FAILURE() << "no entry " << name;
  return offsets;
}

}  // namespace wexen::test::install
