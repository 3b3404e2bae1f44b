#include "platform/single_instance.h"

// windows.h before every other Windows header.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/handover_message.h"
#include "platform/unique_handle_win32.h"
#include "platform/user_sid_win32.h"
#include "platform/wide_text_win32.h"

namespace wexen::platform {
namespace {

using Clock = std::chrono::steady_clock;
std::wstring key_name(std::string_view app_id) {
  // Two users of one machine each run their own launcher.
  const std::wstring sid = current_user_sid();
  return wide_from_utf8(app_id) + L".instance." + (sid.empty() ? L"unknown" : sid);
}

// The key's two names: the mutex whose holder is the running instance, and
// the pipe on which it takes hand-overs.
std::wstring mutex_name(const std::wstring& key) {
  return L"Local\\" + key;
}
std::wstring pipe_name(const std::wstring& key) {
  return L"\\\\.\\pipe\\" + key;
}

DWORD remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
}

// One overlapped read or write of all `size` bytes, given up at the deadline
// or when `stop` is signalled.
bool transfer_all(HANDLE pipe, bool write, char* data, DWORD size, Clock::time_point deadline,
                  HANDLE stop = nullptr) {
  UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event.valid()) return false;
  DWORD done_total = 0;
  while (done_total < size) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    ResetEvent(event.get());
    const BOOL started =
        write ? WriteFile(pipe, data + done_total, size - done_total, nullptr, &overlapped)
              : ReadFile(pipe, data + done_total, size - done_total, nullptr, &overlapped);
    if (!started && GetLastError() != ERROR_IO_PENDING) return false;
    const HANDLE waits[] = {event.get(), stop};
    const DWORD woke =
        WaitForMultipleObjects(stop != nullptr ? 2 : 1, waits, FALSE, remaining_ms(deadline));
    DWORD done = 0;
    if (woke != WAIT_OBJECT_0) {
      CancelIoEx(pipe, &overlapped);
      GetOverlappedResult(pipe, &overlapped, &done, TRUE);
      return false;
    }
    if (!GetOverlappedResult(pipe, &overlapped, &done, FALSE) || done == 0) return false;
    done_total += done;
  }
  return true;
}

// Wire form: the byte count of the message (4 bytes, little-endian), then
// the message: a pipe has no end-of-stream of its own to mark its end.
std::string with_length(const std::string& body) {
  const auto size = static_cast<std::uint32_t>(body.size());
  std::string data(4, '\0');
  for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((size >> (8 * i)) & 0xff);
  return data + body;
}

HANDLE create_pipe(const std::wstring& name, bool first) {
  // Only this machine's processes; the default security lets other users
  // read but not write, so only this user can hand anything over.
  return CreateNamedPipeW(
      name.c_str(),
      PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
      PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
}

// Reads one hand-over from a connected second start and acknowledges it.
bool receive_handover(HANDLE pipe, HANDLE stop, Handover& handover) {
  const auto deadline = Clock::now() + kHandoverLimit;
  char size_bytes[4];
  if (!transfer_all(pipe, false, size_bytes, 4, deadline, stop)) return false;
  std::uint32_t size = 0;
  for (int i = 0; i < 4; ++i)
    size |= std::uint32_t{static_cast<unsigned char>(size_bytes[i])} << (8 * i);
  if (size > kHandoverMaxBytes) return false;
  std::string body(size, '\0');
  if (size > 0 && !transfer_all(pipe, false, body.data(), size, deadline, stop)) return false;
  handover = decode_handover(body);
  char ack = kHandoverAck;
  return transfer_all(pipe, true, &ack, 1, deadline, stop);
}

// Waits for a second start to connect; false when `stop` is signalled or
// the pipe fails.
bool wait_for_client(HANDLE pipe, HANDLE stop) {
  UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event.valid()) return false;
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.get();
  if (ConnectNamedPipe(pipe, &overlapped)) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_PIPE_CONNECTED) return true;
  if (error != ERROR_IO_PENDING) return false;
  const HANDLE waits[] = {event.get(), stop};
  if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
    CancelIoEx(pipe, &overlapped);
    DWORD ignored = 0;
    GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
    return false;
  }
  DWORD ignored = 0;
  return GetOverlappedResult(pipe, &overlapped, &ignored, FALSE);
}

// The key's mutex, or nullptr when another start holds it (or it cannot be
// made). A named mutex lives while any process holds a handle of it.
HANDLE claim_key(const std::wstring& name, bool& taken) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  taken = mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
  if (taken) {
    CloseHandle(mutex);
    return nullptr;
  }
  return mutex;
}

class ListeningGuard : public InstanceGuard {
 public:
  // `pipe` is INVALID_HANDLE_VALUE when the hand-over pipe could not be
  // made: the guard then holds the mutex alone.
  ListeningGuard(HANDLE mutex, HANDLE pipe, std::wstring key, HandoverHandler on_handover)
      : key_(std::move(key)), on_handover_(std::move(on_handover)), mutex_(mutex) {
    listen_on(pipe);
  }
  ~ListeningGuard() override { release(); }

  // The listener stops and closes its pipe, then the mutex goes, so that a
  // launcher started now becomes the running instance, with a pipe of its
  // own.
  void release() override {
    const std::lock_guard lock(guard_mutex_);
    if (released_) return;
    released_ = true;
    if (stop_.valid()) {
      SetEvent(stop_.get());
      WaitForSingleObject(listener_ended_.get(),
                          static_cast<DWORD>(std::chrono::milliseconds(kHandoverLimit).count()));
    }
    stop_.reset();
    listener_ended_.reset();
    mutex_.reset();
  }

  bool take_back() override {
    const std::lock_guard lock(guard_mutex_);
    if (!released_) return true;
    bool taken = false;
    HANDLE mutex = claim_key(mutex_name(key_), taken);
    if (mutex == nullptr) return false;
    mutex_.reset(mutex);
    released_ = false;
    listen_on(create_pipe(pipe_name(key_), true));
    return true;
  }

 private:
  void listen_on(HANDLE pipe) {
    if (pipe == INVALID_HANDLE_VALUE) return;
    stop_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    listener_ended_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // The thread owns its own handles of both events, so that it may
    // outlive the guard.
    HANDLE stop = nullptr;
    HANDLE ended = nullptr;
    if (!stop_.valid() || !listener_ended_.valid() ||
        !DuplicateHandle(GetCurrentProcess(), stop_.get(), GetCurrentProcess(), &stop, 0, FALSE,
                         DUPLICATE_SAME_ACCESS) ||
        !DuplicateHandle(GetCurrentProcess(), listener_ended_.get(), GetCurrentProcess(), &ended, 0,
                         FALSE, DUPLICATE_SAME_ACCESS)) {
      if (stop != nullptr) CloseHandle(stop);
      CloseHandle(pipe);
      stop_.reset();
      listener_ended_.reset();
      return;
    }
    std::thread([pipe, stop, ended, on_handover = on_handover_] {
      UniqueHandle owned_stop(stop);
      UniqueHandle owned_ended(ended);
      {
        UniqueHandle current(pipe);
        while (wait_for_client(current.get(), stop)) {
          Handover handover;
          const bool received = receive_handover(current.get(), stop, handover);
          DisconnectNamedPipe(current.get());
          if (received) on_handover(std::move(handover));
          if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) break;
        }
      }
      // The pipe is closed: its name is free for the next first instance.
      SetEvent(ended);
    }).detach();
  }

  const std::wstring key_;
  const HandoverHandler on_handover_;
  std::mutex guard_mutex_;  // release and take_back, one at a time
  UniqueHandle mutex_;
  UniqueHandle stop_;
  UniqueHandle listener_ended_;
  bool released_ = false;
};

// Runs unguarded when the key cannot be set up at all: one launcher too many
// is better than none.
class NoGuard : public InstanceGuard {};

// The second start's side: finds the running instance's pipe, sends, waits
// for its acknowledgement. Every failure just ends the attempt.
void hand_over(const std::wstring& name, const Handover& own) {
  for (int attempt = 0; attempt < kHandoverLookAttempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kHandoverLookInterval);
    UniqueHandle pipe(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    if (!pipe.valid()) continue;
    // The running instance brings its window to the front when it has the
    // hand-over; Windows lets it only with the leave of the process the
    // player just started, this one.
    ULONG server = 0;
    if (GetNamedPipeServerProcessId(pipe.get(), &server)) AllowSetForegroundWindow(server);
    const auto deadline = Clock::now() + kHandoverLimit;
    std::string data = with_length(encode_handover(own));
    if (transfer_all(pipe.get(), true, data.data(), static_cast<DWORD>(data.size()), deadline)) {
      char ack = 0;
      transfer_all(pipe.get(), false, &ack, 1, deadline);
    }
    return;
  }
}

}  // namespace

std::unique_ptr<InstanceGuard> claim_single_instance(std::string_view app_id, const Handover& own,
                                                     HandoverHandler on_handover) {
  const std::wstring key = key_name(app_id);
  bool taken = false;
  HANDLE mutex = claim_key(mutex_name(key), taken);
  if (taken) {
    hand_over(pipe_name(key), own);
    return nullptr;
  }
  if (mutex == nullptr) return std::make_unique<NoGuard>();
  return std::make_unique<ListeningGuard>(mutex, create_pipe(pipe_name(key), true), key,
                                          std::move(on_handover));
}

}  // namespace wexen::platform
