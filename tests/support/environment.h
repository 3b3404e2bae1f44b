#pragma once

#include <string>

namespace wexen::test {

// Sets or removes a variable of the test process's own environment, as the
// launcher's getenv then reads it.
void set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);

}  // namespace wexen::test
