// A value of an environment setting that only this process's own start-up
// should see: it is set for the life of the object and the earlier state
// (a value, or none) comes back when the object goes, so that games and
// programs the launcher starts later inherit the player's environment, not
// ours. Make and drop it while no other thread reads the environment (before
// the background tasks start): the C environment has no lock.
#pragma once

#include <optional>
#include <string>

namespace wexen::shell {

class EnvironmentOverride {
 public:
  enum class When { kAlways, kUnlessSet };

  // With kUnlessSet a value the player has set wins and nothing changes.
  EnvironmentOverride(std::string name, const std::string& value, When when = When::kAlways);
  ~EnvironmentOverride();
  EnvironmentOverride(const EnvironmentOverride&) = delete;
  EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

 private:
  std::string name_;
  bool changed_ = false;
  std::optional<std::string> before_;
};

}  // namespace wexen::shell
