#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace wexen::test {

// Makes `depth` folders each inside the previous one, starting with `top`,
// each named `name` and holding a file "f" with `data` (none when empty).
// Works below any depth: the path of the deepest folder may be far longer
// than the system lets a whole path be. Fails the test when it cannot.
void make_nested_folders(const std::filesystem::path& top, int depth, const std::string& name = "d",
                         const std::string& data = "");

// Lowers this process's limit of open descriptors for as long as it lives,
// as `ulimit -n` would for a launcher started under it. Windows has no such
// limit: there it changes nothing.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(std::uint64_t soft);
  ~DescriptorLimit();
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;

 private:
  std::uint64_t saved_soft_ = 0;
};

}  // namespace wexen::test
