#include "support/net/test_ca.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "support/host_program.h"
#include "support/links.h"

namespace wexen::test::net {
namespace {

// The test hosts are names, dotted IPv4 addresses or IPv6 addresses (the
// only ones with a colon).
bool is_ip_address(const std::string& host) {
  return host.find(':') != std::string::npos ||
         (!host.empty() && host.find_first_not_of("0123456789.") == std::string::npos);
}

void run_openssl(const std::vector<std::string>& args, const std::filesystem::path& log) {
  std::vector<std::string> argv{"openssl"};
  argv.insert(argv.end(), args.begin(), args.end());
  if (run_host_program(argv, log) != 0) {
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
  // Under Wine the CA's key is RSA: Wine's certificate chain check refuses
  // about one valid ECDSA signature in seventy, and the CA's signatures are
  // the ones it checks. Each CA has a name of its own: Windows' certificate
  // chain engine caches issuers by name, and one test may make several CAs
  // in one folder.
  const std::string name = "/CN=Wexen Test CA " + folder_.parent_path().filename().string() + " " +
                           std::to_string(std::random_device{}());
  std::vector<std::string> args = {"req",
                                   "-x509",
                                   "-nodes",
                                   "-keyout",
                                   host_path(ca_key_),
                                   "-out",
                                   host_path(ca_file_),
                                   "-days",
                                   "2",
                                   "-subj",
                                   name,
                                   "-addext",
                                   "basicConstraints=critical,CA:TRUE",
                                   "-addext",
                                   "keyUsage=critical,keyCertSign,cRLSign",
                                   "-newkey"};
  if (running_under_wine()) {
    args.push_back("rsa:2048");
  } else {
    args.insert(args.end(), {"ec", "-pkeyopt", "ec_paramgen_curve:prime256v1"});
  }
  run_openssl(args, folder_ / "openssl.log");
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
               "-keyout", host_path(out.key), "-out", host_path(csr), "-subj",
               "/CN=" + (hosts.empty() ? name : hosts.front())},
              log);
  run_openssl({"x509", "-req", "-in", host_path(csr), "-CA", host_path(ca_file_), "-CAkey",
               host_path(ca_key_), "-CAcreateserial", "-out", host_path(out.cert), "-days", "2",
               "-extfile", host_path(extensions)},
              log);
  return out;
}

}  // namespace wexen::test::net
