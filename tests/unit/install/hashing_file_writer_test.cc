#include "install/hashing_file_writer.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os_error.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"

namespace wexen::install {
namespace {

using test::read_file;
using test::sha256_hex;

TEST(HashingFileWriter, FileAndDigestHoldEveryByteInOrder) {
  test::TempDir dir;
  // More blocks than the writer ever holds, in pieces of many sizes, some
  // larger than a block, with flushes in between.
  std::string data;
  for (std::size_t i = 0; data.size() < 10 * HashingFileWriter::kBlockBytes + 12345; ++i) {
    data += static_cast<char>((i * 131 + i / 7) & 0xff);
  }
  const std::filesystem::path file = dir / "game.part";
  auto writer = HashingFileWriter::create(file);
  ASSERT_TRUE(writer.has_value()) << writer.error();
  EXPECT_EQ((*writer)->path(), file);
  std::size_t at = 0;
  for (std::size_t round = 0; at < data.size(); ++round) {
    const std::size_t n =
        std::min(data.size() - at,
                 round % 5 == 4 ? 3 * HashingFileWriter::kBlockBytes / 2 : 16384 + round % 977);
    ASSERT_TRUE((*writer)->write(std::span(data).subspan(at, n)).has_value());
    at += n;
    if (round % 13 == 0) {
      ASSERT_TRUE((*writer)->flush().has_value());
      EXPECT_EQ(std::filesystem::file_size(file), at);
    }
  }
  const auto digest = (*writer)->finish();
  ASSERT_TRUE(digest.has_value()) << digest.error();
  EXPECT_EQ(*digest, sha256_hex(data));
  EXPECT_EQ(read_file(file), data);
}

// Whatever held the name before, a file left by a crash (of any mode) or a
// link, is replaced by a new file of the owner's alone, never written into.
TEST(HashingFileWriter, ReplacesWhateverHeldTheName) {
  test::TempDir dir;
  const std::filesystem::path file = dir / "game.part";
  std::ofstream(dir / "target") << "not the launcher's";
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "link" : "file");
    if (link) {
      std::filesystem::create_symlink("target", file);
    } else {
      std::ofstream(file) << "left over from a crash";
      std::filesystem::permissions(file, std::filesystem::perms::all);
    }
    auto writer = HashingFileWriter::create(file);
    ASSERT_TRUE(writer.has_value()) << writer.error();
    ASSERT_TRUE((*writer)->write(std::string("new")).has_value());
    EXPECT_EQ((*writer)->finish(), sha256_hex("new"));
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_EQ(read_file(file), "new");
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(read_file(dir / "target"), "not the launcher's");
    std::filesystem::remove(file);
  }
}

// Restores the file size limit and the signal it raises when the test ends.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : old_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  void (*old_handler_)(int);
};

TEST(HashingFileWriter, WriteFailuresGiveTheSystemText) {
  test::TempDir dir;
  {
    // A file the system lets grow to half a block takes no whole block.
    const FileSizeLimit limit(HashingFileWriter::kBlockBytes / 2);
    auto writer = HashingFileWriter::create(dir / "game.part");
    ASSERT_TRUE(writer.has_value()) << writer.error();
    const std::string block(HashingFileWriter::kBlockBytes, 'x');
    EXPECT_EQ((*writer)->write(block), fail(platform::os_error_text(EFBIG)));
  }
  EXPECT_EQ(HashingFileWriter::create(dir / "missing" / "game.part").error(),
            platform::os_error_text(ENOENT));
}

}  // namespace
}  // namespace wexen::install
