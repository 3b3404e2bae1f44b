#include <gtest/gtest.h>

// windows.h before every other Windows header.
#include <windows.h>

#include "platform/path_text.h"
#include "support/deep_tree.h"

namespace wexen::test {

// Extended paths ("\\?\C:\...") have no length limit, as the folders made
// here need.
void make_nested_folders(const std::filesystem::path& top, int depth, const std::string& name,
                         const std::string& data) {
  std::filesystem::create_directories(top);
  std::wstring folder = L"\\\\?\\" + std::filesystem::absolute(top).make_preferred().native();
  const std::wstring wide_name = platform::path_from_utf8(name).native();
  for (int level = 0; level < depth; ++level) {
    if (!data.empty()) {
      const HANDLE file = CreateFileW((folder + L"\\f").c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE) << "level " << level;
      DWORD written = 0;
      WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
      CloseHandle(file);
      ASSERT_EQ(written, data.size());
    }
    folder += L"\\" + wide_name;
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << "level " << level;
  }
}

DescriptorLimit::DescriptorLimit(std::uint64_t soft) : saved_soft_(soft) {}

DescriptorLimit::~DescriptorLimit() = default;

}  // namespace wexen::test
