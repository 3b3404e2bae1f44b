#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "library/library_file_io.h"
#include "library/library_reader.h"
#include "library/save_library.h"
#include "support/library/sample_games.h"
#include "support/temp_dir.h"

namespace wexen::library {
namespace {

// The n-th library of the writer's sequence: games g0 .. g(n-1), each
// record carrying n, so that a file mixing two saves is detected.
library::LibraryMap library_of(std::size_t n) {
  library::LibraryMap games;
  for (std::size_t i = 0; i < n; ++i) {
    library::InstalledGame game = test::sample_game(std::string("g").append(std::to_string(i)));
    game.size_on_disk = n;
    games[game.game_id] = game;
  }
  return games;
}

// Saves ever larger libraries until it is killed; never returns.
[[noreturn]] void save_forever(const std::filesystem::path& data_dir) {
  for (std::size_t n = 1;; n = n % 80 + 1) (void)library::save_library(data_dir, library_of(n));
}

// A process killed at any moment of a save leaves library.json holding a
// complete library, the one before that save or the one after it.
TEST(LibraryCrashSafety, KilledWriterNeverLeavesAPartialFile) {
  test::TempDir temp;
  ASSERT_TRUE(library::save_library(temp.path(), library_of(1)).has_value());

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> kill_after_us(0, 15000);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(12);
  int rounds = 0;
  bool saw_later_save = false;
  while (rounds < 300 && std::chrono::steady_clock::now() < deadline) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) save_forever(temp.path());
    // The pause picks the moment of the kill; nothing waits on the child.
    std::this_thread::sleep_for(std::chrono::microseconds(kill_after_us(random)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ++rounds;

    const auto bytes = library::read_whole_file(temp / "library.json");
    ASSERT_TRUE(bytes.has_value()) << "round " << rounds;
    const auto games = library::parse_library(*bytes);
    ASSERT_TRUE(games.has_value()) << "round " << rounds << ": " << *bytes;
    ASSERT_FALSE(games->empty()) << "round " << rounds;
    ASSERT_EQ(*games, library_of(games->size())) << "round " << rounds;
    saw_later_save = saw_later_save || games->size() > 1;
  }
  EXPECT_TRUE(saw_later_save) << "the writer never completed a save before its kill";
}

}  // namespace
}  // namespace wexen::library
