// The offline page in the real launcher under Xvfb, with the store unreachable at start.
// The page is driven as a player would: clicks at the buttons' places on screen. What it shows
// is read back through the clipboard (select all, copy) and its styles from screenshots: the
// violet Retry and mint Play buttons lose their exact colour while disabled (60 % opacity) and
// rose appears only in an error status line.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/e2e/e2e_skip.h"
#include "support/e2e/e2e_world.h"
#include "support/e2e/launcher_run.h"
#include "support/file_contents.h"
#include "support/wait.h"

namespace wexen::test::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kStillOffline = "Still offline. Check your connection and try again.";
constexpr const char* kNothingInstalled =
    "Nothing installed yet. Connect to the internet to install a game from your library.";

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
constexpr Rgb kViolet{0x8c, 0x7b, 0xff};
constexpr Rgb kMint{0x3d, 0xdc, 0x97};
constexpr Rgb kRose{0xff, 0x6b, 0x8a};

// A button, or any patch of one colour, on the screen.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // screen pixels, inclusive
  int pixels = 0;
  int centre_x() const { return (left + right) / 2; }
  int centre_y() const { return (top + bottom) / 2; }
  bool overlaps(const Box& other) const {
    return left <= other.right && other.left <= right && top <= other.bottom && other.top <= bottom;
  }
};

// A screenshot as RGB bytes (binary PPM from ImageMagick).
struct Screen {
  int width = 0, height = 0;
  std::string rgb;

  Rgb at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {static_cast<std::uint8_t>(rgb[i]), static_cast<std::uint8_t>(rgb[i + 1]),
            static_cast<std::uint8_t>(rgb[i + 2])};
  }

  int count(Rgb colour) const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) n += at(x, y) == colour;
    return n;
  }

  // Patches of exactly `colour` told apart by the empty rows between them, top to bottom;
  // patches smaller than `min_pixels` (the mark's strokes, text) are left out.
  std::vector<Box> patches(Rgb colour, int min_pixels) const {
    std::vector<Box> found;
    Box current;
    bool open = false;
    for (int y = 0; y < height; ++y) {
      int row = 0;
      for (int x = 0; x < width; ++x) {
        if (!(at(x, y) == colour)) continue;
        if (!open) {
          current = {x, y, x, y, 0};
          open = true;
        }
        current.left = std::min(current.left, x);
        current.right = std::max(current.right, x);
        current.bottom = y;
        ++current.pixels;
        ++row;
      }
      if (row == 0 && open) {
        if (current.pixels >= min_pixels) found.push_back(current);
        open = false;
      }
    }
    if (open && current.pixels >= min_pixels) found.push_back(current);
    return found;
  }
};

constexpr int kButtonPixels = 500;

int line_count(const fs::path& file) {
  const std::string text = read_file(file);
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Makes the store's https port refuse connections inside the world's namespace, as a store
// that is down does; the web server itself keeps running for when the store comes back.
class StoreOutage {
 public:
  explicit StoreOutage(const E2eWorld& world) : netns_(world.netns()) {
    // Routing rules are consulted in order of preference and the local table comes first at
    // 0, so it moves behind the refusing rule.
    ip({"rule", "add", "pref", "100", "lookup", "local"});
    ip({"rule", "del", "pref", "0", "lookup", "local"});
    ip({"rule", "add", "pref", "10", "to", "127.0.0.1/32", "ipproto", "tcp", "dport", "443",
        "unreachable"});
  }

  void end() { ip({"rule", "del", "pref", "10"}); }

 private:
  void ip(std::vector<std::string> args) {
    args.insert(args.begin(), {"ip", "-n", netns_});
    const RunResult result = run_program(args);
    if (result.exit_code != 0) throw std::runtime_error("ip failed: " + result.output);
  }

  std::string netns_;
};

struct Game {
  std::string id;
  std::string title;
  std::string version;
  std::uint64_t size;
};

class OfflinePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WEXEN_E2E_REQUIRE();
    world_ = std::make_unique<E2eWorld>();
    outage_ = std::make_unique<StoreOutage>(*world_);
  }

  // Writes library.json with the games in the given order (the launcher lists them in its
  // own, byte-wise key order) and installs each as a script that notes every start.
  void install(const std::vector<Game>& games) {
    nlohmann::ordered_json library = {{"games", nlohmann::ordered_json::object()}};
    for (const Game& game : games) {
      const fs::path dir = world_->data_dir() / "games" / game.id / game.version;
      fs::create_directories(dir);
      write_text(dir / "run.sh", "#!/bin/sh\necho started >> '" + marker(game.id).string() + "'\n");
      fs::permissions(dir / "run.sh", fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
      library["games"][game.id] = {{"gameId", game.id},          {"slug", game.id},
                                   {"title", game.title},        {"version", game.version},
                                   {"installDir", dir.string()}, {"launch", "run.sh"},
                                   {"sizeOnDisk", game.size},    {"installedAt", 1700000000},
                                   {"lastPlayed", nullptr}};
    }
    fs::create_directories(world_->data_dir());
    write_text(world_->data_dir() / "library.json", library.dump(2));
  }

  fs::path marker(const std::string& game_id) const {
    return world_->root() / (game_id + ".started");
  }

  fs::path program(const Game& game) const {
    return world_->data_dir() / "games" / game.id / game.version / "run.sh";
  }

  // Starts the launcher and waits until the offline page shows its list (or its empty note).
  void open_offline_page() {
    launcher_ = std::make_unique<LauncherRun>(*world_);
    ASSERT_TRUE(launcher_->wait_window()) << launcher_->output();
    ASSERT_TRUE(wait_until([&] { return find_window(); }, 30s)) << launcher_->output();
    ASSERT_TRUE(wait_until(
        [&] {
          const std::string text = page_text();
          return text.find("Play") != std::string::npos ||
                 text.find(kNothingInstalled) != std::string::npos;
        },
        60s))
        << page_text();
    park_pointer();
  }

  bool find_window() {
    for (const std::string& id : world_->windows_titled("Wexen Store")) {
      const RunResult geometry = world_->run({"xdotool", "getwindowgeometry", "--shell", id});
      std::istringstream lines(geometry.output);
      int x = 0, y = 0, width = 0, height = 0;
      for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X") x = value;
        if (key == "Y") y = value;
        if (key == "WIDTH") width = value;
        if (key == "HEIGHT") height = value;
      }
      if (width >= 1000 && height >= 600) {
        // The bottom corners of the page: background only, nothing to click there.
        blank_x_ = x + 40;
        blank_y_ = y + height - 40;
        other_blank_x_ = x + width - 40;
        return true;
      }
    }
    return false;
  }

  void xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    world_->run(args);
  }

  // Rests the pointer on the page background, so that no button shows its hover colour.
  void park_pointer() {
    xdotool({"mousemove", std::to_string(blank_x_), std::to_string(blank_y_)});
  }

  // The page's visible text, as the player would copy it, one block per line (empty blocks,
  // such as an empty status line, leave no line). Hidden elements are not in it.
  // A copy that leaves nothing on the clipboard (the keys can arrive while the page is busy)
  // is made again.
  std::string page_text() {
    std::string copied;
    wait_until(
        [&] {
          park_pointer();
          xdotool({"click", "1", "key", "ctrl+a", "ctrl+c"});
          copied = world_->clipboard_text(2s);
          // Clears the selection again; clicking elsewhere, so that the two clicks do not make
          // a double click, which would select the nearest paragraph.
          xdotool({"mousemove", std::to_string(other_blank_x_), std::to_string(blank_y_), "click",
                   "1"});
          park_pointer();
          return !copied.empty();
        },
        20s);
    std::string text;
    std::istringstream lines(copied);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) text += line + "\n";
    }
    return text;
  }

  bool text_shows(const std::string& expected, std::chrono::milliseconds timeout = 30s) {
    return wait_until([&] { return page_text().find(expected) != std::string::npos; }, timeout);
  }

  // The screen now; by the time a test looks, the page has painted (its text was read).
  Screen screen() {
    const fs::path file = world_->root() / "screen.ppm";
    Screen shot;
    if (world_->run({"import", "-window", "root", "-depth", "8", file.string()}).exit_code != 0) {
      return shot;
    }
    std::istringstream in(read_file(file));
    std::string magic;
    int max = 0;
    in >> magic >> shot.width >> shot.height >> max;
    in.get();
    shot.rgb.assign(std::istreambuf_iterator<char>(in), {});
    if (magic != "P6" || max != 255 ||
        shot.rgb.size() != static_cast<std::size_t>(shot.width) * shot.height * 3) {
      return {};
    }
    return shot;
  }

  // The enabled buttons of one colour, top to bottom, once `expected` of them are on screen
  // (the page repaints a moment after a click or a selection ends); what is there otherwise.
  std::vector<Box> buttons(Rgb colour, std::size_t expected) {
    std::vector<Box> found;
    wait_until(
        [&] {
          found = screen().patches(colour, kButtonPixels);
          return found.size() == expected;
        },
        20s);
    return found;
  }

  std::vector<Box> play_buttons(std::size_t expected) { return buttons(kMint, expected); }

  // Retry is the only large violet patch (the mark above it is small).
  std::vector<Box> retry_button() { return buttons(kViolet, 1); }

  // Enabled buttons show their exact colour; disabled ones are dimmed to 60 %.
  bool enabled(const Box& button, Rgb colour) {
    for (const Box& patch : screen().patches(colour, kButtonPixels)) {
      if (patch.overlaps(button)) return true;
    }
    return false;
  }

  bool error_style() { return screen().count(kRose) > 20; }

  void click(const Box& button, int times = 1) {
    xdotool({"mousemove", std::to_string(button.centre_x()), std::to_string(button.centre_y()),
             "click", "--repeat", std::to_string(times), "--delay", "400", "1", "mousemove",
             std::to_string(blank_x_), std::to_string(blank_y_)});
  }

  void save_screenshot(const std::string& name) {
    const fs::path file = fs::path(WEXEN_BINARY_DIR) / "screenshots" / name;
    EXPECT_TRUE(world_->screenshot(file));
    std::cout << "screenshot: " << file.string() << "\n";
  }

  std::unique_ptr<E2eWorld> world_;
  std::unique_ptr<StoreOutage> outage_;
  std::unique_ptr<LauncherRun> launcher_;
  int blank_x_ = 0;
  int blank_y_ = 0;
  int other_blank_x_ = 0;
};

TEST_F(OfflinePageTest, NoGamesShowsTheEmptyNote) {
  open_offline_page();
  ASSERT_TRUE(text_shows(std::string("Installed games\n") + kNothingInstalled)) << page_text();
  const std::string text = page_text();
  EXPECT_NE(text.find("You're offline\nWexen Store could not reach the internet. The games you "
                      "installed still work."),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Play"), std::string::npos) << text;
  EXPECT_EQ(play_buttons(0).size(), 0u);
  EXPECT_EQ(retry_button().size(), 1u);
  EXPECT_FALSE(error_style());
  save_screenshot("offline_page_no_games.png");
}

TEST_F(OfflinePageTest, GamesAreListedInLibraryOrderWithTitlesAsText) {
  // Written out of order: the library orders its keys byte-wise.
  install({{"zeta", "<b>x</b>", "0.9.0", 44040192}, {"alpha", "Alpha Run", "1.4.2", 3670016}});
  open_offline_page();
  ASSERT_TRUE(
      text_shows("Installed games\nAlpha Run\nVersion 1.4.2 \u00b7 3.5 MB\nPlay\n"
                 "<b>x</b>\nVersion 0.9.0 \u00b7 42 MB\nPlay"))
      << page_text();
  EXPECT_EQ(page_text().find(kNothingInstalled), std::string::npos);
  EXPECT_EQ(play_buttons(2).size(), 2u);
  save_screenshot("offline_page_two_games.png");
}

TEST_F(OfflinePageTest, PlayStartsTheGameOnceAndComesBackAfterThreeSeconds) {
  install({{"alpha", "Alpha Run", "1.4.2", 3670016}, {"beta", "Beta", "2.0", 10240}});
  open_offline_page();
  const std::vector<Box> play = play_buttons(2);
  ASSERT_EQ(play.size(), 2u);

  const auto clicked = Clock::now();
  click(play[0], 2);  // the second click lands 400 ms after the first
  ASSERT_TRUE(wait_until([&] { return line_count(marker("alpha")) >= 1; }, 30s));
  EXPECT_TRUE(wait_until([&] { return !enabled(play[0], kMint); }, 2s));
  EXPECT_TRUE(enabled(play[1], kMint));

  ASSERT_TRUE(wait_until([&] { return enabled(play[0], kMint); }, 30s));
  EXPECT_GE(Clock::now() - clicked, 3000ms);
  EXPECT_EQ(line_count(marker("alpha")), 1);
  EXPECT_FALSE(fs::exists(marker("beta")));
  EXPECT_FALSE(error_style());
}

TEST_F(OfflinePageTest, PlayWithTheGameFilesRemovedShowsTheMessageAsAnError) {
  const Game game{"alpha", "Alpha Run", "1.4.2", 3670016};
  install({game});
  open_offline_page();
  const std::vector<Box> play = play_buttons(1);
  ASSERT_EQ(play.size(), 1u);
  ASSERT_FALSE(error_style());

  fs::remove(program(game));
  click(play[0]);
  ASSERT_TRUE(text_shows("The game files are missing\nRetry")) << page_text();
  EXPECT_TRUE(wait_until([&] { return error_style(); }, 20s));
  EXPECT_TRUE(wait_until([&] { return enabled(play[0], kMint); }, 30s));
  EXPECT_FALSE(fs::exists(marker("alpha")));
}

TEST_F(OfflinePageTest, RetryStaysOfflineUntilTheStoreAnswers) {
  world_->serve("store.wexen.example", "/library/index.html",
                store_page("report('arrived', {href: location.href});"));
  open_offline_page();
  const std::vector<Box> retry = retry_button();
  ASSERT_EQ(retry.size(), 1u);

  // Connection refused: the answer comes at once.
  auto clicked = Clock::now();
  click(retry[0]);
  ASSERT_TRUE(text_shows(kStillOffline)) << page_text();
  EXPECT_LT(Clock::now() - clicked, 5000ms);
  EXPECT_TRUE(wait_until([&] { return error_style(); }, 20s));
  EXPECT_TRUE(wait_until([&] { return enabled(retry[0], kViolet); }, 20s));

  // The store host takes connections but does not answer: the probe gives up at 5000 ms.
  world_->set_head_behaviour({200}, 60);
  outage_->end();
  clicked = Clock::now();
  click(retry[0]);
  ASSERT_TRUE(text_shows("Checking the connection...\nRetry", 4s)) << page_text();
  EXPECT_FALSE(error_style());
  EXPECT_FALSE(enabled(retry[0], kViolet));
  ASSERT_TRUE(text_shows(kStillOffline)) << page_text();
  const auto waited = Clock::now() - clicked;
  EXPECT_GE(waited, 4500ms);
  EXPECT_LT(waited, 8000ms);
  EXPECT_TRUE(wait_until([&] { return enabled(retry[0], kViolet); }, 20s));

  // Any answer, even an error status, means the store is back.
  world_->set_head_behaviour({503});
  click(retry[0]);
  const auto arrived = world_->wait_report("arrived", 60s);
  ASSERT_TRUE(arrived.has_value()) << page_text();
  EXPECT_EQ((*arrived)["href"], "https://store.wexen.example/library/");
  bool probed = false;
  for (const auto& request : world_->requests()) {
    probed |= request["method"] == "HEAD" && request["path"] == "/library/";
  }
  EXPECT_TRUE(probed);
}

}  // namespace
}  // namespace wexen::test::e2e
