#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "package_fixture.h"
#include "support/e2e/child_process.h"
#include "support/wait.h"

namespace wexen::test::package {

// The system bus and polkit's authority, which the real pkexec asks. pkexec
// connects only to the system bus at its standard address (it ignores the
// environment), so on a machine without a bus this starts one there, with
// a configuration of its own that takes the installed services' policies
// (polkit's among them), and polkitd on it; both are stopped and the socket
// removed when the object goes, also when a test fails half way. A machine
// that runs its own bus is used as it is.
class SystemBus {
 public:
  static constexpr const char* kSocket = "/run/dbus/system_bus_socket";

  explicit SystemBus(const std::filesystem::path& folder) {
    if (std::filesystem::exists(kSocket)) {
      started_ = false;
      ready_ = polkit_answers();
      if (!ready_) reason_ = "the machine's system bus has no polkit authority";
      return;
    }
    std::filesystem::create_directories(std::filesystem::path(kSocket).parent_path());
    const auto config = folder / "system-bus.conf";
    e2e::write_text(config, std::string(R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <auth>EXTERNAL</auth>
  <listen>unix:path=)") + kSocket +
                                R"(</listen>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus"
           send_interface="org.freedesktop.DBus.Introspectable"/>
  </policy>
  <includedir>/usr/share/dbus-1/system.d</includedir>
</busconfig>
)");
    e2e::ChildProcess::Options bus;
    bus.argv = {"dbus-daemon", "--config-file=" + config.string(), "--nofork"};
    bus.env = e2e::own_environment();
    bus.output = folder / "system-bus.log";
    bus_ = std::make_unique<e2e::ChildProcess>(bus);
    started_ = true;
    if (!wait_until([&] { return std::filesystem::exists(kSocket) || !bus_->running(); })) {
      reason_ = "the system bus did not start";
      return;
    }
    e2e::ChildProcess::Options authority;
    authority.argv = {"/usr/lib/polkit-1/polkitd", "--no-debug"};
    authority.env = e2e::own_environment();
    authority.output = folder / "polkitd.log";
    polkitd_ = std::make_unique<e2e::ChildProcess>(authority);
    ready_ =
        wait_until([&] { return polkit_answers() || !polkitd_->running(); }) && polkitd_->running();
    if (!ready_) reason_ = "polkitd did not come up on the system bus";
  }

  ~SystemBus() {
    polkitd_.reset();
    bus_.reset();
    if (started_) std::filesystem::remove(kSocket);
  }

  // "" when pkexec can be asked, else why not.
  const std::string& unavailable_reason() const { return reason_; }

 private:
  static bool polkit_answers() {
    const auto answer =
        e2e::run_program({"dbus-send", "--system", "--print-reply", "--dest=org.freedesktop.DBus",
                          "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                          "string:org.freedesktop.PolicyKit1"},
                         e2e::own_environment(), 10s);
    return answer.exit_code == 0 && answer.output.find("boolean true") != std::string::npos;
  }

  std::unique_ptr<e2e::ChildProcess> bus_;
  std::unique_ptr<e2e::ChildProcess> polkitd_;
  bool started_ = false;
  bool ready_ = false;
  std::string reason_;
};

}  // namespace wexen::test::package
