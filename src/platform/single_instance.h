#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wexen::platform {

// What a second start passes to the running instance.
struct Handover {
  std::vector<std::string> args;  // command-line arguments, program name excluded
  std::string cwd;                // its working folder
};

// Held by the first instance for its whole life; while it exists the
// instance accepts hand-overs from later starts.
class InstanceGuard {
 public:
  virtual ~InstanceGuard() = default;
  // Gives the key up before the process ends, so that a launcher started
  // now (the updated one) becomes the running instance. Safe from any thread.
  virtual void release() {}
  // Takes the key back after release(), when the launcher that was to take
  // over could not be started. False when another start of this user holds
  // it now: that one is the running instance. A guard that never gave its
  // key up has it.
  virtual bool take_back() { return true; }
};

// Called on the guard's own listening thread for each hand-over; the
// receiver moves the work to its UI thread.
using HandoverHandler = std::function<void(Handover)>;

// Tries to become the one running instance of `app_id` for this user.
// The key is a socket in the user's runtime folder ($XDG_RUNTIME_DIR, used
// only when it is a folder, not a link, owned by the user and closed to
// everyone else), else in a folder of the user's own state made closed to
// others ($XDG_STATE_HOME or ~/.local/state, then <app_id>/instance), so no
// other account can take it first. Only when neither can be had is it a name
// of the user's in the system-wide socket namespace, where a holder that is
// another user, or one that takes no connection, is ignored.
// Returns the guard when this process is the first instance (also when no
// guard can be set up at all: the launcher then runs unguarded). Returns
// nullptr when another instance runs: the hand-over has been attempted (up
// to 40 looks 25 ms apart for the running instance, at most 10 s for it to
// accept) and this process must end with exit code 0, whatever happened.
std::unique_ptr<InstanceGuard> claim_single_instance(std::string_view app_id, const Handover& own,
                                                     HandoverHandler on_handover);

}  // namespace wexen::platform
