// Feeds arbitrary bytes to the streaming deflate decoder, in pieces whose
// sizes come from the input's first byte, and compares its reading with
// zlib's: a stream it says ends soundly, zlib reads to the same bytes; one it
// refuses, zlib refuses too, and what went out before is what zlib gave.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "install/deflate_decoder.h"

namespace {

using Bytes = std::vector<unsigned char>;
using wexen::install::DeflateDecoder;

// Enough output for any interesting stream; a small input can claim far more.
constexpr std::size_t kMostOutput = 8u << 20;

struct Reading {
  bool ended = false;
  Bytes out;
};

Reading with_zlib(const std::uint8_t* data, std::size_t size) {
  Reading reading;
  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) std::abort();
  Bytes buffer(64 * 1024);
  stream.next_in = const_cast<std::uint8_t*>(data);
  stream.avail_in = static_cast<uInt>(size);
  int status = Z_OK;
  while (status == Z_OK && reading.out.size() < kMostOutput) {
    stream.next_out = buffer.data();
    stream.avail_out = static_cast<uInt>(buffer.size());
    status = inflate(&stream, Z_NO_FLUSH);
    reading.out.insert(reading.out.end(), buffer.data(),
                       buffer.data() + (buffer.size() - stream.avail_out));
  }
  inflateEnd(&stream);
  reading.ended = status == Z_STREAM_END;
  return reading;
}

// Returns false when the output grew past kMostOutput.
bool with_decoder(DeflateDecoder& decoder, const std::uint8_t* data, std::size_t size,
                  std::size_t piece, Reading& reading) {
  decoder.reset();
  std::size_t given = 0;
  for (;;) {
    const DeflateDecoder::Step step = decoder.decode();
    const auto ready = decoder.output();
    reading.out.insert(reading.out.end(), ready.begin(), ready.end());
    decoder.take(ready.size());
    if (reading.out.size() > kMostOutput) return false;
    switch (step) {
      case DeflateDecoder::Step::need_input: {
        const auto room = decoder.input_room();
        if (room.empty()) std::abort();  // it asked for input it cannot take
        const std::size_t count = std::min({room.size(), piece, size - given});
        std::copy_n(data + given, count, room.begin());
        given += count;
        decoder.supply(count, given == size);
        break;
      }
      case DeflateDecoder::Step::output_full:
        break;
      case DeflateDecoder::Step::ended:
        reading.ended = true;
        return true;
      case DeflateDecoder::Step::bad_data:
        return true;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Pieces of 1 to 255 bytes, or all at once.
  const std::size_t piece = data[0] == 0 ? size : data[0];
  ++data;
  --size;
  static DeflateDecoder decoder;
  Reading ours;
  if (!with_decoder(decoder, data, size, piece, ours)) return 0;
  const Reading zlib = with_zlib(data, size);
  if (ours.ended) {
    if (!zlib.ended || ours.out != zlib.out) std::abort();
  } else {
    if (zlib.ended && zlib.out.size() <= kMostOutput) std::abort();
    if (ours.out.size() > zlib.out.size() ||
        !std::equal(ours.out.begin(), ours.out.end(), zlib.out.begin())) {
      std::abort();
    }
  }
  return 0;
}
