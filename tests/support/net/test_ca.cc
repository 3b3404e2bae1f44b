#include "support/net/test_ca.h"

#include <arpa/inet.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/net/child_process.h"

namespace wexen::test::net {
namespace {

bool is_ip_address(const std::string& host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

void run_openssl(const std::vector<std::string>& args, const std::filesystem::path& log) {
  std::vector<std::string> argv{"openssl"};
  argv.insert(argv.end(), args.begin(), args.end());
  if (run_tool(argv, log) != 0) {
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    throw std::runtime_error("openssl " + args.front() + " failed: " + text.str());
  }
}

}  // namespace

std::vector<std::string> default_test_hosts() {
  return {"store.wexen.example",
          "cdn.wexen.example",
          "wexen.example",
          "updates.wexen.example",
          "wexen-games.s3.amazonaws.com",
          "wexen-games.s3.eu-west-1.amazonaws.com",
          "evil.example",
          "localhost",
          "127.0.0.1",
          "::1"};
}

TestCa::TestCa(std::filesystem::path folder)
    : folder_(std::move(folder)), ca_file_(folder_ / "ca.pem"), ca_key_(folder_ / "ca.key") {
  std::filesystem::create_directories(folder_);
  // P-256 keys: made in milliseconds, so every test can have its own CA.
  run_openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
               "-nodes", "-keyout", ca_key_.string(), "-out", ca_file_.string(), "-days", "2",
               "-subj", "/CN=Wexen Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
               "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
              folder_ / "openssl.log");
}

TestCa::ServerCertificate TestCa::issue(const std::string& name,
                                        const std::vector<std::string>& hosts) const {
  ServerCertificate out{folder_ / (name + ".pem"), folder_ / (name + ".key")};
  const auto csr = folder_ / (name + ".csr");
  const auto extensions = folder_ / (name + ".ext");
  {
    std::ofstream ext(extensions);
    ext << "basicConstraints=CA:FALSE\n"
        << "keyUsage=critical,digitalSignature\n"
        << "extendedKeyUsage=serverAuth\n"
        << "subjectAltName=";
    for (std::size_t i = 0; i < hosts.size(); ++i) {
      ext << (i ? "," : "") << (is_ip_address(hosts[i]) ? "IP:" : "DNS:") << hosts[i];
    }
    ext << "\n";
  }
  const auto log = folder_ / "openssl.log";
  run_openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
               "-keyout", out.key.string(), "-out", csr.string(), "-subj",
               "/CN=" + (hosts.empty() ? name : hosts.front())},
              log);
  run_openssl(
      {"x509", "-req", "-in", csr.string(), "-CA", ca_file_.string(), "-CAkey", ca_key_.string(),
       "-CAcreateserial", "-out", out.cert.string(), "-days", "2", "-extfile", extensions.string()},
      log);
  return out;
}

}  // namespace wexen::test::net
