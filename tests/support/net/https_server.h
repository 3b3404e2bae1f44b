#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/net/test_ca.h"
#include "support/temp_dir.h"

namespace wexen::test::net {

// A real HTTPS server on loopback (tests/support/net/test_server.py) with a
// CA made for it, for tests of anything that fetches over HTTPS. The server
// is this test's child: the destructor ends it by pid, and it ends itself if
// the test process dies. Routes are JSON objects (see the script's header
// for their members) and may change while the server runs.
class HttpsServer {
 public:
  struct Options {
    std::vector<std::string> hosts = default_test_hosts();  // certificate names
    std::string listen_host = "127.0.0.1";
    std::uint16_t listen_port = 0;  // 0: chosen by the system
    // false: plain HTTP (a store address of a local development server).
    bool tls = true;
    // Put before the command, e.g. {"ip", "netns", "exec", name}.
    std::vector<std::string> command_prefix;
  };

  HttpsServer();
  explicit HttpsServer(Options options);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  std::uint16_t port() const { return port_; }
  // The CA certificate that a client must trust for this server.
  const std::filesystem::path& ca_file() const { return ca_.ca_file(); }
  const TestCa& ca() const { return ca_; }
  // A folder of this server's for files that routes serve.
  const std::filesystem::path& folder() const { return folder_.path(); }

  // "host:443" (":80" without TLS) -> "127.0.0.1:<port>" for every
  // certificate name: with it a client reaches this server under the real
  // addresses.
  std::map<std::string, std::string> connect_to() const;

  // Sets (or replaces) the route of `path` ("/a/b", optionally with "?query").
  void route(const std::string& path, nlohmann::json behaviour);

  // Requests seen so far, in arrival order: {"method", "path", "headers"}
  // with headers as [name, value] pairs.
  std::vector<nlohmann::json> requests() const;

  // Ends the server now (the destructor does it otherwise).
  void stop();

 private:
  Options options_;
  TempDir folder_;
  TestCa ca_;
  std::filesystem::path routes_file_;
  std::filesystem::path log_file_;
  nlohmann::json routes_ = nlohmann::json::object();
  std::mutex routes_mutex_;
  long pid_ = -1;  // the server process, on the host
  std::uint16_t port_ = 0;
};

// The bytes of a generated body of `size` bytes (route member "body_size").
std::string generated_body(std::size_t size);

}  // namespace wexen::test::net
