#include "support/app/immutable_attribute.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "support/host_program.h"
#include "support/temp_dir.h"

namespace wexen::test::commands {
namespace {

namespace fs = std::filesystem;

// Runs chattr; on failure gives its output.
bool chattr(const std::string& change, const fs::path& path, std::string* output) {
  const TempDir scratch;
  const fs::path log = scratch / "chattr.log";
  const int code = run_host_program({"chattr", change, path.string()}, log);
  if (code == 0) return true;
  if (output != nullptr) {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    *output = "chattr " + change + " " + path.string() + " exited with " + std::to_string(code) +
              ": " + text.str();
  }
  return false;
}

// A new folder under `base`, or empty when it cannot be made.
fs::path make_folder_under(const fs::path& base) {
  std::string pattern = (base / "wexen-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Whether a file in `folder` takes the attribute (and loses it again).
bool keeps_attribute(const fs::path& folder, std::string* why_not) {
  const fs::path probe = folder / "probe";
  std::ofstream(probe) << "probe";
  const bool set = chattr("+i", probe, why_not);
  if (set) chattr("-i", probe, nullptr);
  std::error_code ignored;
  fs::remove(probe, ignored);
  return set;
}

// Clears the attribute everywhere below `folder` (a test that failed half-way
// may leave one), then removes the folder.
void remove_tree(const fs::path& folder) {
  run_host_program({"chattr", "-R", "-i", folder.string()}, "/dev/null");
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace

ImmutableAttribute::ImmutableAttribute(fs::path path) : path_(std::move(path)) {
  set_ = chattr("+i", path_, &why_not_);
}

ImmutableAttribute::~ImmutableAttribute() {
  if (set_) chattr("-i", path_, nullptr);
}

AttributeCapableDir::AttributeCapableDir() {
  for (const fs::path& base : {fs::temp_directory_path(), fs::path("/var/tmp")}) {
    fs::path folder = make_folder_under(base);
    if (folder.empty()) {
      why_not_ += "cannot make a folder under " + base.string() + "; ";
      continue;
    }
    std::string reason;
    if (keeps_attribute(folder, &reason)) {
      path_ = std::move(folder);
      return;
    }
    why_not_ += reason + "; ";
    remove_tree(folder);
  }
}

AttributeCapableDir::~AttributeCapableDir() {
  if (!path_.empty()) remove_tree(path_);
}

}  // namespace wexen::test::commands
