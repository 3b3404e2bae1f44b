#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace wexen::install {

// Inflates one raw deflate stream (RFC 1951,
// https://www.rfc-editor.org/rfc/rfc1951) piece by piece, in memory that
// does not grow with the data: about 600 KiB whatever the stream unpacks to.
//
// Why a decoder of our own: the fastest whole-buffer inflate needs the whole
// entry in memory, and the fastest streaming one we can use (ISA-L's) takes
// 40% longer than this one on a game's large assets on one core. This one
// decodes as the whole-buffer ones do (look-ups of 11 bits for literals and
// lengths, 8 for distances, a 64-bit bit buffer refilled a word at a time,
// the next look-up started before the last symbol is written out, matches
// copied 16 bytes at a time) and keeps only the last 32 KiB of output, which
// matches may reach back into.
//
// A stream it refuses is one zlib refuses as well, and what it handed out
// before refusing is what zlib gives before its error; the tests and the
// fuzz target hold it to that.
//
// Use: reset(); then, until decode() says `ended` or `bad_data`, give it
// input through input_room() and supply(), and take what output() holds.
class DeflateDecoder {
 public:
  enum class Step {
    need_input,   // supply more input (none is marked last yet)
    output_full,  // take the output: there is no room to decode into
    ended,        // the final block has ended; output() may still hold bytes
    bad_data,     // not sound deflate, or the last input ended inside it
  };

  DeflateDecoder();

  // Starts a new stream; keeps the buffers.
  void reset();

  // Room for more input at the end of what is still unread. Never empty
  // before `supply(…, true)`.
  std::span<unsigned char> input_room();
  // Says that the first `count` bytes of input_room() now hold input, and
  // whether they are the last of the stream.
  void supply(std::size_t count, bool last);

  // Decodes until input or room runs out, the stream ends or turns out bad.
  Step decode();

  // Decoded bytes not yet taken, oldest first.
  std::span<const unsigned char> output() const;
  void take(std::size_t count);

  // A decoding table entry, see deflate_decoder.cc.
  using Entry = std::uint32_t;

 private:
  enum class State : std::uint8_t { block_start, stored, huffman, done, bad };

  Step decode_block_start();
  Step decode_stored();
  Step decode_huffman();
  Step fail();
  // Room for `need` more bytes of output, made by moving the history to the
  // window's front once everything was taken.
  bool make_room(std::size_t need);

  // Bit reading outside the fast loop, a byte at a time.
  void load_bytes();
  bool read_bits(unsigned count, std::uint32_t& value);
  bool have_bits(unsigned count) const { return bits_left_ >= count; }
  std::uint32_t peek(unsigned count) const {
    return static_cast<std::uint32_t>(bit_buffer_ & ((std::uint64_t{1} << count) - 1));
  }
  void drop(unsigned count) {
    bit_buffer_ >>= count;
    bits_left_ -= count;
  }
  std::size_t input_bytes_left() const { return input_end_ - input_next_; }

  bool read_dynamic_tables();

  // Input: bytes [input_next_, input_end_) of input_ are unread; bits
  // already moved into the bit buffer are counted by bits_left_.
  std::vector<unsigned char> input_;
  std::size_t input_next_ = 0;
  std::size_t input_end_ = 0;
  bool input_last_ = false;
  std::uint64_t bit_buffer_ = 0;
  unsigned bits_left_ = 0;

  // Output: window_[0, out_) was decoded; [taken_, out_) not yet taken.
  // Matches reach back at most 32 KiB, which is all that moves to the front
  // when the window fills.
  std::vector<unsigned char> window_;
  std::size_t out_ = 0;
  std::size_t taken_ = 0;

  State state_ = State::block_start;
  bool final_block_ = false;
  std::uint32_t stored_left_ = 0;

  // The current block's tables (the fixed code's, or the ones its header
  // describes).
  const Entry* literal_length_table_ = nullptr;
  const Entry* distance_table_ = nullptr;
  std::vector<Entry> fixed_literal_length_;
  std::vector<Entry> fixed_distance_;
  std::vector<Entry> dynamic_literal_length_;
  std::vector<Entry> dynamic_distance_;
  std::vector<Entry> dynamic_code_length_;
};

}  // namespace wexen::install
