// Parses arbitrary bytes as a URL, alone and against a base. Whatever
// parses must serialize to text that parses back to the same text (the
// launcher compares and re-parses serialized addresses), and every getter
// must work on it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace {

void check_round_trip(const wexen::url::Url& url) {
  const std::string href = url.href();
  const std::optional<wexen::url::Url> again = wexen::url::parse(href);
  if (!again || again->href() != href) {
    std::fprintf(stderr, "href does not read back: \"%s\" -> %s\n", href.c_str(),
                 again ? again->href().c_str() : "failure");
    std::abort();
  }
  // The getters, as a page would read them.
  std::size_t total = 0;
  total += url.protocol().size() + url.username().size() + url.password().size();
  total += url.host().size() + url.hostname().size() + url.port().size();
  total += url.pathname().size() + url.search().size() + url.hash().size();
  total += url.origin().size();
  if (total > href.size() * 4 + 64) std::abort();  // each getter is a part of href
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const std::optional<wexen::url::Url> url = wexen::url::parse(input)) check_round_trip(*url);

  static const std::optional<wexen::url::Url> base =
      wexen::url::parse("https://store.wexen.example/library/games?x#y");
  if (const std::optional<wexen::url::Url> url = wexen::url::parse(input, &*base))
    check_round_trip(*url);
  return 0;
}
