#include "support/deep_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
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

DescriptorLimit::DescriptorLimit(std::uint64_t soft) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  saved_soft_ = limit.rlim_cur;
  limit.rlim_cur = static_cast<rlim_t>(soft);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

DescriptorLimit::~DescriptorLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(saved_soft_);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace wexen::test
