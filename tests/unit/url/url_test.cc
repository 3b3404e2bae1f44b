// The launcher decides which pages may call commands, which addresses may
// load and which hosts may serve a download by the host this parser finds.
// These cases are the usual tricks for making an address look like one
// host to a check and like another to the browser or HTTP client.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url/url.h"

namespace wexen::url {
namespace {

struct HostCase {
  const char* input;
  const char* href;  // nullptr: must fail to parse
  const char* hostname;
  std::optional<HostKind> kind;
};

std::string kind_name(std::optional<HostKind> kind) {
  if (!kind) return "none";
  switch (*kind) {
    case HostKind::domain:
      return "domain";
    case HostKind::ipv4:
      return "ipv4";
    case HostKind::ipv6:
      return "ipv6";
    case HostKind::opaque:
      return "opaque";
    case HostKind::empty:
      return "empty";
  }
  return "?";
}

void PrintTo(const HostCase& c, std::ostream* os) {
  *os << '"' << c.input << '"';
}

class HostTricks : public testing::TestWithParam<HostCase> {};

TEST_P(HostTricks, HostIsWhatTheBrowserSees) {
  const HostCase& c = GetParam();
  const std::optional<Url> url = parse(c.input);
  if (c.href == nullptr) {
    EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
    return;
  }
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->href(), c.href);
  EXPECT_EQ(url->hostname(), c.hostname);
  EXPECT_EQ(kind_name(url->host_kind()), kind_name(c.kind));
}

constexpr auto D = HostKind::domain;
constexpr auto V4 = HostKind::ipv4;
constexpr auto V6 = HostKind::ipv6;
constexpr auto OPAQUE = HostKind::opaque;
constexpr auto EMPTY = HostKind::empty;

INSTANTIATE_TEST_SUITE_P(
    Authority, HostTricks,
    testing::Values(HostCase{"https://store.wexen.example/library/",
                             "https://store.wexen.example/library/", "store.wexen.example", D},
                    // User info before "@" is not the host.
                    HostCase{"https://store.wexen.example@evil.example/",
                             "https://store.wexen.example@evil.example/", "evil.example", D},
                    HostCase{"https://store.wexen.example:443@evil.example/",
                             "https://store.wexen.example:443@evil.example/", "evil.example", D},
                    // Only the last "@" ends the user info.
                    HostCase{"https://a@store.wexen.example@evil.example/",
                             "https://a%40store.wexen.example@evil.example/", "evil.example", D},
                    // A backslash ends a special URL's authority, like "/".
                    HostCase{"https://evil.example\\@store.wexen.example/",
                             "https://evil.example/@store.wexen.example/", "evil.example", D},
                    HostCase{"https://evil.example\\.store.wexen.example/",
                             "https://evil.example/.store.wexen.example/", "evil.example", D},
                    HostCase{"https:\\\\store.wexen.example\\x", "https://store.wexen.example/x",
                             "store.wexen.example", D},
                    // Missing or extra slashes after a special scheme.
                    HostCase{"https:store.wexen.example/", "https://store.wexen.example/",
                             "store.wexen.example", D},
                    HostCase{"https:////store.wexen.example/", "https://store.wexen.example/",
                             "store.wexen.example", D},
                    // Tabs and newlines vanish anywhere, also inside the host.
                    HostCase{"https://store.wex\ten.exa\nmple/", "https://store.wexen.example/",
                             "store.wexen.example", D},
                    HostCase{"https://evil.example\t@store.wexen.example/",
                             "https://evil.example@store.wexen.example/", "store.wexen.example", D},
                    // Leading and trailing controls and spaces are dropped.
                    HostCase{"\x01 https://store.wexen.example/ \x1f",
                             "https://store.wexen.example/", "store.wexen.example", D},
                    // A question mark or hash ends the host.
                    HostCase{"https://evil.example?.store.wexen.example/",
                             "https://evil.example/?.store.wexen.example/", "evil.example", D},
                    HostCase{"https://evil.example#.store.wexen.example/",
                             "https://evil.example/#.store.wexen.example/", "evil.example", D},
                    // The default port is no port.
                    HostCase{"https://store.wexen.example:443/", "https://store.wexen.example/",
                             "store.wexen.example", D},
                    HostCase{"https://store.wexen.example:00000443/",
                             "https://store.wexen.example/", "store.wexen.example", D},
                    HostCase{"https://store.wexen.example:65536/", nullptr, "", std::nullopt},
                    HostCase{"https://store.wexen.example:44x/", nullptr, "", std::nullopt},
                    HostCase{"https://user@/", nullptr, "", std::nullopt},
                    HostCase{"https:///", nullptr, "", std::nullopt}));

INSTANTIATE_TEST_SUITE_P(
    Domains, HostTricks,
    testing::Values(
        HostCase{"https://STORE.Wexen.EXAMPLE/", "https://store.wexen.example/",
                 "store.wexen.example", D},
        // Percent-encoded dots and letters are decoded before the host is read.
        HostCase{"https://store%2Ewexen%2eexample/", "https://store.wexen.example/",
                 "store.wexen.example", D},
        HostCase{"https://%73tore.wexen.example/", "https://store.wexen.example/",
                 "store.wexen.example", D},
        // Full-width and ideographic full stops are dots; full-width letters
        // are letters.
        HostCase{"https://store\xEF\xBC\x8Ewexen\xE3\x80\x82"
                 "example/",
                 "https://store.wexen.example/", "store.wexen.example", D},
        HostCase{"https://\xEF\xBD\x93tore.wexen.example/", "https://store.wexen.example/",
                 "store.wexen.example", D},
        // A trailing dot stays: it is another name than the one without.
        HostCase{"https://store.wexen.example./", "https://store.wexen.example./",
                 "store.wexen.example.", D},
        HostCase{"http://localhost./", "http://localhost./", "localhost.", D},
        HostCase{"http://localhost/", "http://localhost/", "localhost", D},
        // A Greek omicron is not an "o".
        HostCase{"https://st\xCE\xBFre.wexen.example/", "https://xn--stre-1nd.wexen.example/",
                 "xn--stre-1nd.wexen.example", D},
        // Soft hyphens and zero-width spaces are ignored.
        HostCase{"https://sto\xC2\xADre.wexen.example/", "https://store.wexen.example/",
                 "store.wexen.example", D},
        HostCase{"https://faß.example/", "https://xn--fa-hia.example/", "xn--fa-hia.example", D},
        // A capital sharp s is a sharp s, not "ss".
        HostCase{"https://STRA\xE1\xBA\x9E"
                 "E.example/",
                 "https://xn--strae-oqa.example/", "xn--strae-oqa.example", D},
        // Ideographs newer than the system's Unicode data are encoded like
        // any other, also beside the ones the parser lends to ICU meanwhile.
        HostCase{"https://\xF0\xB0\x80\x80\xF0\xB2\xA4\xB1.example/",
                 "https://xn--zn4nu61d.example/", "xn--zn4nu61d.example", D},
        // An all-ASCII name is kept (lower-cased) even with a bogus "xn--" label.
        HostCase{"https://XN--A.example/", "https://xn--a.example/", "xn--a.example", D},
        // Forbidden code points, raw or percent-encoded.
        HostCase{"https://store.wexen.example%00.evil.example/", nullptr, "", std::nullopt},
        HostCase{"https://store.wexen.example%2F.evil.example/", nullptr, "", std::nullopt},
        HostCase{"https://ex ample/", nullptr, "", std::nullopt},
        HostCase{"https://ex%20ample/", nullptr, "", std::nullopt},
        HostCase{"https://ex<ample/", nullptr, "", std::nullopt},
        HostCase{"https://ex%25ample/", nullptr, "", std::nullopt},
        // Ill-formed UTF-8 reads as U+FFFD, which no host may hold.
        HostCase{"https://st\xFFore.example/", nullptr, "", std::nullopt},
        HostCase{"https://store.example/\xFF", "https://store.example/%EF%BF%BD", "store.example",
                 D},
        // An empty label in the middle is kept.
        HostCase{"https://store..wexen.example/", "https://store..wexen.example/",
                 "store..wexen.example", D}));

INSTANTIATE_TEST_SUITE_P(
    Ipv4, HostTricks,
    testing::Values(HostCase{"http://127.0.0.1/", "http://127.0.0.1/", "127.0.0.1", V4},
                    HostCase{"http://127.1/", "http://127.0.0.1/", "127.0.0.1", V4},
                    HostCase{"http://127.0.1/", "http://127.0.0.1/", "127.0.0.1", V4},
                    HostCase{"http://2130706433/", "http://127.0.0.1/", "127.0.0.1", V4},
                    HostCase{"http://0x7f.0.0.1/", "http://127.0.0.1/", "127.0.0.1", V4},
                    HostCase{"http://0X7F000001/", "http://127.0.0.1/", "127.0.0.1", V4},
                    HostCase{"http://0177.0.0.1/", "http://127.0.0.1/", "127.0.0.1", V4},
                    HostCase{"http://0x.0.0.0/", "http://0.0.0.0/", "0.0.0.0", V4},
                    HostCase{"http://127.0.0.1./", "http://127.0.0.1/", "127.0.0.1", V4},
                    HostCase{"http://%31%32%37.0.0.1/", "http://127.0.0.1/", "127.0.0.1", V4},
                    HostCase{"http://\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97.0.0.1/",
                             "http://127.0.0.1/", "127.0.0.1", V4},
                    // A domain whose last label is a number must be a valid address.
                    HostCase{"http://256.0.0.1/", nullptr, "", std::nullopt},
                    HostCase{"http://1.2.3.4.5/", nullptr, "", std::nullopt},
                    HostCase{"http://4294967296/", nullptr, "", std::nullopt},
                    HostCase{"http://0x100000000/", nullptr, "", std::nullopt},
                    HostCase{"http://09.0.0.1/", nullptr, "", std::nullopt},
                    HostCase{"http://store.wexen.example.0x7f/", nullptr, "", std::nullopt},
                    HostCase{"http://store.wexen.example.1/", nullptr, "", std::nullopt},
                    // Not a number at the end: a domain.
                    HostCase{"http://127.0.0.1x/", "http://127.0.0.1x/", "127.0.0.1x", D},
                    HostCase{"http://1.2.3.0x7g/", "http://1.2.3.0x7g/", "1.2.3.0x7g", D}));

INSTANTIATE_TEST_SUITE_P(
    Ipv6, HostTricks,
    testing::Values(
        HostCase{"http://[::1]/", "http://[::1]/", "[::1]", V6},
        HostCase{"http://[0:0:0:0:0:0:0:1]:8080/", "http://[::1]:8080/", "[::1]", V6},
        HostCase{"http://[::ffff:127.0.0.1]/", "http://[::ffff:7f00:1]/", "[::ffff:7f00:1]", V6},
        HostCase{"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/", "[1:0:0:2::3]", V6},
        HostCase{"http://[1:0:0:2:0:0:3:4]/", "http://[1::2:0:0:3:4]/", "[1::2:0:0:3:4]", V6},
        HostCase{"http://[1:2:3:4:5:6:7:0]/", "http://[1:2:3:4:5:6:7:0]/", "[1:2:3:4:5:6:7:0]", V6},
        HostCase{"http://[ABCD::]/", "http://[abcd::]/", "[abcd::]", V6},
        HostCase{"http://[::1/", nullptr, "", std::nullopt},
        HostCase{"http://[::1]x/", nullptr, "", std::nullopt},
        HostCase{"http://[1::2::3]/", nullptr, "", std::nullopt},
        HostCase{"http://[::%31]/", nullptr, "", std::nullopt},
        HostCase{"http://[::127.0.0.01]/", nullptr, "", std::nullopt},
        HostCase{"http://[1:2:3:4:5:6:7:8:9]/", nullptr, "", std::nullopt}));

INSTANTIATE_TEST_SUITE_P(
    OtherSchemes, HostTricks,
    testing::Values(
        // The launcher's own pages: not special, so the host is opaque.
        HostCase{"wexen://localhost/index.html", "wexen://localhost/index.html", "localhost",
                 OPAQUE},
        HostCase{"wexen://LocalHost/", "wexen://LocalHost/", "LocalHost", OPAQUE},
        HostCase{"wexen://local%68ost/", "wexen://local%68ost/", "local%68ost", OPAQUE},
        HostCase{"wexen:///index.html", "wexen:///index.html", "", EMPTY},
        HostCase{"wexen://a b/", nullptr, "", std::nullopt},
        // No host at all.
        HostCase{"javascript:alert(1)", "javascript:alert(1)", "", std::nullopt},
        HostCase{"mailto:store@wexen.example", "mailto:store@wexen.example", "", std::nullopt},
        HostCase{"data:text/html,<p>x", "data:text/html,<p>x", "", std::nullopt},
        // File URLs: "localhost" is no host, a drive letter is no host.
        HostCase{"file://localhost/etc/passwd", "file:///etc/passwd", "", EMPTY},
        HostCase{"file://server/share", "file://server/share", "server", D},
        HostCase{"file://C:/x", "file:///C:/x", "", EMPTY},
        HostCase{"file:///C|/a/../..", "file:///C:/", "", EMPTY}));

struct PathCase {
  const char* input;
  const char* href;
};

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << '"' << c.input << '"';
}

class Paths : public testing::TestWithParam<PathCase> {};

TEST_P(Paths, DotSegmentsAreResolved) {
  const std::optional<Url> url = parse(GetParam().input);
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->href(), GetParam().href);
}

INSTANTIATE_TEST_SUITE_P(
    Normalisation, Paths,
    testing::Values(PathCase{"https://h/a/b/../c", "https://h/a/c"},
                    PathCase{"https://h/a/./b/.", "https://h/a/b/"},
                    PathCase{"https://h/a/%2e%2E/b", "https://h/b"},
                    PathCase{"https://h/a/.%2e/b", "https://h/b"},
                    PathCase{"https://h/../../x", "https://h/x"},
                    PathCase{"https://h/a\\..\\b", "https://h/b"},
                    // An encoded slash neither splits a segment nor makes one a dot segment.
                    PathCase{"https://h/a/%2f../b", "https://h/a/%2f../b"},
                    PathCase{"wexen://h/a\\..\\b", "wexen://h/a\\..\\b"},
                    PathCase{"https://h/ a\"<>`{}^", "https://h/%20a%22%3C%3E%60%7B%7D%5E"},
                    PathCase{"https://h/?q='\" #f'\" x", "https://h/?q=%27%22%20#f'%22%20x"},
                    PathCase{"wexen://h/?q='", "wexen://h/?q='"},
                    PathCase{"web+demo:/.//not-a-host/", "web+demo:/.//not-a-host/"},
                    PathCase{"web+demo:/..//not-a-host/", "web+demo:/.//not-a-host/"}));

TEST(RelativeReferences, ResolveAgainstTheBase) {
  const std::optional<Url> base = parse("https://store.wexen.example/library/games?x#y");
  ASSERT_TRUE(base.has_value());
  struct Case {
    const char* input;
    const char* href;
  };
  const Case cases[] = {
      {"../install", "https://store.wexen.example/install"},
      {"?page=2", "https://store.wexen.example/library/games?page=2"},
      {"#top", "https://store.wexen.example/library/games?x#top"},
      {"", "https://store.wexen.example/library/games?x"},
      {"//evil.example/x", "https://evil.example/x"},
      {"\\\\evil.example\\x", "https://evil.example/x"},
      {"/\\evil.example/x", "https://evil.example/x"},
      {"https:evil", "https://store.wexen.example/library/evil"},
      {"http:evil", "http://evil/"},
  };
  for (const Case& c : cases) {
    const std::optional<Url> url = parse(c.input, &*base);
    ASSERT_TRUE(url.has_value()) << c.input;
    EXPECT_EQ(url->href(), c.href) << c.input;
  }
  EXPECT_FALSE(parse("install").has_value());
  const std::optional<Url> opaque = parse("mailto:a@b");
  EXPECT_FALSE(parse("x", &*opaque).has_value());
  EXPECT_EQ(parse("#f", &*opaque)->href(), "mailto:a@b#f");
}

TEST(Getters, ReadTheRecordAsAPageDoes) {
  const std::optional<Url> url =
      parse("HTTPS://us%65r:p%40ss@Store.Wexen.Example:8443/a/b?q=1#frag");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->href(), "https://us%65r:p%40ss@store.wexen.example:8443/a/b?q=1#frag");
  EXPECT_EQ(url->protocol(), "https:");
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->username(), "us%65r");
  EXPECT_EQ(url->password(), "p%40ss");
  EXPECT_EQ(url->host(), "store.wexen.example:8443");
  EXPECT_EQ(url->hostname(), "store.wexen.example");
  EXPECT_EQ(url->port(), "8443");
  EXPECT_EQ(url->port_number(), 8443);
  EXPECT_EQ(url->pathname(), "/a/b");
  EXPECT_EQ(url->search(), "?q=1");
  EXPECT_EQ(url->hash(), "#frag");
  EXPECT_EQ(url->origin(), "https://store.wexen.example:8443");
  EXPECT_TRUE(url->has_credentials());
  EXPECT_TRUE(url->is_special());

  const std::optional<Url> empty_parts = parse("https://h/?#");
  ASSERT_TRUE(empty_parts.has_value());
  EXPECT_EQ(empty_parts->href(), "https://h/?#");
  EXPECT_EQ(empty_parts->search(), "");
  EXPECT_EQ(empty_parts->hash(), "");
  EXPECT_EQ(empty_parts->query(), std::optional<std::string>(""));

  EXPECT_EQ(parse("wexen://localhost/index.html")->origin(), "null");
  EXPECT_EQ(parse("file:///x")->origin(), "null");
  EXPECT_EQ(parse("blob:https://store.wexen.example/id")->origin(), "https://store.wexen.example");
}

struct OverrideCase {
  const char* start;
  const char* input;
  State state;
  bool ok;
  const char* href;  // the URL afterwards
};

void PrintTo(const OverrideCase& c, std::ostream* os) {
  *os << '"' << c.start << "\" with \"" << c.input << "\" from state " << static_cast<int>(c.state);
}

class StateOverride : public testing::TestWithParam<OverrideCase> {};

TEST_P(StateOverride, ChangesOnlyThatComponent) {
  const OverrideCase& c = GetParam();
  std::optional<Url> url = parse(c.start);
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(basic_parse(c.input, nullptr, *url, c.state), c.ok);
  EXPECT_EQ(url->href(), c.href);
}

INSTANTIATE_TEST_SUITE_P(
    Components, StateOverride,
    testing::Values(
        OverrideCase{"https://h/", "http:", State::scheme_start, true, "http://h/"},
        OverrideCase{"https://h:80/", "http:", State::scheme_start, true, "http://h/"},
        // A special URL cannot become a non-special one.
        OverrideCase{"https://h/", "wexen:", State::scheme_start, true, "https://h/"},
        OverrideCase{"https://h/", "1x:", State::scheme_start, false, "https://h/"},
        OverrideCase{"https://h/", "Other.Host", State::hostname, true, "https://other.host/"},
        OverrideCase{"https://h/", "other:99", State::hostname, false, "https://h/"},
        OverrideCase{"https://h/", "other:99", State::host, true, "https://other:99/"},
        OverrideCase{"https://h/", "bad host", State::hostname, false, "https://h/"},
        OverrideCase{"https://h/", "8080", State::port, true, "https://h:8080/"},
        OverrideCase{"https://h/", "80x", State::port, true, "https://h:80/"},
        OverrideCase{"https://h/", "x80", State::port, false, "https://h/"},
        OverrideCase{"https://h/", "99999", State::port, false, "https://h/"},
        OverrideCase{"wexen://h", "/x/../y z", State::path_start, true, "wexen://h/y%20z"},
        OverrideCase{"https://h/", "a=b c#", State::query, true, "https://h/?a=b%20c%23"},
        OverrideCase{"https://h/", "f g", State::fragment, true, "https://h/#f%20g"}));

}  // namespace
}  // namespace wexen::url
