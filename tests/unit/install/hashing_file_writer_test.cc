#include "install/hashing_file_writer.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cerrno>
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
  auto writer = HashingFileWriter::create(dir / "game.part");
  ASSERT_TRUE(writer.has_value()) << writer.error();
  std::size_t at = 0;
  for (std::size_t round = 0; at < data.size(); ++round) {
    const std::size_t n =
        std::min(data.size() - at,
                 round % 5 == 4 ? 3 * HashingFileWriter::kBlockBytes / 2 : 16384 + round % 977);
    ASSERT_TRUE((*writer)->write(std::span(data).subspan(at, n)).has_value());
    at += n;
    if (round % 13 == 0) {
      ASSERT_TRUE((*writer)->flush().has_value());
      EXPECT_EQ(std::filesystem::file_size(dir / "game.part"), at);
    }
  }
  const auto digest = (*writer)->finish();
  ASSERT_TRUE(digest.has_value()) << digest.error();
  EXPECT_EQ(*digest, sha256_hex(data));
  EXPECT_EQ(read_file(dir / "game.part"), data);
}

TEST(HashingFileWriter, EmptyFileHasTheEmptyDigest) {
  test::TempDir dir;
  std::ofstream(dir / "game.part") << "left over from a crash";
  auto writer = HashingFileWriter::create(dir / "game.part");
  ASSERT_TRUE(writer.has_value()) << writer.error();
  EXPECT_EQ((*writer)->finish(),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(std::filesystem::file_size(dir / "game.part"), 0u);
}

TEST(HashingFileWriter, WriteFailuresGiveTheSystemText) {
  // The full device takes the file's creation but no byte.
  auto writer = HashingFileWriter::create("/dev/full");
  ASSERT_TRUE(writer.has_value()) << writer.error();
  const std::string block(HashingFileWriter::kBlockBytes, 'x');
  EXPECT_EQ((*writer)->write(block), fail(platform::os_error_text(ENOSPC)));

  test::TempDir dir;
  EXPECT_EQ(HashingFileWriter::create(dir / "missing" / "game.part").error(),
            platform::os_error_text(ENOENT));
}

}  // namespace
}  // namespace wexen::install
