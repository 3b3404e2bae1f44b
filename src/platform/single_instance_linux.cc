#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/create_folders.h"
#include "platform/handover_message.h"

#include "platform/unique_fd_linux.h"

namespace wexen::platform {
namespace {

using Clock = std::chrono::steady_clock;
// Where the key lives: a socket file in a folder that only this user can
// write to, guarded by a lock file beside it, or else (no such folder to be
// had) an abstract socket (no file to go stale after a crash) named by the
// application identifier and the user.
struct KeyPlace {
  sockaddr_un address{};
  socklen_t length = 0;
  std::string lock_file;  // empty for the abstract socket
};

// A real folder (not a link), owned by the user, with no access for others:
// nobody else can create, replace or lock a file in it.
bool is_private_folder(const std::string& folder) {
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  return info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

// $XDG_RUNTIME_DIR when it is a private folder.
std::optional<std::string> private_runtime_folder() {
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  if (folder == nullptr || folder[0] != '/') return std::nullopt;
  if (!is_private_folder(folder)) return std::nullopt;
  return std::string(folder);
}

// $HOME, else the password database's home folder.
std::optional<std::string> home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* entry = getpwuid(getuid());
      entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
    return std::string(entry->pw_dir);
  }
  return std::nullopt;
}

// Without a private runtime folder (no login session set one up, or it is
// open to others), the key goes into a folder of the user's own state,
// $XDG_STATE_HOME (or ~/.local/state)/<app id>/instance, made closed to
// others. Another account cannot take a name there, as it can in the
// system-wide abstract namespace.
std::optional<std::string> own_state_folder(std::string_view app_id) {
  std::string base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    base = state;
  } else if (auto home = home_folder()) {
    base = *home + "/.local/state";
  } else {
    return std::nullopt;
  }
  const std::string app_folder = base + "/" + std::string(app_id);
  if (!create_folders(app_folder)) return std::nullopt;
  const std::string folder = app_folder + "/instance";
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  // A folder of ours left open (made by hand, or under another umask) is
  // closed again; one that is not ours is not used.
  UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!fd.valid() || fstat(fd.get(), &info) != 0 || info.st_uid != getuid()) return std::nullopt;
  if ((info.st_mode & 077) != 0 && fchmod(fd.get(), 0700) != 0) return std::nullopt;
  if (!is_private_folder(folder)) return std::nullopt;
  return folder;
}

// The socket file `name` in a private folder, when its path fits an address.
std::optional<KeyPlace> place_in_folder(const std::string& folder, const std::string& name) {
  KeyPlace place;
  place.address.sun_family = AF_UNIX;
  const std::string socket = folder + "/" + name;
  if (socket.size() >= sizeof(place.address.sun_path)) return std::nullopt;
  std::memcpy(place.address.sun_path, socket.c_str(), socket.size() + 1);
  place.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket.size() + 1);
  place.lock_file = socket + ".lock";
  return place;
}

KeyPlace key_place(std::string_view app_id) {
  if (auto folder = private_runtime_folder()) {
    if (auto place = place_in_folder(*folder, std::string(app_id) + ".instance")) return *place;
  }
  if (auto folder = own_state_folder(app_id)) {
    if (auto place = place_in_folder(*folder, "key")) return *place;
  }
  KeyPlace place;
  place.address.sun_family = AF_UNIX;
  const std::string name = std::string(app_id) + ".instance." + std::to_string(getuid());
  const std::size_t size = std::min(name.size(), sizeof(place.address.sun_path) - 1);
  // sun_path[0] stays '\0': the abstract namespace.
  std::memcpy(place.address.sun_path + 1, name.data(), size);
  place.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
  return place;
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
    if (data.size() > kHandoverMaxBytes) return false;
  }
  handover = decode_handover(data);
  return send_all(fd, std::string(1, kHandoverAck), deadline);
}

// Binds and listens on the key's socket; in the runtime folder only while
// holding the lock file, which makes the socket file this process's to
// replace. Invalid sockets when another start holds the key or it cannot be
// set up.
struct BoundKey {
  UniqueFd socket;
  UniqueFd lock;
};

class ListeningGuard : public InstanceGuard {
 public:
  ListeningGuard(KeyPlace place, BoundKey key, HandoverHandler on_handover)
      : place_(std::move(place)), on_handover_(std::move(on_handover)) {
    listen_with(std::move(key));
  }
  ~ListeningGuard() override { release(); }

  void release() override {
    std::lock_guard guard(guard_mutex_);
    std::unique_lock lock(state_->mutex);
    if (state_->released) return;
    state_->released = true;
    // Unlinked first: from now on a new start binds a fresh socket there.
    if (!place_.lock_file.empty()) unlink(place_.address.sun_path);
    shutdown(state_->fd.get(), SHUT_RDWR);
    state_->closed_changed.wait_for(lock, kHandoverLimit, [this] { return state_->closed; });
    lock_.reset();
  }

  bool take_back() override;

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable closed_changed;
    UniqueFd fd;
    bool closed = false;
    bool released = false;
  };

  void listen_with(BoundKey key) {
    state_ = std::make_shared<State>();
    state_->fd = std::move(key.socket);
    lock_ = std::move(key.lock);
    // Detached: the process ends with the event loop and never waits for it.
    std::thread([state = state_, on_handover = on_handover_] {
      const int fd = state->fd.get();
      while (true) {
        UniqueFd client(accept4(fd, nullptr, nullptr, SOCK_CLOEXEC));
        if (!client.valid()) {
          if (errno == EINTR || errno == ECONNABORTED) continue;
          break;  // the key socket was shut down
        }
        Handover handover;
        const bool received =
            peer_is_same_user(client.get()) && receive_handover(client.get(), handover);
        client.reset();
        if (received) on_handover(std::move(handover));
      }
      // The thread closes the socket, so that its number is never reused
      // under an accept still running.
      std::lock_guard lock(state->mutex);
      state->fd.reset();
      state->closed = true;
      state->closed_changed.notify_all();
    }).detach();
  }

  std::mutex guard_mutex_;  // release and take_back, one at a time
  KeyPlace place_;
  HandoverHandler on_handover_;
  std::shared_ptr<State> state_;
  UniqueFd lock_;
};

// Runs unguarded when the key cannot be set up at all: one launcher too many
// is better than none.
class NoGuard : public InstanceGuard {};

// What a second start found at the key.
enum class HolderFound { ours, another_user, none };

// The second start's side: finds the running instance, sends, waits for its
// acknowledgement. Every failure just ends the attempt.
HolderFound hand_over(const KeyPlace& place, const Handover& own) {
  for (int attempt = 0; attempt < kHandoverLookAttempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kHandoverLookInterval);
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid()) return HolderFound::none;
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&place.address), place.length) != 0) {
      continue;
    }
    if (!peer_is_same_user(fd.get())) return HolderFound::another_user;
    const auto deadline = Clock::now() + kHandoverLimit;
    if (send_all(fd.get(), encode_handover(own), deadline)) {
      shutdown(fd.get(), SHUT_WR);
      char ack = 0;
      while (wait_for(fd.get(), POLLIN, deadline)) {
        const ssize_t n = recv(fd.get(), &ack, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        break;
      }
    }
    return HolderFound::ours;
  }
  return HolderFound::none;
}

// Binds the key's socket in the runtime folder, holding its lock file.
// Fails with EWOULDBLOCK when another start holds the key.
bool bind_in_folder(const KeyPlace& place, BoundKey& key) {
  key.lock.reset(open(place.lock_file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!key.lock.valid() || flock(key.lock.get(), LOCK_EX | LOCK_NB) != 0) return false;
  unlink(place.address.sun_path);
  key.socket.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  return key.socket.valid() &&
         bind(key.socket.get(), reinterpret_cast<const sockaddr*>(&place.address), place.length) ==
             0;
}

// Binds the abstract socket. Fails with EADDRINUSE when it is taken.
bool bind_abstract(const KeyPlace& place, BoundKey& key) {
  key.socket.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  return key.socket.valid() &&
         bind(key.socket.get(), reinterpret_cast<const sockaddr*>(&place.address), place.length) ==
             0;
}

bool ListeningGuard::take_back() {
  std::lock_guard guard(guard_mutex_);
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->released) return true;
  }
  BoundKey key;
  const bool bound =
      place_.lock_file.empty() ? bind_abstract(place_, key) : bind_in_folder(place_, key);
  if (!bound || listen(key.socket.get(), 8) != 0) return false;
  listen_with(std::move(key));
  return true;
}

std::unique_ptr<InstanceGuard> listen_on(const KeyPlace& place, BoundKey key,
                                         HandoverHandler on_handover) {
  if (listen(key.socket.get(), 8) != 0) return std::make_unique<NoGuard>();
  return std::make_unique<ListeningGuard>(place, std::move(key), std::move(on_handover));
}

// The key in the runtime folder: whoever holds the lock file owns the
// socket file and may replace one a crashed launcher left behind.
std::unique_ptr<InstanceGuard> claim_in_folder(const KeyPlace& place, const Handover& own,
                                               HandoverHandler on_handover) {
  BoundKey key;
  if (!bind_in_folder(place, key)) {
    if (!key.lock.valid() || errno != EWOULDBLOCK) return std::make_unique<NoGuard>();
    // Another start of ours holds the key (only this user can write here).
    hand_over(place, own);
    return nullptr;
  }
  return listen_on(place, std::move(key), std::move(on_handover));
}

std::unique_ptr<InstanceGuard> claim_abstract(const KeyPlace& place, const Handover& own,
                                              HandoverHandler on_handover) {
  BoundKey key;
  if (bind_abstract(place, key)) return listen_on(place, std::move(key), std::move(on_handover));
  if (!key.socket.valid() || errno != EADDRINUSE) return std::make_unique<NoGuard>();
  // Another account may have bound our name first to keep us from starting,
  // listening or not (an abstract name goes with the socket that held it,
  // so a name that takes no connection is never a crashed launcher's): then
  // this start is the first of its user, unguarded.
  if (hand_over(place, own) != HolderFound::ours) return std::make_unique<NoGuard>();
  return nullptr;
}

}  // namespace

std::unique_ptr<InstanceGuard> claim_single_instance(std::string_view app_id, const Handover& own,
                                                     HandoverHandler on_handover) {
  const KeyPlace place = key_place(app_id);
  if (!place.lock_file.empty()) return claim_in_folder(place, own, std::move(on_handover));
  return claim_abstract(place, own, std::move(on_handover));
}

}  // namespace wexen::platform
