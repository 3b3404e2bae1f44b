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
  auto writer = HashingFileWriter::create_unique(dir.path(), "game-", ".part");
  ASSERT_TRUE(writer.has_value()) << writer.error();
  const std::filesystem::path file = (*writer)->path();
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

// Every writer makes a file of its own: nothing that had a name before, a
// file or a link, is written into, and no two writers share a file.
TEST(HashingFileWriter, EveryFileIsNewAndItsOwnersAlone) {
  test::TempDir dir;
  std::ofstream(dir / "game-.part") << "left over from a crash";
  std::ofstream(dir / "target") << "not the launcher's";
  std::filesystem::create_symlink("target", dir / "game-XXXXXX.part");
  auto first = HashingFileWriter::create_unique(dir.path(), "game-", ".part");
  auto second = HashingFileWriter::create_unique(dir.path(), "game-", ".part");
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_TRUE(second.has_value()) << second.error();
  const std::filesystem::path file = (*first)->path();
  EXPECT_NE(file, (*second)->path());
  EXPECT_EQ(file.parent_path(), dir.path());
  EXPECT_TRUE(file.filename().string().starts_with("game-"));
  EXPECT_TRUE(file.filename().string().ends_with(".part"));
  EXPECT_EQ(file.filename().string().size(), std::string("game-XXXXXX.part").size());
  EXPECT_EQ(std::filesystem::status(file).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  ASSERT_TRUE((*second)->write(std::string("second")).has_value());
  EXPECT_EQ((*first)->finish(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
  EXPECT_EQ(read_file(dir / "game-.part"), "left over from a crash");
  EXPECT_EQ(read_file(dir / "target"), "not the launcher's");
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
    auto writer = HashingFileWriter::create_unique(dir.path(), "game-", ".part");
    ASSERT_TRUE(writer.has_value()) << writer.error();
    const std::string block(HashingFileWriter::kBlockBytes, 'x');
    EXPECT_EQ((*writer)->write(block), fail(platform::os_error_text(EFBIG)));
  }
  EXPECT_EQ(HashingFileWriter::create_unique(dir / "missing", "game-", ".part").error(),
            platform::os_error_text(ENOENT));
}

}  // namespace
}  // namespace wexen::install
