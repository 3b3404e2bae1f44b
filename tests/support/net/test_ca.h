#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace wexen::test::net {

// The hosts a test server answers for by default: the store, its CDN, the
// download bucket, the update server and the loopback names.
std::vector<std::string> default_test_hosts();

// A throw-away certificate authority made with the openssl command inside a
// folder the test owns. Throws std::runtime_error when openssl fails.
class TestCa {
 public:
  explicit TestCa(std::filesystem::path folder);

  // The CA certificate (PEM), for a client's trusted bundle.
  const std::filesystem::path& ca_file() const { return ca_file_; }

  struct ServerCertificate {
    std::filesystem::path cert;  // PEM, the server certificate only
    std::filesystem::path key;   // PEM, unencrypted
  };
  // A server certificate for `hosts` (DNS names or IP addresses), signed by
  // this CA, stored as <name>.pem and <name>.key.
  ServerCertificate issue(const std::string& name, const std::vector<std::string>& hosts) const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path ca_file_;
  std::filesystem::path ca_key_;
};

}  // namespace wexen::test::net
