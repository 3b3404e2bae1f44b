#include "install/verify_extract.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "install/zip_local_headers.h"
#include "install/zip_reader.h"
#include "platform/file_name_rules.h"
#include "platform/os_error.h"
#include "support/app/immutable_attribute.h"
#include "support/deep_tree.h"
#include "support/file_contents.h"
#include "support/install/archive_builder.h"
#include "support/links.h"
#include "support/os_codes.h"
#include "support/small_tmpfs.h"
#include "support/temp_dir.h"
#include "url/url.h"

namespace wexen::install {
namespace {

using test::read_file;

namespace fs = std::filesystem;
using test::install::entry_offsets;
using test::install::flip_byte;
using test::install::RawEntry;
using test::install::record_offsets;
using test::install::set_byte;
using test::install::set_field;
using test::install::TreeItem;
using test::install::write_file;
using test::install::zip_entries;
using test::install::zip_tree;

constexpr char kGameId[] = "space-game";
constexpr char kVersion[] = "1.0.0";
constexpr char kNoProgram[] = "This download has no program to launch for your system";
// SHA-256 of "abc".
constexpr char kAbcDigest[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

struct Report {
  InstallPhase phase;
  std::uint64_t received;
  std::uint64_t total;
  bool operator==(const Report&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Report& report) {
  return out << static_cast<int>(report.phase) << ":" << report.received << "/" << report.total;
}

// Every path under `root`, relative, folders marked with a trailing "/".
std::set<std::string> tree_of(const fs::path& root) {
  std::set<std::string> paths;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    const std::string relative = it->path().lexically_relative(root).generic_string();
    paths.insert(it->is_directory() && !it->is_symlink() ? relative + "/" : relative);
  }
  return paths;
}

// The names in one folder, not below it.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// Builds the archive of one case.
using Builder = std::function<void(const fs::path& archive)>;

Builder with_zip(std::vector<TreeItem> items, std::vector<std::string> options = {"-r"},
                 std::vector<std::string> members = {"."}) {
  return [=](const fs::path& archive) { zip_tree(archive, items, options, members); };
}

Builder with_raw(std::vector<RawEntry> entries, std::uint64_t padding = 0) {
  return [=](const fs::path& archive) { zip_entries(archive, entries, padding); };
}

// The extraction runs with the worker count and the inflate path of the
// test's parameters, so that one worker and many, and the fast inflate and
// libzip's zlib, give the same results.
class VerifyExtract : public ::testing::TestWithParam<std::tuple<unsigned, InflatePath>> {
 protected:
  static unsigned workers() { return std::get<0>(GetParam()); }
  static ExtractionOptions options() {
    return {.workers = workers(), .inflate = std::get<1>(GetParam())};
  }

  InstallRequest request(const std::string& address = "https://cdn.wexen.example/g/game.zip") {
    return InstallRequest{.game_id = *library::GameId::make(kGameId),
                          .slug = "space-game",
                          .title = "Space Game",
                          .version = *library::Version::make(kVersion),
                          .url = *url::parse(address)};
  }

  Cancellable<library::InstalledGame> install(const InstallRequest& request,
                                              std::string_view actual = "") {
    return install_into(dir_.path(), request, actual);
  }

  Cancellable<library::InstalledGame> install_into(const fs::path& data_dir,
                                                   const InstallRequest& request,
                                                   std::string_view actual = "") {
    reports_.clear();
    const ProgressReporter reporter = [this](InstallPhase phase, std::uint64_t received,
                                             std::uint64_t total) {
      reports_.push_back({phase, received, total});
      if (on_report_) on_report_(reports_.back());
    };
    link_targets_.clear();
    ExtractionOptions options = this->options();
    options.on_link_target = [this](std::uint64_t entry) {
      link_targets_.push_back(entry);
      if (on_link_target_) on_link_target_(entry);
    };
    return verify_and_extract(data_dir, request, download_, actual, cancel_, reporter, options);
  }

  void build(const Builder& builder) {
    std::error_code ignored;
    fs::remove(download_, ignored);
    builder(download_);
  }

  fs::path game_dir() const { return games_ / kGameId; }
  fs::path staging() const { return game_dir() / ".staging"; }
  fs::path install_dir() const { return game_dir() / kVersion; }

  test::TempDir dir_;
  const fs::path games_ = dir_ / "games";
  const fs::path download_ = dir_ / "download.bin";
  CancelFlag cancel_ = std::make_shared<std::atomic<bool>>(false);
  std::vector<Report> reports_;
  std::function<void(const Report&)> on_report_;
  // The entries whose link targets were unpacked, in order.
  std::vector<std::uint64_t> link_targets_;
  std::function<void(std::uint64_t)> on_link_target_;
};

INSTANTIATE_TEST_SUITE_P(WorkersAndInflate, VerifyExtract,
                         ::testing::Combine(::testing::Values(1u, 8u),
                                            ::testing::Values(InflatePath::fast,
                                                              InflatePath::zlib)),
                         [](const auto& info) {
                           return std::to_string(std::get<0>(info.param)) + "Workers" +
                                  (std::get<1>(info.param) == InflatePath::fast ? "Fast" : "Zlib");
                         });

struct ExtractionCase {
  std::string name;
  Builder builder;
  std::optional<std::string> hint = std::nullopt;
  std::string error = {};            // empty: installs
  std::string launch = {};           // when it installs
  std::set<std::string> files = {};  // when it installs and the layout matters
};

std::vector<ExtractionCase> extraction_cases() {
  const TreeItem game{"game.exe", "MZ game"};
  std::vector<ExtractionCase> cases = {
      {.name = "one top folder",
       .builder = with_zip({{"MyGame-1.2/MyGame.exe", "MZ"},
                            {"MyGame-1.2/MyGame.console.exe", "MZ"},
                            {"MyGame-1.2/data/level.pak", "level"}}),
       .launch = "MyGame-1.2/MyGame.exe",
       .files = {"MyGame-1.2/", "MyGame-1.2/MyGame.exe", "MyGame-1.2/MyGame.console.exe",
                 "MyGame-1.2/data/", "MyGame-1.2/data/level.pak"}},
      {.name = "__MACOSX beside the top folder",
       .builder = with_zip({{"MyGame-1.2/MyGame.exe", "MZ"},
                            {"MyGame-1.2/MyGame.console.exe", "MZ"},
                            {"__MACOSX/MyGame-1.2/._MyGame.exe", "mac"}}),
       .launch = "MyGame-1.2/MyGame.exe",
       .files = {"MyGame-1.2/", "MyGame-1.2/MyGame.exe", "MyGame-1.2/MyGame.console.exe"}},
      {.name = "byte order picks the upper-case program",
       .builder = with_zip({{"b.exe", "MZ"}, {"A.EXE", "MZ"}}),
       .launch = "A.EXE"},
      {.name = "a bundle folder is not entered",
       .builder = with_zip({{"Tool.APP/game.exe", "MZ"}}),
       .error = kNoProgram},
      {.name = "a program below a root of two entries is not found",
       .builder = with_zip({{"sub/game.exe", "MZ"}, {"readme.txt", "read me"}}),
       .error = kNoProgram},
      {.name = "a console program is never chosen",
       .builder = with_zip({{"game.console.exe", "MZ"}}),
       .error = kNoProgram},
      {.name = "only __MACOSX entries",
       .builder = with_raw({{"__MACOSX/", ""}, {"__MACOSX/game.exe", "MZ"}}),
       .error = kNoProgram},
      {.name = "hint naming a file",
       .builder = with_zip({{"bin/game.exe", "MZ"}, {"other.exe", "MZ"}}),
       .hint = "bin/game.exe",
       .launch = "bin/game.exe"},
      {.name = "hint naming a folder",
       .builder = with_zip({{"bin/game.exe", "MZ"}, {"other.exe", "MZ"}}),
       .hint = "bin",
       .launch = "bin"},
      {.name = "hint naming nothing falls back",
       .builder = with_zip({{"bin/game.exe", "MZ"}, {"other.exe", "MZ"}}),
       .hint = "missing.exe",
       .launch = "other.exe"},
      // Windows resolves the ".." before the file system sees the name, so
      // only Linux makes the folder "a" on the way.
      {.name = "a name that climbs back down is accepted",
       .builder = with_raw({{"game.exe", "MZ"}, {"a/../b.txt", "b"}}),
       .launch = "game.exe",
       .files = platform::file_name_rules().windows_names
                    ? std::set<std::string>{"b.txt", "game.exe"}
                    : std::set<std::string>{"a/", "b.txt", "game.exe"}},
      {.name = "backslashes separate folders",
       .builder = with_raw({{"bin\\game.exe", "MZ", true}}),
       .launch = "bin/game.exe",
       .files = {"bin/", "bin/game.exe"}},
      {.name = "a link inside the archive is checked, not created",
       .builder =
           with_zip({game, {"docs/readme.txt", "read me"}, {"link", "", 0644, "docs/readme.txt"}},
                    {"-r", "-y"}),
       .launch = "game.exe",
       .files = {"docs/", "docs/readme.txt", "game.exe"}},
      {.name = "a link one folder down may climb one level",
       .builder = with_raw({{"game.exe", "MZ"}, {"bin/link", "../game.exe", false, 0120777}}),
       .launch = "game.exe",
       .files = {"bin/", "game.exe"}},
      {.name = "zip64 records",
       .builder = with_zip({game, {"data/a.bin", std::string(5000, 'a')}}, {"-r", "-fz"}),
       .launch = "game.exe",
       .files = {"data/", "data/a.bin", "game.exe"}},
      {.name = "local header offsets in zip64 fields",
       .builder =
           [](const fs::path& archive) {
             zip_entries(archive, {{"game.exe", "MZ"}, {"data/a.bin", "data", true}});
             test::install::move_offsets_to_zip64_fields(archive);
           },
       .launch = "game.exe",
       .files = {"data/", "data/a.bin", "game.exe"}},
      {.name = "an archive over 4 GiB long, its directory past the 4 GiB mark",
       .builder =
           [](const fs::path& archive) {
             zip_entries(archive, {{"game.exe", "MZ"},
                                   {"data/a.bin", std::string(3000, 'a'), true},
                                   {"data/b.bin", "b"}});
             test::install::move_beyond_4gib(archive);
           },
       .launch = "game.exe",
       .files = {"data/", "data/a.bin", "data/b.bin", "game.exe"}},
      {.name = "an entry whose data would run into the directory",
       .builder =
           [](const fs::path& archive) {
             zip_entries(archive, {{"game.exe", "MZ"}, {"data.bin", "data"}});
             // The last record is data.bin's; its compressed size field
             // comes 20 bytes into it.
             const std::string bytes = read_file(archive);
             const std::size_t record = bytes.rfind("PK\x01\x02");
             ASSERT_NE(record, std::string::npos);
             set_byte(archive, record + 20 + 2, 0x10);  // + 1 MiB
           },
       .error = "invalid Zip archive: Zip archive inconsistent"},
      {.name = "a broken local header found through a zip64 field",
       .builder =
           [](const fs::path& archive) {
             zip_entries(archive, {{"game.exe", "MZ"}, {"data.bin", "data"}});
             set_byte(archive, entry_offsets(archive, "data.bin").local_header + 1, 'X');
             test::install::move_offsets_to_zip64_fields(archive);
           },
       .error = "invalid Zip archive: Invalid local file header"},
      {.name = "more entries than the classic directory holds",
       .builder = with_raw({{"game.exe", "MZ", true}}, 65536),
       .launch = "game.exe",
       .files = {"game.exe"}},
      {.name = "a link climbing out",
       .builder = with_zip({game, {"link", "", 0644, "../x"}}, {"-r", "-y"}),
       .error = "Unsafe symlink in archive: link"},
      {.name = "a link whose target is not UTF-8",
       .builder = with_raw({{"game.exe", "MZ"}, {"link", "a\xFF", false, 0120777}}),
       .error = "stream did not contain valid UTF-8"},
      {.name = "encrypted",
       .builder = with_zip({game}, {"-e", "-P", "secret"}, {"game.exe"}),
       .error = "unsupported Zip archive: Password required to decrypt file"},
      {.name = "bzip2",
       .builder = with_zip({game, {"data.txt", std::string(100000, 'z')}}, {"-Z", "bzip2"},
                           {"game.exe", "data.txt"}),
       .error = "unsupported Zip archive: Compression method not supported"},
      {.name = "a data byte flipped",
       .builder =
           [](const fs::path& archive) {
             zip_entries(archive, {{"game.exe", "MZ game program"}});
             flip_byte(archive, entry_offsets(archive, "game.exe").data + 3);
           },
       .error = "Invalid checksum"},
      {.name = "a local header signature broken",
       .builder =
           [](const fs::path& archive) {
             zip_entries(archive, {{"game.exe", "MZ"}, {"data.bin", "data"}});
             set_byte(archive, entry_offsets(archive, "data.bin").local_header, 'X');
           },
       .error = "invalid Zip archive: Invalid local file header"},
      // An archive can make its directory declare far more than it holds
      // by pointing several records at one entry's data.
      {.name = "two records for one entry's data",
       .builder =
           [](const fs::path& archive) {
             zip_entries(archive,
                         {{"game.exe", "MZ"}, {"data.bin", "payload"}, {"copy.bin", "payload"}});
             set_field(archive, record_offsets(archive, 2).record + 42,
                       record_offsets(archive, 1).local_header, 4);
           },
       .error = kEntriesOverlap},
      {.name = "an entry's data running into the next entry",
       .builder =
           [](const fs::path& archive) {
             zip_entries(archive, {{"game.exe", "MZ"}, {"data.bin", "payload"}});
             set_field(archive, record_offsets(archive, 0).record + 20, 2 + 40, 4);
           },
       .error = kEntriesOverlap},
      {.name = "a local file header and nothing else",
       .builder = [](const fs::path& archive) { write_file(archive, "PK\x03\x04 not really"); },
       .error = "The download is not a valid zip: invalid Zip archive: Not a zip archive"},
  };
  // Names that would write outside the staging folder; a harmless entry
  // comes first so that the refusal is not simply the first thing seen.
  for (const std::string name : {"../evil.exe", "C:evil.exe", "/evil.exe", "a/../../evil.exe",
                                 "..\\evil.exe", "a\\..\\..\\evil.exe", "\\evil.exe"}) {
    cases.push_back({.name = "unsafe name " + name,
                     .builder = with_raw({{"game.exe", "MZ"}, {name, "evil"}}),
                     .error = "Unsafe path in archive: " + name});
  }
  return cases;
}

TEST_P(VerifyExtract, ExtractionTable) {
  for (const auto& c : extraction_cases()) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove_all(games_, ignored);
    build(c.builder);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    auto r = request();
    r.launch = c.hint;
    const auto result = install(r);
    if (!c.error.empty()) {
      ASSERT_FALSE(result.has_value()) << result->launch;
      EXPECT_EQ(result.error(), c.error);
      // Nothing written anywhere, and no staging folder left.
      EXPECT_EQ(tree_of(dir_.path()),
                (std::set<std::string>{"download.bin", "games/", "games/space-game/"}));
      EXPECT_FALSE(fs::exists("/evil.exe"));
      continue;
    }
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->launch, c.launch);
    EXPECT_FALSE(fs::exists(staging()));
    EXPECT_EQ(tree_of(game_dir()).count(".staging/"), 0u);
    if (!c.files.empty()) {
      EXPECT_EQ(tree_of(install_dir()), c.files);
    }
  }
}

TEST_P(VerifyExtract, EntriesMustUnpackToTheSizeTheyDeclare) {
  struct Case {
    std::string name;
    RawEntry entry;
    std::uint64_t declared;
  };
  const Case cases[] = {
      // Would write 3 MiB for a declared 10 bytes.
      {"deflate unpacking to more", {"data.bin", std::string(3 * 1024 * 1024, 'z'), true}, 10},
      {"deflate unpacking to less", {"data.bin", "short data", true}, 100},
      {"stored data shorter than declared", {"data.bin", "short data"}, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    build([&](const fs::path& archive) {
      zip_entries(archive, {{"game.exe", "MZ"}, c.entry});
      // The record and the local header agree on the new size; the CRC
      // stays that of the real data.
      const auto offsets = record_offsets(archive, 1);
      set_field(archive, offsets.record + 24, c.declared, 4);
      set_field(archive, offsets.local_header + 22, c.declared, 4);
    });
    const auto result = install(request());
    ASSERT_FALSE(result.has_value()) << result->launch;
    EXPECT_EQ(result.error(), kEntrySizeMismatch);
    EXPECT_FALSE(fs::exists(staging()));
    // Never more unpacked than declared.
    for (const auto& report : reports_) EXPECT_LE(report.received, report.total) << report;
  }
}

TEST_P(VerifyExtract, EveryCopyOfARepeatedNameIsChecked) {
  struct Case {
    std::string name;
    std::vector<RawEntry> entries;
    std::string corrupt;  // data whose first byte is flipped in the archive
    std::string error;    // empty: installs with data.bin holding "second copy"
  };
  const RawEntry game{"game.exe", "MZ"};
  const RawEntry first{"data.bin", "first copy"};
  const RawEntry second{"data.bin", "second copy"};
  const Case cases[] = {
      {"the last copy is kept", {game, first, second}, "", ""},
      {"another spelling of the name", {game, {"a/../data.bin", "first copy"}, second}, "", ""},
      {"a corrupt earlier copy", {game, first, second}, "first copy", "Invalid checksum"},
      {"a corrupt last copy", {game, first, second}, "second copy", "Invalid checksum"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove_all(games_, ignored);
    build([&](const fs::path& archive) {
      zip_entries(archive, c.entries);
      if (!c.corrupt.empty()) flip_byte(archive, read_file(archive).find(c.corrupt));
    });
    const auto result = install(request());
    if (!c.error.empty()) {
      ASSERT_FALSE(result.has_value()) << result->launch;
      EXPECT_EQ(result.error(), c.error);
      EXPECT_FALSE(fs::exists(staging()));
      continue;
    }
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(read_file(install_dir() / "data.bin"), "second copy");
  }
}

TEST_P(VerifyExtract, ArchiveLargerThanTheFreeSpaceIsRefusedBeforeWriting) {
  struct Case {
    std::uint64_t size;
    std::string error;  // empty: installs
  };
  const Case cases[] = {
      {4 * 1024 * 1024,
       "Not enough disk space to install this game (needs 4.2 MB, 1.0 MB free). Free up some "
       "space and try again."},
      {512 * 1024, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    test::SmallTmpfs disk(1024 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "needs a tmpfs of its own: " << disk.error();
    ASSERT_EQ(fs::space(disk.path()).available, 1024u * 1024u);
    // Compressed, the archive itself is small.
    build(with_raw({{"game.exe", "MZ"}, {"data.bin", std::string(c.size, '\0'), true}}));
    const auto result = install_into(disk.path(), request());
    if (!c.error.empty()) {
      ASSERT_FALSE(result.has_value()) << result->launch;
      EXPECT_EQ(result.error(), c.error);
      EXPECT_EQ(tree_of(disk.path()), (std::set<std::string>{"games/", "games/space-game/"}));
      continue;
    }
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(fs::file_size(disk / "games/space-game/1.0.0/data.bin"), c.size);
  }
}

TEST_P(VerifyExtract, InstalledRecord) {
  build(with_zip({{"game.exe", std::string(1000, 'g')}, {"data/level.pak", std::string(24, 'l')}}));
  auto r = request();
  const auto result = install(r);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->game_id, kGameId);
  EXPECT_EQ(result->slug, "space-game");
  EXPECT_EQ(result->title, "Space Game");
  EXPECT_EQ(result->version, kVersion);
  EXPECT_EQ(result->install_dir, install_dir().string());
  EXPECT_EQ(result->launch, "game.exe");
  EXPECT_EQ(result->size_on_disk, 1024u);
  EXPECT_GT(result->installed_at, 1700000000u);
  EXPECT_FALSE(result->last_played.has_value());
  EXPECT_EQ(read_file(install_dir() / "data/level.pak"), std::string(24, 'l'));
}

TEST_P(VerifyExtract, DownloadThatIsNotAnArchiveIsStoredUnderItsUrlName) {
  struct Case {
    std::string url;
    std::string name;
  };
  const Case cases[] = {
      {"https://cdn.wexen.example/g/Setup%20v2.msi", "Setup_20v2.msi"},
      {"https://cdn.wexen.example/", "game"},
      {"https://cdn.wexen.example/.hidden", "game"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    write_file(download_, "MSI installer bytes");
    const auto result = install(request(c.url));
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->launch, c.name);
    EXPECT_EQ(tree_of(install_dir()), std::set<std::string>{c.name});
    EXPECT_EQ(read_file(install_dir() / c.name), "MSI installer bytes");
    EXPECT_EQ(reports_, (std::vector<Report>{{InstallPhase::verifying, 0, 0}}));
  }
}

// The stored file is the game's program: it can be started, as a program
// unpacked from an archive made on Unix can.
TEST_P(VerifyExtract, DownloadThatIsNotAnArchiveIsStoredAsAProgram) {
  if (!test::keeps_unix_modes()) GTEST_SKIP() << "this system keeps no Unix modes";
  struct Case {
    mode_t umask;
    unsigned mode;
  };
  const Case cases[] = {{022, 0755}, {077, 0700}, {027, 0750}, {002, 0755}};
  struct RestoreUmask {
    mode_t mask = umask(022);
    ~RestoreUmask() { umask(mask); }
  } restore;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.umask);
    umask(c.umask);
    write_file(download_, "#!/bin/sh\n");
    const auto result = install(request("https://cdn.wexen.example/g/start.sh"));
    ASSERT_TRUE(result.has_value()) << result.error();
    struct stat status {};
    ASSERT_EQ(stat((install_dir() / "start.sh").string().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.mode);
  }
}

// Trees deeper than the descriptor limit: a leftover staging folder and an
// earlier install of the version are cleared, and an archive's own deep tree
// is measured whole.
TEST_P(VerifyExtract, DeepTreesUnderALowDescriptorLimit) {
  if (test::running_under_wine()) GTEST_SKIP() << "Wine ends paths at the host's PATH_MAX";
  std::string deep_name;
  for (int i = 0; i < 1000; ++i) deep_name += "a/";
  struct Case {
    std::string name;
    std::function<void(const fs::path& game_dir)> arrange;
    std::vector<RawEntry> entries;
    std::uint64_t size;
    std::set<std::string> top_names;
  };
  const std::vector<Case> cases{
      {"a leftover staging folder 3,000 deep",
       [](const fs::path& game) {
         test::make_nested_folders(game / ".staging", 3000, "left", "x");
       },
       {{"game.exe", "MZ"}},
       2,
       {"game.exe"}},
      {"an earlier install of the version 3,000 deep",
       [](const fs::path& game) { test::make_nested_folders(game / kVersion, 3000, "old", "x"); },
       {{"game.exe", "MZ"}},
       2,
       {"game.exe"}},
      {"an archive 1,000 folders deep",
       [](const fs::path&) {},
       {{"game.exe", "MZ"}, {deep_name + "data.bin", "0123456789"}},
       12,
       {"a", "game.exe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TempDir memory(test::memory_backed_folder());
    const fs::path games = memory / "games";
    c.arrange(games / kGameId);
    build(with_raw(c.entries));
    ASSERT_FALSE(HasFatalFailure());
    Cancellable<library::InstalledGame> result;
    {
      const test::DescriptorLimit limit(256);
      result = verify_and_extract(
          memory.path(), request(), download_, "", cancel_,
          [](InstallPhase, std::uint64_t, std::uint64_t) {}, options());
    }
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->size_on_disk, c.size);
    EXPECT_EQ(result->launch, "game.exe");
    // Nothing of a leftover or of the earlier install remains.
    EXPECT_EQ(names_in(games / kGameId), std::set<std::string>{kVersion});
    EXPECT_EQ(names_in(games / kGameId / kVersion), c.top_names);
  }
}

TEST_P(VerifyExtract, MissingDownloadFailsWithTheSystemText) {
  const auto result = install(request());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), platform::os_error_text(test::os_codes().missing_file));
  EXPECT_FALSE(fs::exists(staging()));
}

TEST_P(VerifyExtract, ChecksumRules) {
  struct Case {
    std::optional<std::string> expected;
    bool installs;
  };
  std::string upper = kAbcDigest;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  const Case cases[] = {
      {std::nullopt, true},
      {"", true},
      {" \t\n", true},
      {kAbcDigest, true},
      {upper, true},
      {" " + upper + "\n", true},
      {"\xE3\x80\x80" + std::string(kAbcDigest) + "\xC2\xA0", true},
      {std::string(64, '0'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.value_or("(none)"));
    write_file(download_, "abc");
    auto r = request();
    r.sha256 = c.expected;
    const auto result = install(r, kAbcDigest);
    if (c.installs) {
      EXPECT_TRUE(result.has_value()) << result.error();
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), "The download is corrupted (checksum mismatch). Try again.");
    }
  }
}

TEST_P(VerifyExtract, ChecksumMismatchTouchesNothing) {
  fs::create_directories(install_dir());
  write_file(install_dir() / "old.exe", "old");
  write_file(download_, "abc");
  auto r = request();
  r.sha256 = std::string(64, 'f');
  const auto result = install(r, kAbcDigest);
  ASSERT_FALSE(result.has_value());
  EXPECT_FALSE(fs::exists(staging()));
  EXPECT_EQ(tree_of(game_dir()), (std::set<std::string>{"1.0.0/", "1.0.0/old.exe"}));
  EXPECT_EQ(reports_, (std::vector<Report>{{InstallPhase::verifying, 0, 0}}));
}

TEST_P(VerifyExtract, ReinstallOfTheSameVersionReplacesItsFolder) {
  fs::create_directories(install_dir());
  write_file(install_dir() / "old.exe", "old");
  // A failure leaves the old install as it was.
  build(with_raw({{"game.exe", "MZ"}, {"../evil.exe", "evil"}}));
  ASSERT_FALSE(install(request()).has_value());
  EXPECT_EQ(tree_of(install_dir()), std::set<std::string>{"old.exe"});
  build(with_zip({{"game.exe", "MZ"}}));
  const auto result = install(request());
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(tree_of(install_dir()), std::set<std::string>{"game.exe"});
}

TEST_P(VerifyExtract, LeftoverStagingFolderIsCleared) {
  fs::create_directories(staging() / "stale");
  write_file(staging() / "stale.exe", "MZ");
  build(with_zip({{"game/game.exe", "MZ"}}));
  const auto result = install(request());
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->launch, "game/game.exe");
  EXPECT_EQ(tree_of(install_dir()), (std::set<std::string>{"game/", "game/game.exe"}));
}

// A leftover that cannot be removed stops the install with the system's
// reason instead of becoming part of the new install; an earlier install of
// the version stays as it was.
TEST_P(VerifyExtract, LeftoverThatCannotBeClearedFailsTheInstall) {
  const test::commands::AttributeCapableDir root;
  if (root.path().empty()) GTEST_SKIP() << "no filesystem here keeps chattr +i: " << root.why_not();
  const fs::path game = root.path() / "games" / kGameId;
  fs::create_directories(game / kVersion);
  fs::create_directories(game / ".staging" / "stale");
  write_file(game / kVersion / "old.exe", "old");
  write_file(game / ".staging" / "stale" / "locked.dat", "stale");
  build(with_zip({{"game.exe", "MZ"}}));
  const test::commands::ImmutableAttribute immutable(game / ".staging" / "stale" / "locked.dat");
  if (!immutable.ok()) GTEST_SKIP() << immutable.why_not();

  const auto result = verify_and_extract(
      root.path(), request(), download_, "", cancel_,
      [](InstallPhase, std::uint64_t, std::uint64_t) {}, options());

  ASSERT_FALSE(result.has_value()) << result->launch;
  EXPECT_EQ(result.error(), "Operation not permitted (os error 1)");
  EXPECT_EQ(tree_of(game / kVersion), std::set<std::string>{"old.exe"});
}

// Bytes as a game's assets hold them: in every 4 KiB, half noise and half
// one repeated byte, so that deflate packs them to about half. The same
// for the same seed.
std::string asset_bytes(std::size_t size, unsigned seed) {
  std::mt19937 noise(seed);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = (i % 4096) < 2048 ? static_cast<char>(noise()) : static_cast<char>(seed);
  }
  return bytes;
}

// Sizes on both sides of what the fast inflate does in one call, of one
// read of packed data (256 KiB) and of one copy buffer (128 KiB), and a file
// large enough to be written around the page cache (8 MiB), ending part way
// through a block.
std::vector<RawEntry> entries_of_every_size() {
  return {
      {"game.exe", "MZ"},
      {"empty.bin", ""},
      {"empty-deflated.bin", "", true},
      {"small.bin", asset_bytes(5000, 1), true},
      {"one-mib.bin", asset_bytes(1024 * 1024, 2), true},
      {"over-one-mib.bin", asset_bytes(1024 * 1024 + 1, 3), true},
      {"large.bin", asset_bytes(3 * 512 * 1024 + 17, 4), true},
      {"stored.bin", asset_bytes(300 * 1024 + 5, 5)},
      {"direct.bin", asset_bytes(8 * 1024 * 1024 + 4096 + 17, 6), true},
  };
}

TEST_P(VerifyExtract, EntriesOfEverySizeUnpackToTheirBytes) {
  const auto entries = entries_of_every_size();
  build(with_raw(entries));
  const auto result = install(request());
  ASSERT_TRUE(result.has_value()) << result.error();
  for (const RawEntry& entry : entries) {
    SCOPED_TRACE(entry.name);
    const std::string written = read_file(install_dir() / entry.name);
    EXPECT_EQ(written.size(), entry.data.size());
    EXPECT_TRUE(written == entry.data);
  }
}

// Damaged data fails with the same words whichever inflate reads it, for
// entries small enough to inflate in one call and for streamed ones.
TEST_P(VerifyExtract, DamagedDataFailsInLibzipsWords) {
  struct Case {
    std::string name;
    std::string entry;  // the entry damaged
    std::function<void(const fs::path& archive, const test::install::RecordOffsets& at,
                       std::uint64_t data)>
        damage;
    std::string error;
  };
  // The record and the local header agree on the damage.
  const auto wrong_checksum = [](const fs::path& archive, const test::install::RecordOffsets& at,
                                 std::uint64_t) {
    flip_byte(archive, at.record + 16);
    flip_byte(archive, at.local_header + 14);
  };
  const auto flipped = [](const fs::path& archive, const test::install::RecordOffsets&,
                          std::uint64_t data) { flip_byte(archive, data + 1000, 0x40); };
  // The first block's type made 3, which deflate does not have.
  const auto bad_block = [](const fs::path& archive, const test::install::RecordOffsets&,
                            std::uint64_t data) {
    set_byte(archive, data, static_cast<unsigned char>(read_file(archive)[data]) | 0x06);
  };
  // The packed size halved: the deflate data ends before its last block.
  const auto cut_short = [](const fs::path& archive, const test::install::RecordOffsets& at,
                            std::uint64_t) {
    const std::string bytes = read_file(archive);
    std::uint64_t packed = 0;
    for (int i = 3; i >= 0; --i) {
      packed = (packed << 8) | static_cast<unsigned char>(bytes[at.record + 20 + i]);
    }
    set_field(archive, at.record + 20, packed / 2, 4);
    set_field(archive, at.local_header + 18, packed / 2, 4);
  };
  const Case cases[] = {
      {"small, wrong checksum", "small.bin", wrong_checksum, "Invalid checksum"},
      {"large, wrong checksum", "large.bin", wrong_checksum, "Invalid checksum"},
      {"stored, wrong checksum", "stored.bin", wrong_checksum, "Invalid checksum"},
      {"small, a byte flipped", "small.bin", flipped, "Invalid checksum"},
      {"large, a byte flipped", "large.bin", flipped, "Invalid checksum"},
      {"small, cut short", "small.bin", cut_short, "Invalid checksum"},
      {"large, cut short", "large.bin", cut_short, "Invalid checksum"},
      {"small, no such block type", "small.bin", bad_block,
       "invalid Zip archive: Zlib error: data error"},
      {"large, no such block type", "large.bin", bad_block,
       "invalid Zip archive: Zlib error: data error"},
  };
  const std::vector<RawEntry> entries = {
      {"game.exe", "MZ"},
      {"small.bin", asset_bytes(5000, 1), true},
      {"large.bin", asset_bytes(3 * 512 * 1024 + 17, 4), true},
      {"stored.bin", asset_bytes(300 * 1024 + 5, 5)},
      {"direct.bin", asset_bytes(8 * 1024 * 1024 + 4096 + 17, 6), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove_all(games_, ignored);
    build([&](const fs::path& archive) {
      zip_entries(archive, entries);
      const auto index = std::find_if(entries.begin(), entries.end(),
                                      [&](const RawEntry& e) { return e.name == c.entry; }) -
                         entries.begin();
      c.damage(archive, record_offsets(archive, static_cast<std::size_t>(index)),
               entry_offsets(archive, c.entry).data);
    });
    const auto result = install(request());
    ASSERT_FALSE(result.has_value()) << result->launch;
    EXPECT_EQ(result.error(), c.error);
    EXPECT_FALSE(fs::exists(staging()));
    for (const auto& report : reports_) EXPECT_LE(report.received, report.total) << report;
  }
}

TEST_P(VerifyExtract, ProgressRisesToTheTotal) {
  const std::uint64_t big = 3 * 1024 * 1024 + 17;
  build(with_raw({{"big.bin", std::string(big, 'b'), true}, {"game.exe", "MZ"}}));
  const auto result = install(request());
  ASSERT_TRUE(result.has_value()) << result.error();
  const std::uint64_t total = big + 2;
  ASSERT_GE(reports_.size(), 4u);
  EXPECT_EQ(reports_[0], (Report{InstallPhase::verifying, 0, 0}));
  EXPECT_EQ(reports_[1], (Report{InstallPhase::extracting, 0, 0}));
  for (std::size_t i = 2; i < reports_.size(); ++i) {
    EXPECT_EQ(reports_[i].phase, InstallPhase::extracting);
    EXPECT_EQ(reports_[i].total, total);
    EXPECT_GE(reports_[i].received, reports_[i - 1].received);
  }
  EXPECT_EQ(reports_.back(), (Report{InstallPhase::extracting, total, total}));
}

TEST_P(VerifyExtract, OneEmptyFileReportsNothingWrittenTwice) {
  build(with_raw({{"game.exe", ""}}));
  const auto result = install(request());
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(reports_, (std::vector<Report>{{InstallPhase::verifying, 0, 0},
                                           {InstallPhase::extracting, 0, 0},
                                           {InstallPhase::extracting, 0, 0}}));
}

TEST_P(VerifyExtract, CancellationStopsBeforeTheNextEntry) {
  // Equal entries: whatever the workers had started is finished whole, so
  // the bytes written are a whole number of entries.
  const std::uint64_t entry_size = 256 * 1024;
  std::vector<RawEntry> entries = {{"game.exe", std::string(entry_size, 'g'), true}};
  for (int i = 0; i < 64; ++i) {
    entries.push_back({"data/" + std::to_string(i) + ".bin", std::string(entry_size, 'd'), true});
  }
  build(with_raw(entries));
  on_report_ = [this](const Report& report) {
    if (report.phase == InstallPhase::extracting && report.received > 0) cancel_->store(true);
  };
  const auto result = install(request());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), Stop::cancel());
  EXPECT_FALSE(fs::exists(staging()));
  EXPECT_FALSE(fs::exists(install_dir()));
  const std::uint64_t written = reports_.back().received;
  EXPECT_EQ(written % entry_size, 0u);
  // At most one entry per worker had started when the flag was seen.
  EXPECT_LE(written, workers() * entry_size);
  EXPECT_LT(written, 64 * entry_size);
}

// Entries under "__MACOSX" are skipped, yet the flag is looked at before
// each of them too: a cancel during the last real file of an archive that
// ends in such entries still ends the step "cancelled".
TEST_P(VerifyExtract, CancellationIsSeenBeforeSkippedEntries) {
  build(with_raw({{"game.exe", std::string(512 * 1024, 'g'), true},
                  {"__MACOSX/", ""},
                  {"__MACOSX/._game.exe", "mac"}}));
  on_report_ = [this](const Report& report) {
    if (report.phase == InstallPhase::extracting && report.received > 0) cancel_->store(true);
  };
  const auto result = install(request());
  ASSERT_FALSE(result.has_value()) << result->launch;
  EXPECT_EQ(result.error(), Stop::cancel());
  EXPECT_FALSE(fs::exists(staging()));
  EXPECT_FALSE(fs::exists(install_dir()));
}

// Link targets are the only data unpacked while the entries are judged.
// Records that share data are refused before any target is unpacked, and so
// is a target longer than any path (its data is damaged here, so that
// unpacking it would fail otherwise); the targets are unpacked in archive
// order and stop at the first refusal.
TEST_P(VerifyExtract, LinkTargetsAreUnpackedOnlyOnceTheArchiveIsSound) {
  // The longest path Windows takes: 32,767 UTF-16 units of up to 3 bytes.
  const std::size_t longest = 32767 * 3;
  const auto link = [](const std::string& name, const std::string& target) {
    return RawEntry{name, target, true, 0120777};
  };
  const RawEntry game{"game.exe", "MZ"};
  struct Case {
    std::string name;
    Builder builder;
    std::string error;                    // empty: installs
    std::vector<std::uint64_t> unpacked;  // entries whose targets were unpacked
  };
  const std::vector<Case> cases{
      {"many records for one link's data",
       [&](const fs::path& archive) {
         std::vector<RawEntry> entries{game};
         for (int i = 0; i < 20; ++i) {
           entries.push_back(link("link" + std::to_string(i), std::string(60000, 'a')));
         }
         zip_entries(archive, entries);
         for (std::size_t i = 2; i <= 20; ++i) {
           set_field(archive, record_offsets(archive, i).record + 42,
                     record_offsets(archive, 1).local_header, 4);
         }
       },
       kEntriesOverlap,
       {}},
      {"a target as long as a path can be",
       with_raw({game, link("long", std::string(longest, 'a'))}),
       "",
       {1}},
      {"a longer target",
       [&](const fs::path& archive) {
         zip_entries(archive,
                     {game, link("long", std::string(longest + 1, 'a')), link("next", "game.exe")});
         set_byte(archive, entry_offsets(archive, "long").data, 0xFF);
       },
       "Unsafe symlink in archive: long",
       {}},
      {"the first refused link decides",
       with_raw({game,
                 link("fine", "game.exe"),
                 link("out", "../x"),
                 link("never", "game.exe"),
                 {"../evil.exe", "evil"}}),
       "Unsafe symlink in archive: out",
       {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove_all(games_, ignored);
    build(c.builder);
    ASSERT_FALSE(HasFatalFailure());
    const auto result = install(request());
    EXPECT_EQ(link_targets_, c.unpacked);
    if (c.error.empty()) {
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(result->launch, "game.exe");
      continue;
    }
    ASSERT_FALSE(result.has_value()) << result->launch;
    EXPECT_EQ(result.error(), c.error);
    EXPECT_FALSE(fs::exists(staging()));
  }
}

// While the link targets are checked, the flag is read before each of them:
// a cancel made during the first ends the step before the second is unpacked.
TEST_P(VerifyExtract, CancellationIsSeenBeforeEachLinkTarget) {
  std::vector<RawEntry> entries{{"game.exe", "MZ"}};
  for (int i = 0; i < 50; ++i) {
    entries.push_back({"link" + std::to_string(i), std::string(60000, 'a'), true, 0120777});
  }
  build(with_raw(entries));
  on_link_target_ = [this](std::uint64_t) { cancel_->store(true); };
  const auto result = install(request());
  ASSERT_FALSE(result.has_value()) << result->launch;
  EXPECT_EQ(result.error(), Stop::cancel());
  EXPECT_EQ(link_targets_, std::vector<std::uint64_t>{1});
  EXPECT_EQ(tree_of(dir_.path()),
            (std::set<std::string>{"download.bin", "games/", "games/space-game/"}));
}

TEST_P(VerifyExtract, CancelledBeforeTheFirstEntry) {
  build(with_zip({{"game.exe", "MZ"}}));
  cancel_->store(true);
  const auto result = install(request());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), Stop::cancel());
  EXPECT_FALSE(fs::exists(staging()));
}

TEST_P(VerifyExtract, CancellationIsSeenBeforeAnyEntryIsJudged) {
  const RawEntry game{"game.exe", "MZ"};
  struct Case {
    std::string name;
    Builder builder;
  };
  const std::vector<Case> cases{
      {"unsafe name", with_raw({game, {"../evil.exe", "evil"}})},
      {"unsafe link", with_raw({game, {"link", "../x", false, 0120777}})},
      {"link target not UTF-8", with_raw({game, {"link", "a\xFF", false, 0120777}})},
      {"encrypted", with_zip({{"game.exe", "MZ"}}, {"-e", "-P", "secret"}, {"game.exe"})},
      {"bzip2", with_zip({{"game.exe", "MZ"}, {"data.txt", std::string(1000, 'z')}},
                         {"-Z", "bzip2"}, {"game.exe", "data.txt"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove_all(games_, ignored);
    build(c.builder);
    cancel_->store(true);
    const auto result = install(request());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), Stop::cancel());
    EXPECT_EQ(tree_of(dir_.path()),
              (std::set<std::string>{"download.bin", "games/", "games/space-game/"}));
  }
}

TEST_P(VerifyExtract, FirstFailureInArchiveOrderDecides) {
  // Entries fail only once their data is read; the larger one is written
  // first, yet the message is always that of the entry listed first.
  const std::string big(2 * 1024 * 1024, 'x');
  struct Case {
    bool checksum_entry_first;
    std::string error;
  };
  const Case cases[] = {{true, "Invalid checksum"},
                        {false, "invalid Zip archive: Zlib error: data error"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    build([&](const fs::path& archive) {
      const RawEntry small{"small.bin", "small entry data"};
      const RawEntry large{"large.bin", big, true};
      zip_entries(archive,
                  c.checksum_entry_first ? std::vector{small, large} : std::vector{large, small});
      flip_byte(archive, entry_offsets(archive, "small.bin").data);
      // An invalid deflate block type.
      set_byte(archive, entry_offsets(archive, "large.bin").data, 0xFF);
    });
    const auto result = install(request());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
    EXPECT_FALSE(fs::exists(staging()));
  }
}

TEST_P(VerifyExtract, UnixExecuteBitsAreKeptAndNothingElse) {
  if (!test::keeps_unix_modes()) GTEST_SKIP() << "this system keeps no Unix modes";
  build(with_raw({{"game.x86_64", "ELF", false, 0100755},
                  {"setuid-tool", "ELF", false, 0104755},
                  {"owner-only", "sh", false, 0100700},
                  {"readme.txt", "text", false, 0100600},
                  {"game.exe", "MZ"}}));
  const mode_t mask = umask(0);
  umask(mask);
  const auto result = install(request());
  ASSERT_TRUE(result.has_value()) << result.error();
  const auto mode = [&](const char* name) {
    struct stat status {};
    stat((install_dir() / name).string().c_str(), &status);
    return status.st_mode & 07777;
  };
  EXPECT_EQ(mode("game.x86_64"), 0755u & ~mask);
  EXPECT_EQ(mode("setuid-tool"), 0755u & ~mask);
  EXPECT_EQ(mode("owner-only"), 0744u & ~mask);
  EXPECT_EQ(mode("readme.txt"), 0644u & ~mask);
}

TEST_P(VerifyExtract, ExecuteBitsFromInfoZip) {
  if (!test::keeps_unix_modes()) GTEST_SKIP() << "this system keeps no Unix modes";
  build(with_zip({{"game.exe", "MZ", 0644}, {"start.sh", "#!/bin/sh", 0755}}));
  const auto result = install(request());
  ASSERT_TRUE(result.has_value()) << result.error();
  struct stat status {};
  ASSERT_EQ(stat((install_dir() / "start.sh").string().c_str(), &status), 0);
  EXPECT_NE(status.st_mode & S_IXUSR, 0u);
  ASSERT_EQ(stat((install_dir() / "game.exe").string().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0111, 0u);
}

}  // namespace
}  // namespace wexen::install
