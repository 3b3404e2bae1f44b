#include "library/library_writer.h"

#include <string_view>

#include "text/utf8.h"

namespace wexen::library {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// A JSON string: quotation mark and backslash escaped, control characters as
// their short escape or \u00XX in lower case, every other character as is.
void append_string(std::string& out, std::string_view raw) {
  const std::string text = text::utf8_with_replacement(raw);
  out.push_back('"');
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out.push_back(kHexDigits[(c >> 4) & 0xF]);
          out.push_back(kHexDigits[c & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

// Builds the member lines of one object; the caller opens and closes it.
class MemberWriter {
 public:
  MemberWriter(std::string& out, std::string_view indent) : out_(out), indent_(indent) {}

  void name(std::string_view member) {
    out_ += first_ ? "\n" : ",\n";
    first_ = false;
    out_ += indent_;
    append_string(out_, member);
    out_ += ": ";
  }
  void text(std::string_view member, std::string_view value) {
    name(member);
    append_string(out_, value);
  }
  void number(std::string_view member, std::uint64_t value) {
    name(member);
    out_ += std::to_string(value);
  }
  // Closes the object at the indentation of its opening line; an empty
  // object is the two braces together.
  void close(std::string_view outer_indent) {
    if (!first_) {
      out_.push_back('\n');
      out_ += outer_indent;
    }
    out_.push_back('}');
  }

 private:
  std::string& out_;
  std::string_view indent_;
  bool first_ = true;
};

}  // namespace

std::string library_text(const LibraryMap& games) {
  std::string out = "{";
  MemberWriter top(out, "  ");
  top.name("games");
  out.push_back('{');
  MemberWriter entries(out, "    ");
  for (const auto& [key, record] : games) {
    entries.name(key);
    out.push_back('{');
    MemberWriter fields(out, "      ");
    fields.text("gameId", record.game_id);
    fields.text("slug", record.slug);
    fields.text("title", record.title);
    fields.text("version", record.version);
    fields.text("installDir", record.install_dir);
    fields.text("launch", record.launch);
    fields.number("sizeOnDisk", record.size_on_disk);
    fields.number("installedAt", record.installed_at);
    if (record.last_played) {
      fields.number("lastPlayed", *record.last_played);
    } else {
      fields.name("lastPlayed");
      out += "null";
    }
    fields.close("    ");
  }
  entries.close("  ");
  top.close("");
  return out;
}

nlohmann::ordered_json to_json(const InstalledGame& record) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["gameId"] = text::utf8_with_replacement(record.game_id);
  value["slug"] = text::utf8_with_replacement(record.slug);
  value["title"] = text::utf8_with_replacement(record.title);
  value["version"] = text::utf8_with_replacement(record.version);
  value["installDir"] = text::utf8_with_replacement(record.install_dir);
  value["launch"] = text::utf8_with_replacement(record.launch);
  value["sizeOnDisk"] = record.size_on_disk;
  value["installedAt"] = record.installed_at;
  value["lastPlayed"] = record.last_played ? nlohmann::ordered_json(*record.last_played) : nullptr;
  return value;
}

}  // namespace wexen::library
