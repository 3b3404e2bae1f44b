#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "library/library_reader.h"
#include "support/library/printers.h"

namespace wexen::library {
namespace {

// The eight members that every record must have, and a file around records.
const std::string kRequired =
    R"("gameId":"g","slug":"s","title":"t","version":"1","installDir":"/d","launch":"x",)"
    R"("sizeOnDisk":5,"installedAt":7)";

std::string file_of(const std::string& records) {
  return R"({"games":{)" + records + "}}";
}
std::string record(const std::string& extra) {
  return "{" + kRequired + extra + "}";
}

// The file of record "g" with one member written differently.
std::string changed(const std::string& member, const std::string& written) {
  std::string text = record("");
  const auto start = text.find(member);
  text.replace(start, member.size(), written);
  return file_of(R"("g":)" + text);
}

// The file of record "g" with sizeOnDisk written as `number`.
std::string size_as(const std::string& number) {
  return changed(R"("sizeOnDisk":5)", R"("sizeOnDisk":)" + number);
}

library::InstalledGame game(std::string id,
                            std::optional<std::uint64_t> last_played = std::nullopt) {
  return {std::move(id), "s", "t", "1", "/d", "x", 5, 7, last_played};
}

struct ReadCase {
  const char* what;
  std::string text;
  std::optional<library::LibraryMap> expected;  // nothing = the whole file is invalid
};

const library::LibraryMap kEmpty;
const std::nullopt_t kInvalid = std::nullopt;

std::vector<ReadCase> read_cases() {
  return {
      {"empty object", "{}", kEmpty},
      {"empty games", R"({"games":{}})", kEmpty},
      {"whitespace around", " \t\r\n{ \"games\" : { } }\n\r\t ", kEmpty},
      {"byte-order mark skipped", "\xEF\xBB\xBF{\"games\":{}}", kEmpty},
      {"no games but other members", R"({"other":[1,{"games":2}],"games2":null})", kEmpty},
      {"one record", file_of(R"("g":)" + record(R"(,"lastPlayed":9)")),
       library::LibraryMap{{"g", game("g", 9)}}},
      {"lastPlayed missing", file_of(R"("g":)" + record("")),
       library::LibraryMap{{"g", game("g")}}},
      {"lastPlayed null", file_of(R"("g":)" + record(R"(,"lastPlayed":null)")),
       library::LibraryMap{{"g", game("g")}}},
      {"largest numbers",
       file_of(R"("g":{"gameId":"g","slug":"s","title":"t","version":"1","installDir":"/d",)"
               R"("launch":"x","sizeOnDisk":18446744073709551615,"installedAt":0,)"
               R"("lastPlayed":18446744073709551615})"),
       library::LibraryMap{
           {"g",
            {"g", "s", "t", "1", "/d", "x", 18446744073709551615u, 0, 18446744073709551615u}}}},
      {"member name differs from gameId", file_of(R"("key":)" + record("")),
       library::LibraryMap{{"key", game("g")}}},
      {"same game twice: later wins",
       file_of(R"("g":)" + record(R"(,"lastPlayed":1)") + R"(,"g":)" +
               record(R"(,"lastPlayed":2)")),
       library::LibraryMap{{"g", game("g", 2)}}},
      {"unknown members in a record, given twice too",
       file_of(R"("g":{"extra":{"a":[1,{"b":[]}]},)" + kRequired +
               R"(,"extra":-1.5e3,"list":[[],[[null]]],"flag":true})"),
       library::LibraryMap{{"g", game("g")}}},
      {"unknown top-level members of any content",
       R"({"x":[[[{"a":[]}]]],"y":null,"z":true,"w":"s","v":-1.5e3,"u":{"games":{}},)"
       R"("games":{"g":)" +
           record("") + R"(},"after":{}})",
       library::LibraryMap{{"g", game("g")}}},
      {"escapes in texts decoded",
       file_of(
           R"("k\u00e9y":{"gameId":"g","slug":"s","title":"\"\\\/\b\f\n\r\t\u0000\u00e9\ud83c\udfae",)"
           R"("version":"1","installDir":"/d","launch":"x","sizeOnDisk":5,"installedAt":7})"),
       library::LibraryMap{
           {"k\u00e9y",
            {"g", "s", "\"\\/\b\f\n\r\t" + std::string(1, '\0') + "\u00e9\U0001F3AE", "1", "/d",
             "x", 5, 7, std::nullopt}}}},

      {"second games member", R"({"games":{},"games":{}})", kInvalid},
      {"second games member after records",
       R"({"games":{"g":)" + record("") + R"(},"x":1,"games":{}})", kInvalid},
      {"member given twice", file_of(R"("g":{"gameId":"h",)" + kRequired + "}"), kInvalid},
      {"lastPlayed given twice",
       file_of(R"("g":)" + record(R"(,"lastPlayed":null,"lastPlayed":1)")), kInvalid},
      {"negative size", size_as("-1"), kInvalid},
      {"minus zero", size_as("-0"), kInvalid},
      {"fraction", size_as("5.0"), kInvalid},
      {"exponent", size_as("5e0"), kInvalid},
      {"capital exponent", size_as("1E2"), kInvalid},
      {"beyond 2^64-1", size_as("18446744073709551616"), kInvalid},
      {"string for a number", size_as("\"5\""), kInvalid},
      {"lastPlayed a string", file_of(R"("g":)" + record(R"(,"lastPlayed":"9")")), kInvalid},
      {"lastPlayed a boolean", file_of(R"("g":)" + record(R"(,"lastPlayed":false)")), kInvalid},
      {"lastPlayed fractional", file_of(R"("g":)" + record(R"(,"lastPlayed":0.5)")), kInvalid},
      {"lastPlayed an object", file_of(R"("g":)" + record(R"(,"lastPlayed":{})")), kInvalid},
      {"number for a text", changed(R"("gameId":"g")", R"("gameId":1)"), kInvalid},
      {"null for a text", changed(R"("gameId":"g")", R"("gameId":null)"), kInvalid},
      {"array for a text", changed(R"("gameId":"g")", R"("gameId":["g"])"), kInvalid},
      {"one bad record spoils all",
       file_of(R"("a":)" + record("") + R"(,"b":)" + record(R"(,"lastPlayed":-3)")), kInvalid},
      {"trailing value", R"({"games":{}}{})", kInvalid},
      {"trailing letter", "{\"games\":{}} x", kInvalid},
      {"trailing NUL", std::string("{\"games\":{}}\0", 13), kInvalid},
      {"content after a NUL", std::string("{\"games\":{}}\0{\"x\"", 17), kInvalid},
      {"truncated", R"({"games":{})", kInvalid},
      {"empty bytes", "", kInvalid},
      {"only whitespace", " \n", kInvalid},
      {"top level an array", "[]", kInvalid},
      {"top level null", "null", kInvalid},
      {"top level a string", R"("games")", kInvalid},
      {"games an array", R"({"games":[]})", kInvalid},
      {"games null", R"({"games":null})", kInvalid},
      {"record an array", R"({"games":{"g":[]}})", kInvalid},
      {"record null", R"({"games":{"g":null}})", kInvalid},
      {"comment", "{/* c */\"games\":{}}", kInvalid},
      {"single quotes", "{'games':{}}", kInvalid},
      {"invalid UTF-8 in a text", changed(R"("gameId":"g")", "\"gameId\":\"\xFF\""), kInvalid},
      {"lone surrogate escape", changed(R"("gameId":"g")", R"("gameId":"\ud800")"), kInvalid},
      {"binary junk", std::string("\x00\x01\xFE\xFF{", 5), kInvalid},
  };
}

TEST(ParseLibrary, ReadingRules) {
  for (const ReadCase& c : read_cases()) {
    EXPECT_EQ(library::parse_library(c.text), c.expected) << c.what << ": " << c.text;
  }
}

TEST(ParseLibrary, EveryRequiredMemberMissingMakesTheFileInvalid) {
  for (const char* member : {"gameId", "slug", "title", "version", "installDir", "launch",
                             "sizeOnDisk", "installedAt"}) {
    std::string body = kRequired + ",";
    const auto start = body.find(std::string(member).append("\":"));
    body.erase(start - 1, body.find(',', start) - start + 2);
    body.pop_back();
    EXPECT_EQ(library::parse_library(file_of(R"("g":{)" + body + "}")), kInvalid)
        << member << ": " << body;
  }
}

// The parser keeps its nesting on the heap, so any depth is harmless.
TEST(ParseLibrary, DeepNestingNeitherCrashesNorCounts) {
  const std::size_t depth = 200000;
  const std::string nested = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_EQ(library::parse_library(R"({"deep":)" + nested + R"(,"games":{}})"), kEmpty);
  EXPECT_EQ(library::parse_library(R"({"deep":)" + std::string(depth, '[')), kInvalid);
  EXPECT_EQ(library::parse_library(std::string(depth, '{')), kInvalid);
}

}  // namespace
}  // namespace wexen::library
