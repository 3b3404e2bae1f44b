#include "install/deflate_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace wexen::install {
namespace {

using Bytes = std::vector<unsigned char>;
using Step = DeflateDecoder::Step;

// What decoding gave: whether the stream ended soundly, and the bytes handed
// out until it ended or was refused.
struct Decoded {
  bool ended = false;
  Bytes out;
  std::string error;  // zlib's words, when zlib read it
};

// How the input is given and the output taken: all at once, or in pieces of
// random sizes from `seed` (1 to `most` bytes; taking may also stop short).
struct Feeding {
  unsigned seed = 0;  // 0: all at once
  std::size_t most = 0;
};

Decoded decode(DeflateDecoder& decoder, const Bytes& stream, Feeding feeding = {}) {
  std::mt19937 random(feeding.seed);
  const auto piece = [&](std::size_t available) {
    if (feeding.seed == 0 || available == 0) return available;
    return std::min<std::size_t>(available, 1 + random() % feeding.most);
  };
  decoder.reset();
  Decoded decoded;
  std::size_t given = 0;
  // Far more steps than any stream here needs: a decoder that stops moving
  // fails the test instead of hanging it.
  for (int steps = 0; steps < 10'000'000; ++steps) {
    const Step step = decoder.decode();
    const auto ready = decoder.output();
    const std::size_t take = step == Step::ended ? ready.size() : piece(ready.size());
    decoded.out.insert(decoded.out.end(), ready.begin(), ready.begin() + take);
    decoder.take(take);
    switch (step) {
      case Step::need_input: {
        const auto room = decoder.input_room();
        EXPECT_FALSE(room.empty());
        const std::size_t count = std::min(room.size(), piece(stream.size() - given));
        std::copy_n(stream.begin() + given, count, room.begin());
        given += count;
        decoder.supply(count, given == stream.size());
        break;
      }
      case Step::output_full:
        break;
      case Step::ended:
        decoded.ended = true;
        return decoded;
      case Step::bad_data:
        return decoded;
    }
  }
  ADD_FAILURE() << "the decoder stopped moving";
  return decoded;
}

struct Packing {
  int level;
  int strategy;
  int window_bits = 15;
  int memory_level = 8;
};

Bytes deflate_with_zlib(const Bytes& data, const Packing& packing) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, packing.level, Z_DEFLATED, -packing.window_bits,
                         packing.memory_level, packing.strategy),
            Z_OK);
  Bytes packed(deflateBound(&stream, data.size()) + 64);
  stream.next_in = const_cast<unsigned char*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

// zlib's reading of a stream: whether it ends soundly, and what it gave.
Decoded inflate_with_zlib(const Bytes& packed) {
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
  Decoded decoded;
  Bytes buffer(64 * 1024);
  stream.next_in = const_cast<unsigned char*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  int status = Z_OK;
  do {
    stream.next_out = buffer.data();
    stream.avail_out = static_cast<uInt>(buffer.size());
    status = inflate(&stream, Z_NO_FLUSH);
    decoded.out.insert(decoded.out.end(), buffer.data(),
                       buffer.data() + (buffer.size() - stream.avail_out));
  } while (status == Z_OK);
  if (stream.msg != nullptr) decoded.error = stream.msg;
  inflateEnd(&stream);
  decoded.ended = status == Z_STREAM_END;
  return decoded;
}

// Data of the kinds that take the decoder's different paths.
Bytes data_of_kind(const std::string& kind, std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes data(size);
  for (std::size_t i = 0; i < size; ++i) {
    if (kind == "noise") {
      data[i] = static_cast<unsigned char>(random());
    } else if (kind == "text") {
      static constexpr char kLetters[] = "the quick brown fox jumps over a lazy dog\n";
      data[i] = static_cast<unsigned char>(kLetters[random() % (sizeof kLetters - 1)]);
    } else if (kind == "runs") {  // distance 1
      data[i] = static_cast<unsigned char>((i / 1000) & 0xFF);
    } else if (kind == "short periods") {  // distances 2 to 15
      const std::size_t period = 2 + (i / 4096) % 14;
      data[i] = static_cast<unsigned char>((i % period) * 37);
    } else if (kind == "far repeats") {  // distances up to 32 KiB
      data[i] = i < 32768 || random() % 64 == 0 ? static_cast<unsigned char>(random())
                                                : data[i - 32768 + random() % 3];
    } else {  // "half and half": noise, then one byte repeated, as game assets
      data[i] = (i % 8192) < 4096 ? static_cast<unsigned char>(random())
                                  : static_cast<unsigned char>(seed);
    }
  }
  return data;
}

TEST(DeflateDecoder, UnpacksWhatZlibPacked) {
  const std::vector<std::pair<std::string, std::size_t>> kinds = {
      {"noise", 0},
      {"noise", 1},
      {"text", 100},
      {"noise", 70'000},
      {"text", 300'000},
      {"runs", 200'000},
      {"short periods", 100'000},
      {"far repeats", 200'000},
      {"half and half", 3'000'000},
  };
  const std::vector<Packing> packings = {
      {0, Z_DEFAULT_STRATEGY},  // stored blocks
      {1, Z_DEFAULT_STRATEGY}, {6, Z_DEFAULT_STRATEGY},
      {9, Z_DEFAULT_STRATEGY}, {6, Z_FIXED},
      {6, Z_HUFFMAN_ONLY},     {6, Z_RLE},
      {6, Z_FILTERED, 9, 1},  // small window, many small blocks
  };
  const std::vector<Feeding> feedings = {{}, {7, 1}, {8, 5000}, {9, 300'000}};
  DeflateDecoder decoder;
  for (const auto& [kind, size] : kinds) {
    const Bytes data = data_of_kind(kind, size, 1);
    for (const Packing& packing : packings) {
      const Bytes packed = deflate_with_zlib(data, packing);
      for (const Feeding& feeding : feedings) {
        // A byte at a time only for the smaller streams: it is slow.
        if (feeding.most == 1 && size > 100'000) continue;
        SCOPED_TRACE(kind + ", " + std::to_string(size) + " bytes, level " +
                     std::to_string(packing.level) + ", strategy " +
                     std::to_string(packing.strategy) + ", pieces of up to " +
                     std::to_string(feeding.most));
        const Decoded decoded = decode(decoder, packed, feeding);
        EXPECT_TRUE(decoded.ended);
        EXPECT_EQ(decoded.out.size(), data.size());
        EXPECT_TRUE(decoded.out == data);
      }
    }
  }
}

TEST(DeflateDecoder, BytesAfterTheFinalBlockAreLeftAlone) {
  const Bytes data = data_of_kind("text", 5000, 2);
  Bytes packed = deflate_with_zlib(data, {6, Z_DEFAULT_STRATEGY});
  packed.insert(packed.end(), 1000, 0xFF);
  DeflateDecoder decoder;
  const Decoded decoded = decode(decoder, packed);
  EXPECT_TRUE(decoded.ended);
  EXPECT_TRUE(decoded.out == data);
}

// Writes bits as deflate packs them: each value's low bit first, codewords
// (given here most significant bit first, as the standard lists them)
// first bit first.
class BitWriter {
 public:
  BitWriter& value(std::uint32_t bits, unsigned count) {
    for (unsigned i = 0; i < count; ++i) put((bits >> i) & 1);
    return *this;
  }
  BitWriter& codeword(std::uint32_t code, unsigned count) {
    for (unsigned i = count; i-- > 0;) put((code >> i) & 1);
    return *this;
  }
  BitWriter& align() {
    used_ = 0;
    return *this;
  }
  BitWriter& byte(unsigned char b) {
    align();
    bytes_.push_back(b);
    return *this;
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  void put(unsigned bit) {
    if (used_ == 0) bytes_.push_back(0);
    bytes_.back() = static_cast<unsigned char>(bytes_.back() | (bit << used_));
    used_ = (used_ + 1) % 8;
  }
  Bytes bytes_;
  unsigned used_ = 0;
};

// A dynamic block's header whose code length code gives symbols 0-15 four
// bits each (a complete code), followed by `symbols` in that code: each a
// code length symbol and, for 16-18, its extra bits. With `repeats`, 0-13
// get four bits and 14, 16, 17 and 18 five (complete too), 15 none.
BitWriter dynamic_header(unsigned literal_lengths, unsigned distance_lengths,
                         const std::vector<std::pair<unsigned, unsigned>>& symbols,
                         bool repeats = false) {
  // Code length code lengths, by symbol.
  std::array<unsigned, 19> lengths{};
  for (unsigned s = 0; s < 16; ++s) lengths[s] = 4;
  if (repeats) {
    lengths[14] = lengths[16] = lengths[17] = lengths[18] = 5;
    lengths[15] = 0;
  }
  // Canonical codewords.
  std::array<unsigned, 19> codes{};
  unsigned next = 0;
  for (unsigned bits = 1; bits <= 7; ++bits) {
    for (unsigned s = 0; s < 19; ++s) {
      if (lengths[s] == bits) codes[s] = next++;
    }
    next <<= 1;
  }
  constexpr unsigned kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                   11, 4,  12, 3, 13, 2, 14, 1, 15};
  BitWriter w;
  w.value(1, 1).value(2, 2);  // final, dynamic
  w.value(literal_lengths - 257, 5).value(distance_lengths - 1, 5).value(19 - 4, 4);
  for (const unsigned s : kOrder) w.value(lengths[s], 3);
  for (const auto& [symbol, extra] : symbols) {
    w.codeword(codes[symbol], lengths[symbol]);
    if (symbol == 16) w.value(extra, 2);
    if (symbol == 17) w.value(extra, 3);
    if (symbol == 18) w.value(extra, 7);
  }
  return w;
}

// `count` code lengths of `length` each, one symbol per length.
std::vector<std::pair<unsigned, unsigned>> lengths_of(unsigned length, unsigned count) {
  return std::vector<std::pair<unsigned, unsigned>>(count, {length, 0});
}

std::vector<std::pair<unsigned, unsigned>> joined(
    std::vector<std::pair<unsigned, unsigned>> a,
    const std::vector<std::pair<unsigned, unsigned>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(DeflateDecoder, RefusesWhatZlibRefuses) {
  struct Case {
    std::string name;
    Bytes stream;
    std::string zlib_error;  // shows that the stream is bad where it means to be
  };
  // Fixed code: 256 is 0000000, 257 0000001 (length 3), 286 11000110; the
  // distance code is 5 bits.
  const Case cases[] = {
      {"block type 3", BitWriter().value(1, 1).value(3, 2).bytes(), "invalid block type"},
      {"stored length without its complement",
       BitWriter().value(1, 1).value(0, 2).byte(5).byte(0).byte(0).byte(0).bytes(),
       "invalid stored block lengths"},
      {"stored block cut short",
       BitWriter().value(1, 1).value(0, 2).byte(5).byte(0).byte(0xFA).byte(0xFF).byte('a').bytes(),
       ""},
      {"match before any output",
       BitWriter().value(1, 1).value(1, 2).codeword(1, 7).codeword(0, 5).codeword(0, 7).bytes(),
       "invalid distance too far back"},
      {"match reaching before the output",
       BitWriter()
           .value(1, 1)
           .value(1, 2)
           .codeword(0x30 + 'a', 8)  // literal 'a'
           .codeword(1, 7)
           .codeword(1, 5)  // distance 2
           .codeword(0, 7)
           .bytes(),
       "invalid distance too far back"},
      {"length symbol 286",
       BitWriter().value(1, 1).value(1, 2).codeword(0xC6, 8).codeword(0, 7).bytes(),
       "invalid literal/length code"},
      {"distance symbol 30",
       BitWriter()
           .value(1, 1)
           .value(1, 2)
           .codeword(0x30 + 'a', 8)
           .codeword(1, 7)
           .codeword(30, 5)
           .codeword(0, 7)
           .bytes(),
       "invalid distance code"},
      {"no final block", BitWriter().value(0, 1).value(1, 2).codeword(0, 7).bytes(), ""},
      {"287 literal/length lengths", dynamic_header(287, 1, {}).bytes(),
       "too many length or distance symbols"},
      {"31 distance lengths", dynamic_header(257, 31, {}).bytes(),
       "too many length or distance symbols"},
      {"repeat of no previous length", dynamic_header(257, 1, {{16, 0}}, true).bytes(),
       "invalid bit length repeat"},
      {"repeat past the last length",
       dynamic_header(257, 1, joined(lengths_of(8, 250), {{18, 127}}), true).bytes(),
       "invalid bit length repeat"},
      // All 258 lengths 8: 257 literal/length codewords of 8 bits need more
      // than 256 codewords.
      {"over-subscribed code", dynamic_header(257, 1, lengths_of(8, 258)).bytes(),
       "invalid literal/lengths set"},
      // 0-255 9 bits, 256 9 bits, distance 1 bit: half the code is unused.
      {"incomplete code", dynamic_header(257, 1, joined(lengths_of(9, 257), {{1, 0}})).bytes(),
       "invalid literal/lengths set"},
      // 256 has no codeword.
      {"no end-of-block code",
       dynamic_header(257, 1, joined(joined(lengths_of(8, 256), {{0, 0}}), {{1, 0}})).bytes(),
       "invalid code -- missing end-of-block"},
  };
  DeflateDecoder decoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded zlib = inflate_with_zlib(c.stream);
    EXPECT_FALSE(zlib.ended);
    EXPECT_EQ(zlib.error, c.zlib_error);
    for (const Feeding feeding : {Feeding{}, Feeding{3, 1}}) {
      const Decoded decoded = decode(decoder, c.stream, feeding);
      EXPECT_FALSE(decoded.ended);
      EXPECT_TRUE(decoded.out.size() <= 1);  // at most the literal before it
    }
  }
}

TEST(DeflateDecoder, EveryCutOfAStreamIsRefused) {
  Bytes data = data_of_kind("text", 3000, 3);
  const Bytes runs = data_of_kind("runs", 2000, 3);
  data.insert(data.end(), runs.begin(), runs.end());
  const Bytes packed = deflate_with_zlib(data, {6, Z_FILTERED, 15, 1});
  DeflateDecoder decoder;
  for (std::size_t size = 0; size < packed.size(); ++size) {
    SCOPED_TRACE(size);
    const Decoded decoded = decode(decoder, Bytes(packed.begin(), packed.begin() + size));
    EXPECT_FALSE(decoded.ended);
    EXPECT_TRUE(std::equal(decoded.out.begin(), decoded.out.end(), data.begin()));
  }
}

// Damaged streams: whenever the decoder says a stream ends soundly, zlib
// reads the same bytes from it; whenever it refuses one, zlib refuses it as
// well, and what went out before is what zlib gave before its error.
TEST(DeflateDecoder, DamagedStreamsAgreeWithZlib) {
  std::mt19937 random(11);
  DeflateDecoder decoder;
  const char* kinds[] = {"noise", "text", "runs", "short periods", "far repeats", "half and half"};
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE, Z_FILTERED};
  for (int round = 0; round < 120; ++round) {
    const Bytes data = data_of_kind(kinds[round % 6], 1 + random() % 150'000, round);
    const Bytes packed =
        deflate_with_zlib(data, {static_cast<int>(random() % 10), strategies[random() % 5]});
    for (int damage = 0; damage < 8; ++damage) {
      Bytes stream = packed;
      const std::size_t at = random() % stream.size();
      if (damage % 2 == 0) {
        stream[at] ^= static_cast<unsigned char>(1u << (random() % 8));  // one bit
      } else {
        // Bytes in the first blocks' headers, where damage gives other codes.
        for (std::size_t i = at % 300; i < std::min(stream.size(), at % 300 + 8); ++i) {
          stream[i] = static_cast<unsigned char>(random());
        }
      }
      SCOPED_TRACE("round " + std::to_string(round) + ", damage " + std::to_string(damage));
      const Decoded ours = decode(decoder, stream, {static_cast<unsigned>(round + 1), 40'000});
      const Decoded zlib = inflate_with_zlib(stream);
      if (ours.ended) {
        EXPECT_TRUE(zlib.ended);
        EXPECT_TRUE(ours.out == zlib.out);
      } else {
        EXPECT_FALSE(zlib.ended);
        ASSERT_LE(ours.out.size(), zlib.out.size());
        EXPECT_TRUE(std::equal(ours.out.begin(), ours.out.end(), zlib.out.begin()));
      }
    }
  }
}

}  // namespace
}  // namespace wexen::install
