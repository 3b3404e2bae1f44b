#include <cstdlib>

#include "support/environment.h"

namespace wexen::test {

// The C runtime's copy of the environment is what getenv reads; _putenv_s
// updates it and the process's own. An empty value removes the variable on
// Windows.
void set_env(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());
}

void unset_env(const std::string& name) {
  _putenv_s(name.c_str(), "");
}

}  // namespace wexen::test
