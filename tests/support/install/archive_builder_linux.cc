#include "support/install/archive_builder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/host_program.h"
#include "support/process.h"

namespace wexen::test::install {
namespace {

namespace fs = std::filesystem;

// Runs a program from PATH in `folder`; its output goes to `output`. Returns
// the exit status, -1 when it could not run.
int run(const std::vector<std::string>& argv, const fs::path& folder, const fs::path& output) {
  return run_process({.argv = argv, .folder = folder, .output = output});
}

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a tool that writes `archive`; its complaints are kept beside it.
void run_or_fail(const std::vector<std::string>& argv, const fs::path& folder,
                 const fs::path& archive) {
  const fs::path output = fs::path(archive).concat(".out");
  const int status = run(argv, folder, output);
  const std::string text = read_all(output);
  fs::remove(output);
  ASSERT_EQ(status, 0) << argv[0] << " failed: " << text;
}

std::string hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

constexpr const char* kWriter = R"(
import json, sys, zipfile
plan = json.load(open(sys.argv[1]))
with zipfile.ZipFile(sys.argv[2], 'w') as archive:
    for entry in plan['entries']:
        info = zipfile.ZipInfo(entry['name'], (2024, 1, 1, 0, 0, 0))
        info.create_system = 3
        info.compress_type = zipfile.ZIP_DEFLATED if entry['deflate'] else zipfile.ZIP_STORED
        if entry['mode'] is not None:
            info.external_attr = entry['mode'] << 16
        archive.writestr(info, bytes.fromhex(entry['data']))
    for i in range(plan['padding']):
        archive.writestr('__MACOSX/%d' % i, b'')
)";

constexpr const char* kOffsets = R"(
import struct, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    info = archive.getinfo(sys.argv[2])
with open(sys.argv[1], 'rb') as f:
    f.seek(info.header_offset)
    header = f.read(30)
name_length, extra_length = struct.unpack('<HH', header[26:30])
print(info.header_offset, info.header_offset + 30 + name_length + extra_length)
)";

// Rewrites the central directory so that every entry's local header offset
// is given in a zip64 extra field. With a shift (argv[2]) the entries are
// also copied that far into the file and the directory after them, behind
// zip64 end records; the bytes in between are a hole in the file.
constexpr const char* kZip64Directory = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
shift = int(sys.argv[2])
end = data.rfind(b'PK\x05\x06')
count, size, offset = struct.unpack('<HII', data[end + 10:end + 20])
directory = bytearray()
at = offset
for _ in range(count):
    header = bytearray(data[at:at + 46])
    name_length, extra_length, comment_length = struct.unpack('<HHH', header[28:34])
    rest = data[at + 46:at + 46 + name_length + extra_length + comment_length]
    name = rest[:name_length]
    extra = rest[name_length:name_length + extra_length]
    comment = rest[name_length + extra_length:]
    local = struct.unpack('<I', header[42:46])[0]
    extra += struct.pack('<HHQ', 1, 8, local + shift)
    header[30:32] = struct.pack('<H', len(extra))
    header[42:46] = struct.pack('<I', 0xFFFFFFFF)
    directory += header + name + extra + comment
    at += 46 + len(rest)
if shift == 0:
    tail = bytearray(data[end:])
    tail[12:16] = struct.pack('<I', len(directory))
    open(sys.argv[1], 'wb').write(data[:offset] + directory + tail)
    sys.exit(0)
directory_at = shift + offset
record_at = directory_at + len(directory)
with open(sys.argv[1], 'r+b') as f:
    f.truncate(offset)
    f.seek(shift)
    f.write(data[:offset])
    f.write(directory)
    f.write(struct.pack('<IQHHIIQQQQ', 0x06064b50, 44, 45, 45, 0, 0, count, count,
                        len(directory), directory_at))
    f.write(struct.pack('<IIQI', 0x07064b50, 0, record_at, 1))
    f.write(struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, count, count, len(directory),
                        0xFFFFFFFF, 0))
)";

void rewrite_with_zip64_directory(const fs::path& archive, std::uint64_t shift) {
  const fs::path script = fs::path(archive).concat(".zip64.py");
  write_file(script, kZip64Directory);
  run_or_fail({host_python3(), script.string(), archive.string(), std::to_string(shift)},
              archive.parent_path(), archive);
  fs::remove(script);
}

}  // namespace

void move_beyond_4gib(const fs::path& archive) {
  rewrite_with_zip64_directory(archive, (std::uint64_t{1} << 32) + 4096);
}

void move_offsets_to_zip64_fields(const fs::path& archive) {
  rewrite_with_zip64_directory(archive, 0);
}

void info_zip(const fs::path& root, const fs::path& archive,
              const std::vector<std::string>& options, const std::vector<std::string>& members) {
  std::vector<std::string> argv = {"zip", "-q"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(archive.string());
  argv.insert(argv.end(), members.begin(), members.end());
  run_or_fail(argv, root, archive);
}

void python_zip(const fs::path& archive, const std::vector<RawEntry>& entries,
                std::uint64_t macosx_padding) {
  nlohmann::json plan = {{"entries", nlohmann::json::array()}, {"padding", macosx_padding}};
  for (const auto& entry : entries) {
    plan["entries"].push_back(
        {{"name", entry.name},
         {"data", hex(entry.data)},
         {"deflate", entry.deflate},
         {"mode", entry.unix_mode ? nlohmann::json(*entry.unix_mode) : nlohmann::json(nullptr)}});
  }
  const fs::path folder = archive.parent_path();
  const fs::path plan_file = fs::path(archive).concat(".json");
  const fs::path script = fs::path(archive).concat(".py");
  write_file(plan_file, plan.dump());
  write_file(script, kWriter);
  run_or_fail({host_python3(), script.string(), plan_file.string(), archive.string()}, folder,
              archive);
  fs::remove(plan_file);
  fs::remove(script);
}

EntryOffsets entry_offsets(const fs::path& archive, const std::string& name) {
  const fs::path script = fs::path(archive).concat(".offsets.py");
  const fs::path output = fs::path(archive).concat(".offsets");
  write_file(script, kOffsets);
  const int status =
      run({host_python3(), script.string(), archive.string(), name}, archive.parent_path(), output);
  std::istringstream text(read_all(output));
  fs::remove(script);
  fs::remove(output);
  EntryOffsets offsets{};
  text >> offsets.local_header >> offsets.data;
  EXPECT_EQ(status, 0) << "no entry " << name;
  return offsets;
}

}  // namespace wexen::test::install
