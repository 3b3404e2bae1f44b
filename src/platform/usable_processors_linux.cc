#include "platform/usable_processors.h"

#include <sched.h>

#include <thread>

namespace wexen::platform {

unsigned usable_processors() {
  // Room for every processor the kernel may number, not only CPU_SETSIZE.
  const unsigned machine = std::thread::hardware_concurrency();
  const int possible = static_cast<int>(machine > CPU_SETSIZE ? machine : CPU_SETSIZE);
  cpu_set_t* mask = CPU_ALLOC(possible);
  if (mask == nullptr) return machine > 0 ? machine : 1;
  const std::size_t size = CPU_ALLOC_SIZE(possible);
  CPU_ZERO_S(size, mask);
  int count = 0;
  if (sched_getaffinity(0, size, mask) == 0) count = CPU_COUNT_S(size, mask);
  CPU_FREE(mask);
  if (count > 0) return static_cast<unsigned>(count);
  return machine > 0 ? machine : 1;
}

}  // namespace wexen::platform
