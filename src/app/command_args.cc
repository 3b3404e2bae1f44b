#include "app/command_args.h"

namespace wexen::app {
namespace {

std::string argument_error(std::string_view command, std::string_view key,
                           std::string_view expected) {
  return "invalid argument `" + std::string(key) + "` of command `" + std::string(command) +
         "`: expected " + std::string(expected);
}

std::string_view expected_text(ArgType type) {
  switch (type) {
    case ArgType::text:
      return "a string";
    case ArgType::unsigned_integer:
      return "a non-negative integer";
  }
  return "";
}

}  // namespace

const std::string& CommandArgs::text(std::string_view key) const {
  return texts_.find(key)->second;
}

std::optional<std::string> CommandArgs::optional_text(std::string_view key) const {
  if (auto it = texts_.find(key); it != texts_.end()) return it->second;
  return std::nullopt;
}

std::optional<std::uint64_t> CommandArgs::optional_unsigned(std::string_view key) const {
  if (auto it = numbers_.find(key); it != numbers_.end()) return it->second;
  return std::nullopt;
}

Result<CommandArgs> decode_args(std::string_view command, std::span<const ArgumentKey> keys,
                                const nlohmann::json& args) {
  // A page that passes no arguments at all sends null or nothing.
  if (!args.is_null() && !args.is_object()) {
    return fail("invalid arguments of command `" + std::string(command) + "`: expected an object");
  }
  CommandArgs decoded;
  for (const ArgumentKey& wanted : keys) {
    const std::string key(wanted.key);
    const auto it = args.is_object() ? args.find(key) : args.end();
    if (it == args.end() || it->is_null()) {
      if (wanted.required) {
        return fail("missing required argument `" + key + "` of command `" + std::string(command) +
                    "`");
      }
      continue;
    }
    switch (wanted.type) {
      case ArgType::text:
        if (!it->is_string()) return fail(argument_error(command, key, expected_text(wanted.type)));
        decoded.texts_.emplace(key, it->get<std::string>());
        break;
      case ArgType::unsigned_integer:
        // Negative numbers parse as signed and fractions or out-of-range
        // values as floating point: neither is a byte count.
        if (!it->is_number_integer() ||
            (!it->is_number_unsigned() && it->get<std::int64_t>() < 0)) {
          return fail(argument_error(command, key, expected_text(wanted.type)));
        }
        decoded.numbers_.emplace(key, it->get<std::uint64_t>());
        break;
    }
  }
  return decoded;
}

}  // namespace wexen::app
