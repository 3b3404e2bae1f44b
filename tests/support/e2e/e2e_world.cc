#include "support/e2e/e2e_world.h"
#include "support/file_contents.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/host_program.h"
#include "support/net/test_ca.h"
#include "support/wait.h"

namespace wexen::test::e2e {
namespace {

namespace fs = std::filesystem;

// The download bucket's host, in the form the download rule accepts.
constexpr const char* kBucketHost = "wexen-games.s3.amazonaws.com";
// Every host the launcher knows by name, plus names the tests navigate to.
constexpr const char* kHosts =
    "store.wexen.example wexen.example other.wexen.example checkout.payments.example "
    "updates.wexen.example STORE.WEXEN.EXAMPLE wexen.localhost";

void check(const RunResult& result, const std::string& what) {
  if (result.exit_code != 0) {
    throw std::runtime_error(what + " failed (" + std::to_string(result.exit_code) +
                             "): " + result.output);
  }
}

std::string unique_netns_name() {
  static std::atomic<int> counter{0};
  return world_name_prefix() + std::to_string(counter++) + "-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000);
}

// One JSON value a line; a line still being written is skipped.
std::vector<nlohmann::json> json_lines(const fs::path& file) {
  std::vector<nlohmann::json> result;
  std::istringstream lines(read_file(file));
  for (std::string line; std::getline(lines, line);) {
    auto entry = nlohmann::json::parse(line, nullptr, false);
    if (!entry.is_discarded()) result.push_back(entry);
  }
  return result;
}

}  // namespace

bool poll_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

fs::path launcher_binary() {
  return fs::path(WEXEN_BINARY_DIR) / "wexen-store";
}

// The folder's name carries this process's pid, like the namespace's: a
// later world removes both once this process is gone.
E2eWorld::E2eWorld(const Options& options) : dir_(fs::temp_directory_path(), world_name_prefix()) {
  remove_abandoned_worlds();
  netns_ = unique_netns_name();
  guard_.start(dir_.path(), netns_);
  fs::create_directories(home());
  fs::create_directories(dir_ / "runtime");
  chmod((dir_ / "runtime").c_str(), 0700);
  fs::create_directories(dir_ / "web" / "site" / "_any");
  fs::create_directories(dir_ / "bin");
  if (options.fake_opener) {
    // Records its argument, opens nothing.
    write_text(dir_ / "bin" / "xdg-open",
               "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + (dir_ / "opened.txt").string() + "'\n");
    chmod((dir_ / "bin" / "xdg-open").c_str(), 0755);
  }
  try {
    make_certificates();
    make_namespace();
    if (options.display) {
      display_ = *options.display;
    } else {
      start_x_server();
    }
    if (options.window_manager) {
      auto env = launcher_env();
      window_manager_ = start({"openbox", "--sm-disable"}, env, dir_ / "openbox.log");
      const bool ready = poll_until(
          [&] {
            return run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).output.find("window id") !=
                       std::string::npos ||
                   !window_manager_->running();
          },
          std::chrono::seconds(120));
      if (!ready || !window_manager_->running()) {
        throw std::runtime_error("the window manager did not start: " +
                                 read_file(dir_ / "openbox.log"));
      }
    }
    start_web_server();
  } catch (...) {
    window_manager_.reset();
    x_server_.reset();
    remove_namespace();
    throw;
  }
}

E2eWorld::~E2eWorld() {
  web_server_.reset();
  window_manager_.reset();
  x_server_.reset();
  remove_namespace();
}

fs::path E2eWorld::data_dir() const {
  return home() / ".local" / "share" / "example.wexen.store";
}

fs::path E2eWorld::config_dir() const {
  return home() / ".config" / "example.wexen.store";
}

// The tests' own CA (support/net/test_ca.h) and one server certificate for
// every host the world answers for.
void E2eWorld::make_certificates() {
  const net::TestCa ca(dir_ / "pki");
  const std::vector<std::string> hosts = {
      "store.wexen.example",   "wexen.example", "other.wexen.example", "checkout.payments.example",
      "updates.wexen.example", kBucketHost,     "localhost",           "127.0.0.1"};
  const auto server = ca.issue("server", hosts);
  ca_file_ = ca.ca_file();
  server_cert_ = server.cert;
  server_key_ = server.key;
}

void E2eWorld::make_namespace() {
  // `ip netns exec` mounts each entry of /etc/netns/NAME over /etc: the
  // hosts file and the whole of /etc/ssl, whose bundle then holds only the
  // test CA.
  const fs::path etc = fs::path("/etc/netns") / netns_;
  fs::create_directories(etc / "ssl" / "certs");
  write_text(etc / "hosts", std::string("127.0.0.1 localhost\n::1 localhost\n127.0.0.1 ") + kHosts +
                                " " + kBucketHost + "\n");
  fs::copy_file(ca_file_, etc / "ssl" / "certs" / "ca-certificates.crt");
  std::error_code ignored;
  fs::copy_file("/etc/ssl/openssl.cnf", etc / "ssl" / "openssl.cnf", ignored);
  check(run_program({"ip", "netns", "add", netns_}), "ip netns add");
  check(run_program({"ip", "-n", netns_, "link", "set", "lo", "up"}), "bringing lo up");
  // Names from the hosts file resolve only when the namespace has an IPv4
  // address besides 127.0.0.1 (getaddrinfo's AI_ADDRCONFIG).
  check(run_program({"ip", "-n", netns_, "addr", "add", "127.0.0.2/8", "dev", "lo"}),
        "adding 127.0.0.2");
}

void E2eWorld::remove_namespace() {
  run_program({"ip", "netns", "delete", netns_});
  std::error_code ignored;
  fs::remove_all(fs::path("/etc/netns") / netns_, ignored);
}

void E2eWorld::start_x_server() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  ChildProcess::Options options;
  // Only the abstract socket, which belongs to the namespace: with
  // -displayfd, Xvfb picks the first display number it can bind, so the
  // servers of parallel tests all take :0, and a socket file in /tmp would
  // be shared (and removed) by all of them. -noreset: by default the server
  // resets when its last client leaves, and a launcher started right after
  // another one ended (the next run of a test) could meet that reset and
  // find no display. Since every server is :0, each compiles its keymap
  // into /var/lib/xkb/server-0.xkm and deletes it after reading; servers
  // starting together would read or delete each other's file ("Failed to
  // compile keymap"), so each gets an empty folder of its own there, mounted
  // in the mount namespace that `ip netns exec` makes for it alone (where
  // that mount is refused, the server still starts, with the old risk).
  options.argv = {"ip",
                  "netns",
                  "exec",
                  netns_,
                  "/bin/sh",
                  "-c",
                  "mount -t tmpfs -o size=4m,mode=0755 wexen-xkb /var/lib/xkb || "
                  "echo 'keymaps go to the shared /var/lib/xkb' >&2; exec \"$@\"",
                  "sh",
                  "Xvfb",
                  "-displayfd",
                  std::to_string(fds[1]),
                  "-screen",
                  "0",
                  "1600x1000x24",
                  "-nolisten",
                  "tcp",
                  "-nolisten",
                  "unix",
                  "-noreset"};
  options.env = own_environment();
  options.output = dir_ / "xvfb.log";
  options.pass_fd = fds[1];
  x_server_ = start_tracked(options);
  close(fds[1]);
  std::string number;
  char c = 0;
  // Xvfb writes the display number and a newline once it accepts clients.
  while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(fds[0]);
  if (number.empty())
    throw std::runtime_error("Xvfb did not start: " + read_file(dir_ / "xvfb.log"));
  display_ = ":" + number;
}

// The tests' web server (tests/support/net/test_server.py) in the namespace:
// https on 443 for every built-in host, told apart by the Host header, plain
// http on a port of the system's choosing, files from web/site, reports
// kept in web/reports.
void E2eWorld::start_web_server() {
  const fs::path web = dir_ / "web";
  const fs::path script = fs::path(WEXEN_SOURCE_DIR) / "tests/support/net/test_server.py";
  write_routes();
  web_server_ = start({host_python3(), script.string(),
                       "--cert",       server_cert_.string(),
                       "--key",        server_key_.string(),
                       "--host",       "127.0.0.1",
                       "--port",       "443",
                       "--plain-port", "0",
                       "--routes",     (web / "routes.json").string(),
                       "--log",        (web / "requests.jsonl").string(),
                       "--site",       (web / "site").string(),
                       "--reports",    (web / "reports").string(),
                       "--hang-ups",   (web / "hang_ups.jsonl").string(),
                       "--ready",      (web / "ready").string()},
                      own_environment(), dir_ / "web.log");
  if (!wait_until([&] { return fs::exists(web / "ready") || !web_server_->running(); },
                  std::chrono::seconds(60))) {
    throw std::runtime_error("the web server did not start");
  }
  if (!fs::exists(web / "ready")) {
    throw std::runtime_error("the web server failed: " + read_file(dir_ / "web.log"));
  }
  http_port_ = nlohmann::json::parse(read_file(web / "ready"))["ports"][1].get<int>();
}

void E2eWorld::serve(const std::string& host, const std::string& path, const std::string& body) {
  write_text(dir_ / "web" / "site" / host / path.substr(1), body);
}

void E2eWorld::set_head_behaviour(const std::vector<int>& statuses, double delay_seconds) {
  routes_["HEAD *"]["statuses"] = statuses;
  routes_["HEAD *"]["head_delay"] = delay_seconds;
  write_routes();
}

void E2eWorld::delay_get(const std::string& path, double delay_seconds) {
  routes_["GET " + path]["head_delay"] = delay_seconds;
  write_routes();
}

void E2eWorld::redirect(const std::string& path, const std::string& location) {
  routes_["GET " + path]["redirect"] = location;
  write_routes();
}

void E2eWorld::set_download_rate(const std::string& path_prefix, std::uint64_t bytes_per_second) {
  // A tenth of a second's worth at a time.
  routes_["GET " + path_prefix + "*"]["pace"] = {
      {"bytes", std::max<std::uint64_t>(1, bytes_per_second / 10)}, {"interval", 0.1}};
  write_routes();
}

void E2eWorld::write_routes() {
  // The server reads the file per request: it is replaced whole, never seen
  // half written.
  const fs::path file = dir_ / "web" / "routes.json";
  write_text(file.string() + ".tmp", routes_.dump());
  fs::rename(file.string() + ".tmp", file);
}

bool E2eWorld::has_report(const std::string& name) const {
  return fs::exists(dir_ / "web" / "reports" / (name + ".json"));
}

std::optional<nlohmann::json> E2eWorld::wait_report(const std::string& name,
                                                    std::chrono::milliseconds timeout) {
  if (!wait_until([&] { return has_report(name); }, timeout)) return std::nullopt;
  return nlohmann::json::parse(read_file(dir_ / "web" / "reports" / (name + ".json")), nullptr,
                               false);
}

std::vector<nlohmann::json> E2eWorld::requests() const {
  return json_lines(dir_ / "web" / "requests.jsonl");
}

std::vector<nlohmann::json> E2eWorld::head_hang_ups() const {
  std::vector<nlohmann::json> result;
  for (auto& entry : json_lines(dir_ / "web" / "hang_ups.jsonl")) {
    if (entry["method"] == "HEAD") {
      entry.erase("method");
      result.push_back(std::move(entry));
    }
  }
  return result;
}

std::vector<std::string> E2eWorld::opened() const {
  std::vector<std::string> result;
  std::istringstream lines(read_file(dir_ / "opened.txt"));
  for (std::string line; std::getline(lines, line);) result.push_back(line);
  return result;
}

std::map<std::string, std::string> E2eWorld::launcher_env() const {
  const auto own = own_environment();
  std::map<std::string, std::string> env;
  env["PATH"] = (dir_ / "bin").string() + ":" +
                (own.contains("PATH") ? own.at("PATH") : "/usr/local/bin:/usr/bin:/bin");
  env["HOME"] = home().string();
  env["XDG_DATA_HOME"] = (home() / ".local" / "share").string();
  env["XDG_CONFIG_HOME"] = (home() / ".config").string();
  env["XDG_CACHE_HOME"] = (home() / ".cache").string();
  env["XDG_RUNTIME_DIR"] = (dir_ / "runtime").string();
  env["DISPLAY"] = display_;
  if (!x_server_ && own.contains("XAUTHORITY")) env["XAUTHORITY"] = own.at("XAUTHORITY");
  env["LANG"] = "C.UTF-8";
  // No session bus here: GLib must not start one through the X server.
  env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (dir_ / "runtime" / "no-bus").string();
  return env;
}

std::unique_ptr<ChildProcess> E2eWorld::start(const std::vector<std::string>& argv,
                                              std::map<std::string, std::string> env,
                                              const fs::path& output) const {
  ChildProcess::Options options;
  options.argv = {"ip", "netns", "exec", netns_};
  options.argv.insert(options.argv.end(), argv.begin(), argv.end());
  options.env = std::move(env);
  options.output = output;
  return start_tracked(std::move(options));
}

std::unique_ptr<ChildProcess> E2eWorld::start_tracked(ChildProcess::Options options) const {
  auto child = std::make_unique<ChildProcess>(options);
  guard_.add_group(child->pid());
  return child;
}

RunResult E2eWorld::run(const std::vector<std::string>& argv) const {
  std::vector<std::string> full = {"ip", "netns", "exec", netns_};
  full.insert(full.end(), argv.begin(), argv.end());
  return run_program(full, launcher_env());
}

std::string E2eWorld::clipboard_text(std::chrono::milliseconds timeout) const {
  std::string text;
  poll_until(
      [&] {
        const RunResult copied = run({"xclip", "-o", "-selection", "clipboard"});
        if (copied.exit_code == 0) text = copied.output;
        return !text.empty();
      },
      timeout);
  return text;
}

std::vector<std::string> E2eWorld::windows_titled(const std::string& title) const {
  std::vector<std::string> ids;
  const RunResult result = run({"xdotool", "search", "--name", "^" + title + "$"});
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) ids.push_back(line);
  }
  return ids;
}

bool E2eWorld::screenshot(const fs::path& png, const std::string& window) const {
  fs::create_directories(png.parent_path());
  constexpr int kPaintedColours = 16;
  return poll_until([&] {
    if (run({"import", "-window", window, png.string()}).exit_code != 0) return false;
    const RunResult colours = run({"convert", png.string(), "-format", "%k", "info:"});
    return colours.exit_code == 0 && std::atoi(colours.output.c_str()) > kPaintedColours;
  });
}

std::string E2eWorld::diagnostics() const {
  return "\n[X server " + std::string(x_server_ && x_server_->running() ? "running" : "gone") +
         " on " + display_ + "] " + read_file(dir_ / "xvfb.log") + "\n[web server] " +
         read_file(dir_ / "web.log");
}

std::string store_page(const std::string& script) {
  return R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Test store</title>
<style>html,body{margin:0;height:100%;background:#1f7a4d;color:#fff;font:32px sans-serif}</style>
</head><body><h1>Test store page</h1>
<script>
function report(name, value) {
  return fetch('/report/' + name, {method: 'POST', body: JSON.stringify(value)});
}
async function outcome(promise) {
  try { return {ok: true, value: await promise}; }
  catch (error) { return {ok: false, error: error}; }
}
window.addEventListener('load', async () => {
)" + script +
         R"(
});
</script></body></html>
)";
}

}  // namespace wexen::test::e2e
