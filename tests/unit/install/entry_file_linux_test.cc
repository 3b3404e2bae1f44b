#include "install/entry_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/os_error.h"
#include "support/file_contents.h"
#include "support/small_tmpfs.h"
#include "support/temp_dir.h"

namespace wexen::install {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1024 * 1024;
// From this size on, a file is written around the page cache where the file
// system allows it.
constexpr std::uint64_t kDirect = 8 * kMiB;

std::string bytes_of(std::uint64_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1103515245 + 12345;
    byte = static_cast<char>(state >> 23);
  }
  return bytes;
}

// How the bytes reach the file: into its own buffer, in steps of `step`
// bytes at most, or through write() in pieces of `step`.
enum class Feed { room, write, both };

// Writes `data` as the extraction does; the first failure, if any.
Status feed(EntryFile& file, const std::string& data, Feed how, std::size_t step) {
  std::size_t at = 0;
  for (std::size_t round = 0; at < data.size(); ++round) {
    const std::span<char> room = file.room();
    const bool into_room = !room.empty() && (how == Feed::room || (how == Feed::both && round % 2));
    const std::size_t n = std::min({data.size() - at, step, into_room ? room.size() : step});
    if (into_room) {
      std::copy_n(data.data() + at, n, room.data());
      WEXEN_TRY_STATUS(file.commit(n));
    } else {
      WEXEN_TRY_STATUS(file.write({data.data() + at, n}));
    }
    at += n;
  }
  return {};
}

Result<EntryFile> create(const fs::path& folder, const std::string& name, std::uint64_t size) {
  WEXEN_TRY(opened, EntryFolder::open(folder));
  return EntryFile::create(*opened, folder / name, 0, size);
}

TEST(EntryFile, LargeFilesHoldEveryByteWhicheverWayTheyAreFed) {
  struct Case {
    std::uint64_t size;
    Feed how;
    std::size_t step;
  };
  // Sizes on both sides of the direct-write threshold, of a whole buffer
  // (1 MiB) and of a whole block (4 KiB); steps that end buffers part way.
  const Case cases[] = {
      {kDirect - 1, Feed::write, 128 * 1024},  {kDirect, Feed::room, 128 * 1024},
      {kDirect + 1, Feed::room, 128 * 1024},   {kDirect + 4096 + 7, Feed::room, 4097},
      {kDirect + 4096, Feed::write, 100000},   {9 * kMiB + 123, Feed::both, 300000},
      {9 * kMiB + 123, Feed::write, 3 * kMiB},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, step " << c.step);
    const std::string data = bytes_of(c.size);
    auto file = create(dir.path(), "pack.pak", c.size);
    ASSERT_TRUE(file.has_value()) << file.error();
    // The temporary folder's file system (ext4 or tmpfs) takes direct writes.
    EXPECT_EQ(!file->room().empty(), c.size >= kDirect);
    ASSERT_TRUE(feed(*file, data, c.how, c.step));
    ASSERT_TRUE(file->close());
    EXPECT_EQ(fs::file_size(dir / "pack.pak"), c.size);
    EXPECT_TRUE(test::read_file(dir / "pack.pak") == data);
  }
}

TEST(EntryFile, FileSystemWithoutDirectWritesTakesLargeFilesThroughThePageCache) {
  test::SmallTmpfs ramfs(0, "ramfs");
  if (!ramfs.mounted()) GTEST_SKIP() << "needs a ramfs of its own: " << ramfs.error();
  const std::string data = bytes_of(kDirect + 5);
  auto file = create(ramfs.path(), "pack.pak", data.size());
  ASSERT_TRUE(file.has_value()) << file.error();
  EXPECT_TRUE(file->room().empty());
  ASSERT_TRUE(feed(*file, data, Feed::write, 128 * 1024));
  ASSERT_TRUE(file->close());
  EXPECT_TRUE(test::read_file(ramfs / "pack.pak") == data);
}

// A disk that fills up part way fails the file with the system's words, at
// the latest when it is closed, and a file given up on before its end is
// dropped without waiting for anything.
TEST(EntryFile, FullDiskFailsLargeFilesInTheSystemsWords) {
  for (const bool close : {true, false}) {
    SCOPED_TRACE(close ? "closed" : "dropped");
    test::SmallTmpfs disk(4 * kMiB);
    if (!disk.mounted()) GTEST_SKIP() << "needs a tmpfs of its own: " << disk.error();
    const std::string data = bytes_of(16 * kMiB);
    auto file = create(disk.path(), "pack.pak", data.size());
    ASSERT_TRUE(file.has_value()) << file.error();
    Status written = feed(*file, data, Feed::room, 128 * 1024);
    if (!close) {
      EXPECT_FALSE(written);
      continue;
    }
    if (written) written = file->close();
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), platform::os_error_text(ENOSPC));
  }
}

}  // namespace
}  // namespace wexen::install
