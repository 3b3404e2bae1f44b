#include "library/library_reader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace wexen::library {
namespace {

using json = nlohmann::json;

// The members of a record, in file order.
enum class Field { game_id, slug, title, version, install_dir, launch, size, installed_at, played };
constexpr std::size_t kFieldCount = 9;

struct FieldName {
  std::string_view name;
  Field field;
};
constexpr std::array<FieldName, kFieldCount> kFieldNames = {{
    {"gameId", Field::game_id},
    {"slug", Field::slug},
    {"title", Field::title},
    {"version", Field::version},
    {"installDir", Field::install_dir},
    {"launch", Field::launch},
    {"sizeOnDisk", Field::size},
    {"installedAt", Field::installed_at},
    {"lastPlayed", Field::played},
}};

// Event handler for nlohmann's SAX parser. The parser itself is iterative,
// so nesting of any depth costs no stack here: values that the rules ignore
// are skipped by counting their open brackets. Returning false from any
// event stops the parse and makes the whole file invalid.
class LibraryHandler {
 public:
  bool null() {
    if (skipping()) return true;
    if (expect_ == Expect::field && field_ == Field::played) {
      record_.last_played.reset();
      expect_ = Expect::key;
      return true;
    }
    return scalar_ignored_or_refused();
  }

  bool boolean(bool) { return skipping() || scalar_ignored_or_refused(); }

  // Only a number written with a minus sign arrives here, including "-0":
  // stored numbers are unsigned, so every signed form is refused.
  bool number_integer(json::number_integer_t) { return skipping() || scalar_ignored_or_refused(); }

  bool number_unsigned(json::number_unsigned_t value) {
    if (skipping()) return true;
    if (expect_ == Expect::field && is_number_field(field_)) {
      if (field_ == Field::size) record_.size_on_disk = value;
      if (field_ == Field::installed_at) record_.installed_at = value;
      if (field_ == Field::played) record_.last_played = value;
      expect_ = Expect::key;
      return true;
    }
    return scalar_ignored_or_refused();
  }

  // Fractions, exponents and integers beyond 2^64-1 (which the parser hands
  // over as floating point) are never valid stored numbers.
  bool number_float(json::number_float_t, const std::string&) {
    return skipping() || scalar_ignored_or_refused();
  }

  bool string(std::string& value) {
    if (skipping()) return true;
    if (expect_ == Expect::field && !is_number_field(field_)) {
      text_member(field_) = std::move(value);
      expect_ = Expect::key;
      return true;
    }
    return scalar_ignored_or_refused();
  }

  bool binary(json::binary_t&) { return false; }  // not produced by the JSON reader

  bool start_object(std::size_t) {
    if (skip_depth_ > 0) {
      ++skip_depth_;
      return true;
    }
    switch (expect_) {
      case Expect::top_value:
        level_ = Level::top;
        break;
      case Expect::games_value:
        level_ = Level::games;
        break;
      case Expect::record_value:
        level_ = Level::record;
        record_ = InstalledGame{};
        seen_ = {};
        break;
      case Expect::ignored_value:
        skip_depth_ = 1;
        break;
      case Expect::field:
      case Expect::key:
      case Expect::nothing:
        return false;
    }
    expect_ = Expect::key;
    return true;
  }

  bool key(std::string& name) {
    if (skipping()) return true;
    switch (level_) {
      case Level::top:
        if (name != "games") {
          expect_ = Expect::ignored_value;
        } else if (seen_games_) {
          return false;  // a second "games" member
        } else {
          seen_games_ = true;
          expect_ = Expect::games_value;
        }
        return true;
      case Level::games:
        key_ = std::move(name);
        expect_ = Expect::record_value;
        return true;
      case Level::record:
        for (const auto& [member, field] : kFieldNames) {
          if (name != member) continue;
          auto& seen = seen_[static_cast<std::size_t>(field)];
          if (seen) return false;  // a member given twice
          seen = true;
          field_ = field;
          expect_ = Expect::field;
          return true;
        }
        expect_ = Expect::ignored_value;
        return true;
      case Level::before:
      case Level::done:
        return false;
    }
    return false;
  }

  bool end_object() {
    if (skip_depth_ > 0) {
      if (--skip_depth_ == 0) expect_ = Expect::key;
      return true;
    }
    switch (level_) {
      case Level::record:
        // Only lastPlayed may be missing; it then stays absent.
        for (std::size_t i = 0; i + 1 < kFieldCount; ++i) {
          if (!seen_[i]) return false;
        }
        games_.insert_or_assign(std::move(key_), std::move(record_));
        level_ = Level::games;
        break;
      case Level::games:
        level_ = Level::top;
        break;
      case Level::top:
        level_ = Level::done;
        break;
      case Level::before:
      case Level::done:
        return false;
    }
    expect_ = level_ == Level::done ? Expect::nothing : Expect::key;
    return true;
  }

  bool start_array(std::size_t) {
    if (skip_depth_ > 0 || expect_ == Expect::ignored_value) {
      ++skip_depth_;
      return true;
    }
    return false;
  }

  bool end_array() {
    if (skip_depth_ == 0) return false;
    if (--skip_depth_ == 0) expect_ = Expect::key;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  bool complete() const { return level_ == Level::done; }
  LibraryMap take_games() { return std::move(games_); }

 private:
  enum class Level { before, top, games, record, done };
  enum class Expect { top_value, key, games_value, record_value, field, ignored_value, nothing };

  static bool is_number_field(Field field) {
    return field == Field::size || field == Field::installed_at || field == Field::played;
  }

  // Inside an ignored value (below its first bracket): nothing to check.
  bool skipping() const { return skip_depth_ > 0; }

  // A number, text, boolean or null where it does not belong is refused;
  // as the whole value of an ignored member it is simply passed over.
  bool scalar_ignored_or_refused() {
    if (expect_ != Expect::ignored_value) return false;
    expect_ = Expect::key;
    return true;
  }

  std::string& text_member(Field field) {
    switch (field) {
      case Field::game_id:
        return record_.game_id;
      case Field::slug:
        return record_.slug;
      case Field::title:
        return record_.title;
      case Field::version:
        return record_.version;
      case Field::install_dir:
        return record_.install_dir;
      default:
        return record_.launch;
    }
  }

  Level level_ = Level::before;
  Expect expect_ = Expect::top_value;
  std::size_t skip_depth_ = 0;  // open brackets inside an ignored value
  bool seen_games_ = false;
  std::string key_;  // the member name under "games" of the record being read
  Field field_ = Field::game_id;
  std::array<bool, kFieldCount> seen_{};
  InstalledGame record_;
  LibraryMap games_;
};

}  // namespace

std::optional<LibraryMap> parse_library(std::string_view bytes) {
  // nlohmann's lexer takes a NUL byte for the end of the input, which would
  // let anything after one pass as absent. A raw NUL is valid nowhere in
  // JSON text (neither whitespace nor allowed inside a string).
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  LibraryHandler handler;
  bool accepted = false;
  try {
    // strict: nothing but whitespace may follow the top-level value.
    accepted = json::sax_parse(bytes.begin(), bytes.end(), &handler, json::input_format_t::json,
                               /*strict=*/true);
  } catch (const json::exception&) {
    accepted = false;
  }
  if (!accepted || !handler.complete()) return std::nullopt;
  return handler.take_games();
}

}  // namespace wexen::library
