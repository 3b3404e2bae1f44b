// wexen-demo-world: starts the demo world and the unmodified launcher in it,
// on the player's display, and removes everything when the launcher's window
// closes or the program is interrupted.
//
//   wexen-demo-world                   the demo on $DISPLAY
//   wexen-demo-world --screenshot FILE the demo under Xvfb: a picture of the
//                                      loaded store page, then the end
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "demo/demo_world.h"

namespace {

std::atomic<int> stop_signal{0};

void on_signal(int signal) {
  stop_signal.store(signal);
}

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// The run command starts this program through sudo: should sudo be killed,
// this program is told to stop like an interrupted one. (When this program
// itself is killed, the world's watchdog removes the world.)
void stop_with_parent() {
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) stop_signal.store(SIGTERM);
}

// The user who asked for the demo through sudo, so that the launcher and the
// games it starts run as them, not as root.
std::optional<std::pair<uid_t, gid_t>> sudo_player() {
  const char* uid = std::getenv("SUDO_UID");
  const char* gid = std::getenv("SUDO_GID");
  if (uid == nullptr || gid == nullptr || std::atoi(uid) == 0) return std::nullopt;
  return std::pair{static_cast<uid_t>(std::atoi(uid)), static_cast<gid_t>(std::atoi(gid))};
}

int usage() {
  std::cerr << "usage: wexen-demo-world [--screenshot FILE]\n";
  return 2;
}

int run_on_display(const std::string& display) {
  wexen::demo::DemoWorld::Options options;
  options.display = display;
  options.player = sudo_player();
  wexen::demo::DemoWorld demo(options);
  auto launcher = demo.start_launcher();
  std::cout << "demo: the store is at https://store.wexen.example/library/ inside the demo "
               "world; close the launcher's window to end the demo"
            << std::endl;
  // The launcher ends when its window closes; then everything goes.
  while (stop_signal.load() == 0) {
    const auto code = launcher->process().wait_exit(std::chrono::milliseconds(200));
    if (!code) continue;
    if (*code != 0) {
      std::cerr << "demo: the launcher ended with code " << *code << ":\n" << launcher->output();
      return 1;
    }
    break;
  }
  return 0;
}

int run_for_screenshot(const std::string& png) {
  wexen::demo::DemoWorld demo({});
  auto launcher = demo.start_launcher();
  const auto window = launcher->wait_window();
  if (!window) {
    std::cerr << "demo: the launcher's window did not appear\n" << launcher->report() << "\n";
    return 1;
  }
  if (!demo.wait_store_page(*window, png)) {
    std::cerr << "demo: the store page did not show its catalogue\n" << launcher->report() << "\n";
    return 1;
  }
  std::cout << "demo: saved " << png << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> screenshot;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      screenshot = argv[++i];
    } else {
      return usage();
    }
  }
  if (geteuid() != 0) {
    std::cerr << "demo: the demo world needs root for its network namespace; run it with sudo\n";
    return 1;
  }
  const char* display = std::getenv("DISPLAY");
  if (!screenshot && (display == nullptr || *display == '\0')) {
    std::cerr << "demo: there is no display to show the launcher on (DISPLAY is not set); run "
                 "this from a desktop session, or save a picture of the demo with --screenshot "
                 "FILE\n";
    return 1;
  }
  catch_stop_signals();
  stop_with_parent();
  try {
    return screenshot ? run_for_screenshot(*screenshot) : run_on_display(display);
  } catch (const std::exception& error) {
    std::cerr << "demo: " << error.what() << "\n";
    return 1;
  }
}
