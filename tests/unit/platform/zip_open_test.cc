#include "platform/zip_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/os_error.h"
#include "support/install/archive_builder.h"
#include "support/temp_dir.h"

namespace wexen::platform {
namespace {

namespace fs = std::filesystem;

// Names libzip's error by its number, so that the cases can tell the
// caller's wording from the system's.
std::string zip_code(zip_error_t* error) {
  return "zip error " + std::to_string(zip_error_code_zip(error));
}

// The descriptors of this process that are open on `file`.
std::vector<int> descriptors_on(const fs::path& file) {
  std::vector<int> found;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error) == file) {
      found.push_back(std::stoi(entry.path().filename().string()));
    }
  }
  return found;
}

TEST(OpenZipFile, FailsWithTheSystemTextOrTheCallersWording) {
  test::TempDir dir;
  test::install::write_file(dir / "text.zip", "not an archive, only text");
  struct Case {
    std::string name;
    fs::path path;
    std::string error;
  };
  const Case cases[] = {
      {"missing file", dir / "missing.zip", os_error_text(ENOENT)},
      {"not an archive", dir / "text.zip", "zip error " + std::to_string(ZIP_ER_NOZIP)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto opened = open_zip_file(c.path, 0, zip_code);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), c.error);
    // Nothing is left open after a failure.
    EXPECT_EQ(descriptors_on(c.path), std::vector<int>{});
  }
}

TEST(OpenZipFile, ReadsTheArchiveThroughAFileNoProgramInherits) {
  test::TempDir dir;
  const fs::path archive = dir / "game.zip";
  test::install::zip_entries(archive, {{"game.exe", "MZ"}, {"data/level.bin", "level"}});
  {
    const auto opened = open_zip_file(archive, ZIP_CHECKCONS, zip_code);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    EXPECT_EQ(zip_get_num_entries(opened->get(), 0), 2);
    const std::vector<int> fds = descriptors_on(archive);
    ASSERT_EQ(fds.size(), 1u);
    EXPECT_NE(::fcntl(fds.front(), F_GETFD) & FD_CLOEXEC, 0);
  }
  EXPECT_EQ(descriptors_on(archive), std::vector<int>{});
}

TEST(OpenZip, TakesTheSourceAndGivesTheCallersWording) {
  const std::string bytes = "PK\x03\x04 but nothing after the signature";
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_error_fini(&error);
  ASSERT_NE(source, nullptr);
  // The source is freed by the failed opening (a leak shows under the
  // sanitizers of the fuzz build, a double free anywhere).
  const auto opened = open_zip(source, ZIP_CHECKCONS, zip_code);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), "zip error " + std::to_string(ZIP_ER_NOZIP));
}

}  // namespace
}  // namespace wexen::platform
