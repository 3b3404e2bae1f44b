#pragma once

#include <filesystem>
#include <string>

namespace wexen::test::commands {

// Tests run as root, which no permission bit stops; the immutable attribute
// (chattr +i) does. Not every filesystem keeps it (tmpfs does not).

// Sets the immutable attribute on `path` for the object's lifetime and clears
// it again when the object goes, also when the test fails.
class ImmutableAttribute {
 public:
  explicit ImmutableAttribute(std::filesystem::path path);
  ~ImmutableAttribute();
  ImmutableAttribute(const ImmutableAttribute&) = delete;
  ImmutableAttribute& operator=(const ImmutableAttribute&) = delete;

  bool ok() const { return set_; }
  // Why the attribute could not be set (the tool's output).
  const std::string& why_not() const { return why_not_; }

 private:
  std::filesystem::path path_;
  bool set_ = false;
  std::string why_not_;
};

// A fresh folder on a filesystem that keeps the immutable attribute: under
// the system's temporary folder when it does, else under /var/tmp. Removed
// with everything in it when the object goes. path() is empty when neither
// place keeps the attribute; why_not() then says what was tried.
class AttributeCapableDir {
 public:
  AttributeCapableDir();
  ~AttributeCapableDir();
  AttributeCapableDir(const AttributeCapableDir&) = delete;
  AttributeCapableDir& operator=(const AttributeCapableDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const std::string& why_not() const { return why_not_; }

 private:
  std::filesystem::path path_;
  std::string why_not_;
};

}  // namespace wexen::test::commands
