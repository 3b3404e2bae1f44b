// Times UrlPattern::test on addresses that a grant's pattern can split in
// exponentially many ways ("https://:sub*.wexen.example/*" against a host of
// n "a"s, which took 24.6 s at n = 28 with a matcher that tried every way),
// for growing n, and prints each time and how it grows per doubling of n.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "url/url_pattern.h"

namespace {

struct Case {
  const char* name;
  const char* pattern;
  std::string (*address)(std::size_t n);
};

std::string long_host(std::size_t n) {
  return "https://" + std::string(n, 'a') + ".example/";
}

std::string long_path(std::size_t n) {
  std::string address = "https://store.wexen.example/";
  for (std::size_t i = 0; i < n; ++i) address += "a";
  return address + "/y";
}

// The best of a few runs, in microseconds.
double best_micros(const wexen::url::UrlPattern& pattern, const std::string& address) {
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    const bool matched = pattern.test(address);
    const auto end = std::chrono::steady_clock::now();
    if (matched) std::fprintf(stderr, "unexpected match: %s\n", address.c_str());
    best = std::min(best, std::chrono::duration<double, std::micro>(end - start).count());
  }
  return best;
}

}  // namespace

int main() {
  const Case cases[] = {
      {"host", "https://:sub*.wexen.example/*", long_host},
      {"path", "https://store.wexen.example/:a*:b*/x", long_path},
  };
  for (const Case& c : cases) {
    auto pattern = wexen::url::UrlPattern::create(std::string(c.pattern));
    if (!pattern) {
      std::fprintf(stderr, "%s: %s\n", c.pattern, pattern.error().c_str());
      return 1;
    }
    double previous = 0;
    for (std::size_t n = 28; n <= 28 * 256; n *= 2) {
      const double micros = best_micros(*pattern, c.address(n));
      std::printf("url-pattern-%s: n %zu, %.1f us", c.name, n, micros);
      if (previous > 0) std::printf(", x%.2f for twice n", micros / previous);
      std::printf("\n");
      previous = micros;
    }
  }
  return 0;
}
