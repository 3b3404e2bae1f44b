#include "support/deep_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wexen::test {

void make_nested_folders(const std::filesystem::path& top, int depth, const std::string& name,
                         const std::string& data) {
  std::filesystem::create_directories(top);
  int folder = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0) << top;
  for (int level = 0; level < depth; ++level) {
    if (!data.empty()) {
      const int file = ::openat(folder, "f", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ASSERT_GE(file, 0);
      ASSERT_EQ(::write(file, data.data(), data.size()), static_cast<ssize_t>(data.size()));
      ::close(file);
    }
    ASSERT_EQ(::mkdirat(folder, name.c_str(), 0755), 0) << "level " << level;
    const int next = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(folder);
    ASSERT_GE(next, 0) << "level " << level;
    folder = next;
  }
  ::close(folder);
}

DescriptorLimit::DescriptorLimit(rlim_t soft) {
  ::getrlimit(RLIMIT_NOFILE, &saved_);
  rlimit lowered = saved_;
  lowered.rlim_cur = soft;
  ::setrlimit(RLIMIT_NOFILE, &lowered);
}

DescriptorLimit::~DescriptorLimit() {
  ::setrlimit(RLIMIT_NOFILE, &saved_);
}

}  // namespace wexen::test
