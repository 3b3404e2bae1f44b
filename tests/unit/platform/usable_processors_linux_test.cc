#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
#include <vector>

#include "platform/usable_processors.h"

namespace wexen::platform {
namespace {

// The processors this thread may run on now, in order.
std::vector<int> allowed_processors() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  std::vector<int> allowed;
  if (sched_getaffinity(0, sizeof mask, &mask) != 0) return allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &mask)) allowed.push_back(cpu);
  }
  return allowed;
}

// A process pinned to fewer processors than the machine has (taskset, a
// container's CPU set) counts only those: the machine's count would start
// workers that can only queue.
TEST(UsableProcessors, FollowTheAffinityMask) {
  const std::vector<int> allowed = allowed_processors();
  ASSERT_FALSE(allowed.empty());
  EXPECT_EQ(usable_processors(), allowed.size());
  for (const std::size_t pinned : {std::size_t{1}, std::size_t{2}}) {
    if (pinned > allowed.size()) continue;
    SCOPED_TRACE(testing::Message() << "pinned to " << pinned);
    unsigned seen = 0;
    // A thread of its own, so that the test's own mask stays as it was.
    std::thread([&] {
      cpu_set_t mask;
      CPU_ZERO(&mask);
      for (std::size_t i = 0; i < pinned; ++i) CPU_SET(allowed[i], &mask);
      if (sched_setaffinity(0, sizeof mask, &mask) == 0) seen = usable_processors();
    }).join();
    EXPECT_EQ(seen, pinned);
  }
}

}  // namespace
}  // namespace wexen::platform
