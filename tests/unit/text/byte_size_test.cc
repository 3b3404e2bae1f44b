#include "text/byte_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace wexen::text {
namespace {

TEST(ByteSizeText, DecimalUnitsWithOneDecimal) {
  struct Case {
    std::uint64_t bytes;
    std::string text;
  };
  const Case cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {999, "999 bytes"},
      {1000, "1.0 kB"},
      {1536, "1.5 kB"},
      {999'949, "999.9 kB"},
      {999'950, "1.0 MB"},
      {1024 * 1024, "1.0 MB"},
      {4 * 1024 * 1024 + 2, "4.2 MB"},
      {3'000'000'000, "3.0 GB"},
      {1'250'000'000'000, "1.2 TB"},
      {UINT64_MAX, "18446.7 PB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(byte_size_text(c.bytes), c.text) << c.bytes;
  }
}

}  // namespace
}  // namespace wexen::text
