#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace wexen::app {

enum class ArgType { text, unsigned_integer };

// One argument key of a command as the page sends it.
struct ArgumentKey {
  std::string_view key;
  ArgType type;
  bool required;
};

// A command's arguments after decoding: every required key is present with
// its type; an optional key that was missing or null is absent.
class CommandArgs {
 public:
  // A required text argument (decoding guarantees it is there).
  const std::string& text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  std::optional<std::uint64_t> optional_unsigned(std::string_view key) const;

 private:
  friend Result<CommandArgs> decode_args(std::string_view command,
                                         std::span<const ArgumentKey> keys,
                                         const nlohmann::json& args);
  std::map<std::string, std::string, std::less<>> texts_;
  std::map<std::string, std::uint64_t, std::less<>> numbers_;
};

// Decodes the page's argument object by key before a handler runs, so that a
// handler never sees a missing or mistyped argument. Keys the command does
// not take are ignored. Failure: the shell's argument error naming the
// command and the key.
Result<CommandArgs> decode_args(std::string_view command, std::span<const ArgumentKey> keys,
                                const nlohmann::json& args);

}  // namespace wexen::app
