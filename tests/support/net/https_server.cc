#include "support/net/https_server.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/host_program.h"
#include "support/net/server_process.h"

namespace wexen::test::net {
namespace {

std::filesystem::path server_script() {
  return std::filesystem::path(WEXEN_SOURCE_DIR) / "tests" / "support" / "net" / "test_server.py";
}

void write_atomically(const std::filesystem::path& path, const std::string& text) {
  const auto temp = path.string() + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + temp);
  }
  std::filesystem::rename(temp, path);  // the server never sees half a file
}

}  // namespace

HttpsServer::HttpsServer() : HttpsServer(Options{}) {}

HttpsServer::HttpsServer(Options options)
    : options_(std::move(options)),
      ca_(folder_ / "ca"),
      routes_file_(folder_ / "routes.json"),
      log_file_(folder_ / "requests.jsonl") {
  const auto certificate = ca_.issue("server", options_.hosts);
  write_atomically(routes_file_, routes_.dump());
  std::ofstream(log_file_).flush();

  std::vector<std::string> argv = options_.command_prefix;
  std::vector<std::string> command{host_python3(), host_path(server_script())};
  if (options_.tls) {
    command.insert(command.end(),
                   {"--cert", host_path(certificate.cert), "--key", host_path(certificate.key)});
  }
  command.insert(command.end(),
                 {"--routes", host_path(routes_file_), "--log", host_path(log_file_), "--host",
                  options_.listen_host, "--port", std::to_string(options_.listen_port)});
  argv.insert(argv.end(), command.begin(), command.end());
  const ServerProcess server = start_server_process(argv, folder_ / "server");
  pid_ = server.pid;
  port_ = server.port;
}

HttpsServer::~HttpsServer() {
  stop();
}

void HttpsServer::stop() {
  stop_server_process(pid_);
  pid_ = -1;
}

std::map<std::string, std::string> HttpsServer::connect_to() const {
  std::map<std::string, std::string> map;
  for (const auto& host : options_.hosts) {
    // IPv6 literals are written in brackets in this list.
    const std::string name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    const std::string& listen = options_.listen_host;
    const std::string address = listen.find(':') != std::string::npos ? "[" + listen + "]" : listen;
    map[name + (options_.tls ? ":443" : ":80")] = address + ":" + std::to_string(port_);
  }
  return map;
}

void HttpsServer::route(const std::string& path, nlohmann::json behaviour) {
  // Files to serve are named as the server, a host program, sees them.
  if (behaviour.contains("body_file")) {
    behaviour["body_file"] = host_path(behaviour["body_file"].get<std::string>());
  }
  std::lock_guard lock(routes_mutex_);
  routes_[path] = std::move(behaviour);
  write_atomically(routes_file_, routes_.dump());
}

std::vector<nlohmann::json> HttpsServer::requests() const {
  std::vector<nlohmann::json> entries;
  std::ifstream in(log_file_);
  std::string line;
  while (std::getline(in, line)) {
    // A line still being written has no newline yet and fails to parse.
    auto entry = nlohmann::json::parse(line, nullptr, false);
    if (!entry.is_discarded()) entries.push_back(std::move(entry));
  }
  return entries;
}

std::string generated_body(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>(i % 251);
  return body;
}

}  // namespace wexen::test::net
