#include <windows.h>

#include <bit>
#include <thread>

#include "platform/usable_processors.h"

namespace wexen::platform {

unsigned usable_processors() {
  // The process's affinity within its processor group; a process started
  // with "start /affinity" or pinned by a job object counts only those.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
  }
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? machine : 1;
}

}  // namespace wexen::platform
