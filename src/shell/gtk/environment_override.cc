#include "shell/gtk/environment_override.h"

#include <cstdlib>
#include <utility>

namespace wexen::shell {

EnvironmentOverride::EnvironmentOverride(std::string name, const std::string& value, When when)
    : name_(std::move(name)) {
  if (const char* current = std::getenv(name_.c_str())) {
    if (when == When::kUnlessSet) return;
    before_ = current;
  }
  changed_ = setenv(name_.c_str(), value.c_str(), 1) == 0;
}

EnvironmentOverride::~EnvironmentOverride() {
  if (!changed_) return;
  if (before_) {
    setenv(name_.c_str(), before_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace wexen::shell
