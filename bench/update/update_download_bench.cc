// The launcher's self-update up to the installer's start, as a program, so
// that run.sh can measure its memory beside curl: downloads one installer,
// checks its signature and its version, and hands it to a runner that only
// says it installed. Then prints its own peak resident memory in KiB.
//
//   bench_update_download URL SIGNATURE_BASE64 PUBKEY_BASE64 VERSION CA_FILE HOST:PORT=ADDRESS:PORT
//
// The exit status is 1 when the update fails.
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "update/installer_runner.h"
#include "update/pending_update.h"
#include "update/update_install.h"
#include "update/updater_settings.h"

namespace {

class InstalledRunner final : public wexen::update::InstallerRunner {
 public:
  wexen::Result<wexen::platform::ProgramEnd> run(const wexen::update::InstallerCommand&) override {
    return wexen::platform::ProgramEnd{};
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr,
                 "usage: %s URL SIGNATURE_BASE64 PUBKEY_BASE64 VERSION CA_FILE "
                 "HOST:PORT=ADDRESS:PORT\n",
                 argv[0]);
    return 2;
  }
  wexen::update::PendingUpdateSlot pending;
  wexen::update::FoundUpdate update;
  update.url = argv[1];
  update.signature = argv[2];
  update.version = argv[4];
  pending.update = update;

  auto settings = wexen::update::builtin_updater_settings(wexen::Settings{});
  settings.pubkey = argv[3];
  wexen::update::UpdateHttpOptions http;
  http.ca_file = argv[5];
  const std::string mapping = argv[6];
  const auto equals = mapping.find('=');
  http.connect_to[mapping.substr(0, equals)] = mapping.substr(equals + 1);

  InstalledRunner runner;
  const auto installed = wexen::update::install_app_update(pending, settings, http, runner, {});
  if (!installed) {
    std::fprintf(stderr, "%s\n", installed.error().c_str());
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%ld\n", usage.ru_maxrss);
  return 0;
}
