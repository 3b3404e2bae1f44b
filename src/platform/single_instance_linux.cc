#include "platform/single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace wexen::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLookAttempts = 40;
constexpr auto kLookInterval = std::chrono::milliseconds(25);
constexpr auto kHandoverLimit = std::chrono::seconds(10);
// Arguments and a folder name; anything larger is not a hand-over.
constexpr std::size_t kMaxMessageBytes = 1 << 20;
constexpr char kAck = '1';

// The key: an abstract socket (no file to go stale after a crash) named by
// the application identifier and the user, so that two users of one machine
// each run their own launcher.
sockaddr_un key_address(std::string_view app_id, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = std::string(app_id) + ".instance." + std::to_string(getuid());
  const std::size_t size = std::min(name.size(), sizeof(address.sun_path) - 1);
  // sun_path[0] stays '\0': the abstract namespace.
  std::memcpy(address.sun_path + 1, name.data(), size);
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
  return address;
}

// An abstract socket has no file permissions, so any local user could take
// the key or connect to it: both ends check that the other is our own user.
bool peer_is_same_user(int fd) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return credentials.uid == getuid();
}

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for `events` on `fd` until the deadline; false on time-out or error.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  while (true) {
    pollfd entry{fd, events, 0};
    const int ready = poll(&entry, 1, remaining_ms(deadline));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

bool send_all(int fd, const std::string& data, Clock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    if (!wait_for(fd, POLLOUT, deadline)) return false;
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Wire form: the working folder, then each argument, each ended by '\0'.
std::string encode(const Handover& handover) {
  std::string data = handover.cwd;
  data.push_back('\0');
  for (const auto& arg : handover.args) {
    data += arg;
    data.push_back('\0');
  }
  return data;
}

Handover decode(const std::string& data) {
  Handover handover;
  std::size_t start = 0;
  bool first = true;
  while (start < data.size()) {
    std::size_t end = data.find('\0', start);
    if (end == std::string::npos) end = data.size();
    std::string part = data.substr(start, end - start);
    if (first) {
      handover.cwd = std::move(part);
      first = false;
    } else {
      handover.args.push_back(std::move(part));
    }
    start = end + 1;
  }
  return handover;
}

// Reads one hand-over from a connected second start: everything it sends
// until it shuts down its side, within the limit.
bool receive_handover(int fd, Handover& handover) {
  const auto deadline = Clock::now() + kHandoverLimit;
  std::string data;
  char buffer[4096];
  while (true) {
    if (!wait_for(fd, POLLIN, deadline)) return false;
    const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
    if (data.size() > kMaxMessageBytes) return false;
  }
  handover = decode(data);
  return send_all(fd, std::string(1, kAck), deadline);
}

class ListeningGuard : public InstanceGuard {
 public:
  ListeningGuard(int fd, HandoverHandler on_handover) : fd_(fd) {
    // Detached: the process ends with the event loop and never waits for it.
    std::thread([fd, on_handover = std::move(on_handover)] {
      while (true) {
        const int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
          if (errno == EINTR || errno == ECONNABORTED) continue;
          return;  // the key socket was shut down
        }
        Handover handover;
        const bool received = peer_is_same_user(client) && receive_handover(client, handover);
        close(client);
        if (received) on_handover(std::move(handover));
      }
    }).detach();
  }
  ~ListeningGuard() override { shutdown(fd_, SHUT_RDWR); }

 private:
  int fd_;
};

// Runs unguarded when the key cannot be set up at all: one launcher too many
// is better than none.
class NoGuard : public InstanceGuard {};

// The second start's side: finds the running instance, sends, waits for its
// acknowledgement. Every failure just ends the attempt.
void hand_over(std::string_view app_id, const Handover& own) {
  socklen_t length = 0;
  const sockaddr_un address = key_address(app_id, length);
  for (int attempt = 0; attempt < kLookAttempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kLookInterval);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
      close(fd);
      continue;
    }
    const auto deadline = Clock::now() + kHandoverLimit;
    if (peer_is_same_user(fd) && send_all(fd, encode(own), deadline)) {
      shutdown(fd, SHUT_WR);
      char ack = 0;
      while (wait_for(fd, POLLIN, deadline)) {
        const ssize_t n = recv(fd, &ack, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        break;
      }
    }
    close(fd);
    return;
  }
}

}  // namespace

std::unique_ptr<InstanceGuard> claim_single_instance(std::string_view app_id, const Handover& own,
                                                     HandoverHandler on_handover) {
  socklen_t length = 0;
  const sockaddr_un address = key_address(app_id, length);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::make_unique<NoGuard>();
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
    if (listen(fd, 8) != 0) {
      close(fd);
      return std::make_unique<NoGuard>();
    }
    return std::make_unique<ListeningGuard>(fd, std::move(on_handover));
  }
  const int error = errno;
  close(fd);
  if (error != EADDRINUSE) return std::make_unique<NoGuard>();
  hand_over(app_id, own);
  return nullptr;
}

}  // namespace wexen::platform
