#include "install/deflate_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace wexen::install {
namespace {

using Entry = DeflateDecoder::Entry;

// A table entry, 32 bits:
//   bits  0-7   the codeword's length in bits (all of it, also for a
//               codeword found through a subtable)
//   bits  8-11  extra bits that follow the codeword (lengths, distances)
//   bits 12-15  what the entry is (the flags below); none: a length or a
//               distance
//   bits 16-31  the literal byte, the base length or distance, the symbol
//               (code length codes), or where a subtable starts
constexpr Entry kLiteral = 1u << 12;
constexpr Entry kEndOfBlock = 1u << 13;
constexpr Entry kSubtable = 1u << 14;
constexpr Entry kInvalid = 1u << 15;  // no codeword, or a symbol deflate does not use

constexpr unsigned codeword_bits(Entry entry) {
  return entry & 0xFF;
}
constexpr unsigned extra_bits(Entry entry) {
  return (entry >> 8) & 0xF;
}
constexpr unsigned value_of(Entry entry) {
  return entry >> 16;
}
constexpr Entry make_entry(unsigned value, unsigned extra, Entry flags = 0) {
  return (value << 16) | (extra << 8) | flags;
}

// Codewords of up to this many bits are found with one look-up; longer ones
// through a subtable of 2^(15 - bits) entries for their first `bits` bits.
constexpr unsigned kLiteralLengthBits = 11;
constexpr unsigned kDistanceBits = 8;
constexpr unsigned kCodeLengthBits = 7;  // the longest code length codeword
constexpr unsigned kMaxCodewordBits = 15;

// Alphabet sizes (section 3.2.5 and 3.2.7).
constexpr unsigned kLiteralLengthSymbols = 288;
constexpr unsigned kDistanceSymbols = 32;
constexpr unsigned kCodeLengthSymbols = 19;
constexpr unsigned kEndOfBlockSymbol = 256;

// The most entries a table can need: its first level, and one subtable for
// each codeword longer than the first level at most.
constexpr std::size_t table_capacity(unsigned bits, unsigned symbols) {
  return (std::size_t{1} << bits) + symbols * (std::size_t{1} << (kMaxCodewordBits - bits));
}

// The meaning of each literal/length symbol (section 3.2.5): 0-255 literal
// bytes, 256 the end of the block, 257-285 lengths as a base and a count of
// extra bits; 286 and 287 take part in the fixed code but never occur.
constexpr std::array<unsigned short, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                        15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                        67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<unsigned char, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<unsigned short, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<unsigned char, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                          4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                          9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Every symbol's entry, less its codeword length.
template <std::size_t Symbols, typename Meaning>
constexpr std::array<Entry, Symbols> meanings(Meaning meaning) {
  std::array<Entry, Symbols> entries{};
  for (unsigned symbol = 0; symbol < Symbols; ++symbol) entries[symbol] = meaning(symbol);
  return entries;
}

constexpr std::array<Entry, 288> kLiteralLengthMeanings = meanings<288>([](unsigned symbol) {
  if (symbol < 256) return make_entry(symbol, 0, kLiteral);
  if (symbol == kEndOfBlockSymbol) return kEndOfBlock;
  if (symbol < 286) return make_entry(kLengthBase[symbol - 257], kLengthExtra[symbol - 257]);
  return kInvalid;
});

constexpr std::array<Entry, 32> kDistanceMeanings = meanings<32>([](unsigned symbol) {
  return symbol < 30 ? make_entry(kDistanceBase[symbol], kDistanceExtra[symbol]) : kInvalid;
});

constexpr std::array<Entry, 19> kCodeLengthMeanings =
    meanings<19>([](unsigned symbol) { return make_entry(symbol, 0); });

// The order in which a dynamic block lists the code length code's lengths
// (section 3.2.7).
constexpr std::array<unsigned char, kCodeLengthSymbols> kCodeLengthOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Section 3.2.6: the fixed code's lengths.
std::array<unsigned char, kLiteralLengthSymbols> fixed_literal_length_lengths() {
  std::array<unsigned char, kLiteralLengthSymbols> lengths{};
  for (unsigned symbol = 0; symbol < kLiteralLengthSymbols; ++symbol) {
    lengths[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
  }
  return lengths;
}

// Deflate sends a codeword's first bit first, and the bit reader takes bits
// from the low end: tables are indexed by the codeword reversed.
// Each byte with its bits in the opposite order.
constexpr std::array<unsigned char, 256> kReversedBytes = [] {
  std::array<unsigned char, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (byte & (1u << bit)) table[byte] |= static_cast<unsigned char>(0x80u >> bit);
    }
  }
  return table;
}();

unsigned reversed(unsigned codeword, unsigned bits) {
  const unsigned both =
      (unsigned{kReversedBytes[codeword & 0xFF]} << 8) | kReversedBytes[codeword >> 8];
  return both >> (16 - bits);
}

// Builds the decoding table of the canonical Huffman code with these
// codeword lengths (section 3.2.2), each symbol's entry from `meanings`.
// Refuses, as zlib does, a code that assigns more codewords than its lengths
// allow, and one that leaves codewords unassigned unless it has a single
// codeword of one bit (with `complete_only`, not even then); a code with no
// codewords at all gives a table of invalid entries. Slots no codeword
// reaches stay invalid.
bool build_table(std::span<const unsigned char> lengths, unsigned first_bits,
                 std::span<const Entry> meanings, std::vector<Entry>& table,
                 bool complete_only = false) {
  // 1. Count the codewords of each length and check the code is complete.
  std::array<unsigned, kMaxCodewordBits + 1> count{};
  for (const unsigned char length : lengths) ++count[length];
  count[0] = 0;
  int unassigned = 1;
  unsigned longest = 0;
  for (unsigned bits = 1; bits <= kMaxCodewordBits; ++bits) {
    unassigned = unassigned * 2 - static_cast<int>(count[bits]);
    if (unassigned < 0) return false;
    if (count[bits] != 0) longest = bits;
  }
  if (unassigned > 0 && longest != 0 && (complete_only || longest > 1)) return false;

  // 2. The first codeword of each length: codewords of one length follow
  //    each other, and the first of the next length continues from there.
  std::array<unsigned, kMaxCodewordBits + 2> next{};
  for (unsigned bits = 1, codeword = 0; bits <= kMaxCodewordBits; ++bits) {
    codeword = (codeword + count[bits - 1]) << 1;
    next[bits] = codeword;
  }

  // 3. Give each symbol, in order, the next codeword of its length, and
  //    fill every slot whose index starts with that codeword.
  const std::size_t first_size = std::size_t{1} << first_bits;
  const unsigned sub_bits = kMaxCodewordBits - first_bits;
  table.assign(first_size, kInvalid);
  for (unsigned symbol = 0; symbol < lengths.size(); ++symbol) {
    const unsigned bits = lengths[symbol];
    if (bits == 0) continue;
    const unsigned index = reversed(next[bits]++, bits);
    const Entry entry = meanings[symbol] | bits;
    if (bits <= first_bits) {
      for (std::size_t slot = index; slot < first_size; slot += std::size_t{1} << bits) {
        table[slot] = entry;
      }
      continue;
    }
    // Longer codewords: the first `first_bits` bits choose a subtable,
    // made when its first codeword arrives; the rest choose the slot.
    const unsigned head = index & (first_size - 1);
    if ((table[head] & kSubtable) == 0) {
      table[head] = make_entry(static_cast<unsigned>(table.size()), 0, kSubtable);
      table.resize(table.size() + (std::size_t{1} << sub_bits), kInvalid);
    }
    Entry* sub = table.data() + value_of(table[head]);
    for (std::size_t slot = index >> first_bits; slot < (std::size_t{1} << sub_bits);
         slot += std::size_t{1} << (bits - first_bits)) {
      sub[slot] = entry;
    }
  }
  return true;
}

// The first-level entry for the codeword at the low end of `bits`: the
// codeword's own, or where its subtable starts.
template <unsigned FirstBits>
inline Entry first_level(const Entry* table, std::uint64_t bits) {
  return table[bits & ((1u << FirstBits) - 1)];
}

// The entry a first-level one leads to: itself, or its subtable's slot for
// the bits after the first `FirstBits`.
template <unsigned FirstBits>
inline Entry resolve(const Entry* table, Entry entry, std::uint64_t bits) {
  if ((entry & kSubtable) == 0) return entry;
  return table[value_of(entry) +
               ((bits >> FirstBits) & ((1u << (kMaxCodewordBits - FirstBits)) - 1))];
}

// The entry for the codeword at the low end of `bits`.
template <unsigned FirstBits>
inline Entry look_up(const Entry* table, std::uint64_t bits) {
  return resolve<FirstBits>(table, first_level<FirstBits>(table, bits), bits);
}

inline std::uint64_t load_little_endian_64(const unsigned char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// Matches reach back at most 32 KiB (section 3.2.5), and are at most 258
// bytes long.
constexpr std::size_t kHistoryBytes = 32 * 1024;
constexpr std::size_t kMaxMatch = 258;
// Output decoded between two moves of the history to the window's front.
constexpr std::size_t kOutputBytes = 256 * 1024;
constexpr std::size_t kUsableBytes = kHistoryBytes + kOutputBytes;
// The fast loop copies matches 16 bytes at a time and may write up to 15
// bytes past a match's end.
constexpr std::size_t kCopyOverrun = 16;

// Input held at a time: a little over 256 KiB, so that a refill, whatever
// few bytes the last one left, is large enough for the archive reader to
// read straight into place rather than through its read-ahead.
constexpr std::size_t kInputBytes = (256 + 4) * 1024;
// The fast loop refills the bit buffer at most twice per symbol, reading 8
// bytes each time: it runs while this many bytes are left.
constexpr std::size_t kFastInputMargin = 32;
// A block header takes at most 3 + 14 + 19 * 3 + 320 * 7 bits (the code
// lengths sent one 7-bit codeword each): under 300 bytes.
constexpr std::size_t kMaxHeaderBytes = 320;
// A symbol with its extra bits and its distance's takes at most 48 bits.
constexpr unsigned kMaxSymbolBits = 15 + 5 + 15 + 13;

}  // namespace

DeflateDecoder::DeflateDecoder() {
  reset();
}

void DeflateDecoder::reset() {
  if (input_.empty()) {
    input_.resize(kInputBytes);
    window_.resize(kUsableBytes + kCopyOverrun);
    dynamic_literal_length_.reserve(table_capacity(kLiteralLengthBits, kLiteralLengthSymbols));
    dynamic_distance_.reserve(table_capacity(kDistanceBits, kDistanceSymbols));
    dynamic_code_length_.reserve(std::size_t{1} << kCodeLengthBits);
    const auto fixed_lengths = fixed_literal_length_lengths();
    build_table(fixed_lengths, kLiteralLengthBits, kLiteralLengthMeanings, fixed_literal_length_);
    std::array<unsigned char, kDistanceSymbols> fixed_distance_lengths;
    fixed_distance_lengths.fill(5);
    build_table(fixed_distance_lengths, kDistanceBits, kDistanceMeanings, fixed_distance_);
  }
  input_next_ = input_end_ = 0;
  input_last_ = false;
  bit_buffer_ = 0;
  bits_left_ = 0;
  out_ = taken_ = 0;
  state_ = State::block_start;
  final_block_ = false;
  stored_left_ = 0;
}

std::span<unsigned char> DeflateDecoder::input_room() {
  if (input_next_ > 0) {
    std::memmove(input_.data(), input_.data() + input_next_, input_end_ - input_next_);
    input_end_ -= input_next_;
    input_next_ = 0;
  }
  if (input_last_) return {};
  return std::span(input_).subspan(input_end_);
}

void DeflateDecoder::supply(std::size_t count, bool last) {
  input_end_ += std::min(count, input_.size() - input_end_);
  input_last_ = last;
}

std::span<const unsigned char> DeflateDecoder::output() const {
  return std::span(window_).subspan(taken_, out_ - taken_);
}

void DeflateDecoder::take(std::size_t count) {
  taken_ += std::min(count, out_ - taken_);
}

bool DeflateDecoder::make_room(std::size_t need) {
  if (kUsableBytes - out_ >= need) return true;
  if (taken_ != out_) return false;
  // Everything was taken: keep only what matches may still reach.
  const std::size_t keep = std::min(out_, kHistoryBytes);
  std::memmove(window_.data(), window_.data() + out_ - keep, keep);
  out_ = taken_ = keep;
  return true;
}

DeflateDecoder::Step DeflateDecoder::fail() {
  state_ = State::bad;
  return Step::bad_data;
}

void DeflateDecoder::load_bytes() {
  while (bits_left_ <= 48 && input_next_ < input_end_) {
    bit_buffer_ |= std::uint64_t{input_[input_next_++]} << bits_left_;
    bits_left_ += 8;
  }
}

bool DeflateDecoder::read_bits(unsigned count, std::uint32_t& value) {
  load_bytes();
  if (bits_left_ < count) return false;
  value = peek(count);
  drop(count);
  return true;
}

DeflateDecoder::Step DeflateDecoder::decode() {
  for (;;) {
    Step step;
    switch (state_) {
      case State::block_start:
        step = decode_block_start();
        break;
      case State::stored:
        step = decode_stored();
        break;
      case State::huffman:
        step = decode_huffman();
        break;
      case State::done:
        return Step::ended;
      case State::bad:
        return Step::bad_data;
    }
    if (step != Step::ended) return step;
    // `ended` from a part means its block ended: go on with the next.
  }
}

// Section 3.2.3: each block starts with BFINAL (1 bit) and BTYPE (2 bits).
DeflateDecoder::Step DeflateDecoder::decode_block_start() {
  if (final_block_) {
    state_ = State::done;
    return Step::ended;
  }
  // Read a header only with all of it at hand, so that it never stops half
  // way: it is short, and the input buffer holds many.
  load_bytes();
  if (!input_last_ && input_bytes_left() + bits_left_ / 8 < kMaxHeaderBytes) {
    return Step::need_input;
  }
  std::uint32_t final_bit = 0, type = 0;
  if (!read_bits(1, final_bit) || !read_bits(2, type)) return fail();
  final_block_ = final_bit != 0;
  switch (type) {
    case 0: {
      // Section 3.2.4: a stored block skips to the next byte boundary and
      // gives LEN and its ones' complement NLEN, then LEN bytes as they are.
      drop(bits_left_ % 8);
      std::uint32_t length = 0, complement = 0;
      if (!read_bits(16, length) || !read_bits(16, complement)) return fail();
      if (length != (~complement & 0xFFFF)) return fail();
      stored_left_ = length;
      state_ = State::stored;
      return Step::ended;
    }
    case 1:
      // Section 3.2.6: the fixed code.
      literal_length_table_ = fixed_literal_length_.data();
      distance_table_ = fixed_distance_.data();
      state_ = State::huffman;
      return Step::ended;
    case 2:
      if (!read_dynamic_tables()) return fail();
      literal_length_table_ = dynamic_literal_length_.data();
      distance_table_ = dynamic_distance_.data();
      state_ = State::huffman;
      return Step::ended;
    default:
      return fail();  // 3 is reserved
  }
}

// Section 3.2.7: a dynamic block's header describes its two codes.
bool DeflateDecoder::read_dynamic_tables() {
  // 1. How many literal/length (257-286) and distance (1-30) lengths
  //    follow, and how many code length code lengths (4-19).
  std::uint32_t literal_lengths = 0, distance_lengths = 0, code_length_lengths = 0;
  if (!read_bits(5, literal_lengths) || !read_bits(5, distance_lengths) ||
      !read_bits(4, code_length_lengths)) {
    return false;
  }
  literal_lengths += 257;
  distance_lengths += 1;
  code_length_lengths += 4;
  if (literal_lengths > 286 || distance_lengths > 30) return false;

  // 2. The code length code's lengths, 3 bits each, in their odd order.
  std::array<unsigned char, kCodeLengthSymbols> code_length_code{};
  for (unsigned i = 0; i < code_length_lengths; ++i) {
    std::uint32_t length = 0;
    if (!read_bits(3, length)) return false;
    code_length_code[kCodeLengthOrder[i]] = static_cast<unsigned char>(length);
  }
  // Its codewords are at most 7 bits: one level holds them all.
  if (!build_table(code_length_code, kCodeLengthBits, kCodeLengthMeanings, dynamic_code_length_,
                   /*complete_only=*/true)) {
    return false;
  }

  // 3. Both codes' lengths as one sequence in that code: 0-15 a length,
  //    16 the previous length 3-6 times, 17 and 18 zero 3-10 and 11-138
  //    times. A repeat may run from one code's lengths into the other's,
  //    not past the end.
  std::array<unsigned char, 286 + 30> lengths{};
  const unsigned total = literal_lengths + distance_lengths;
  for (unsigned i = 0; i < total;) {
    load_bytes();
    const Entry entry = dynamic_code_length_[peek(kCodeLengthBits)];
    if ((entry & kInvalid) || codeword_bits(entry) > bits_left_) return false;
    drop(codeword_bits(entry));
    const unsigned symbol = value_of(entry);
    if (symbol < 16) {
      lengths[i++] = static_cast<unsigned char>(symbol);
      continue;
    }
    std::uint32_t repeat = 0;
    unsigned char length = 0;
    if (symbol == 16) {
      if (i == 0 || !read_bits(2, repeat)) return false;
      repeat += 3;
      length = lengths[i - 1];
    } else if (symbol == 17) {
      if (!read_bits(3, repeat)) return false;
      repeat += 3;
    } else {
      if (!read_bits(7, repeat)) return false;
      repeat += 11;
    }
    if (repeat > total - i) return false;
    std::fill_n(lengths.begin() + i, repeat, length);
    i += repeat;
  }

  // 4. A block must be able to end.
  if (lengths[kEndOfBlockSymbol] == 0) return false;
  return build_table(std::span(lengths).first(literal_lengths), kLiteralLengthBits,
                     kLiteralLengthMeanings, dynamic_literal_length_) &&
         build_table(std::span(lengths).subspan(literal_lengths, distance_lengths), kDistanceBits,
                     kDistanceMeanings, dynamic_distance_);
}

DeflateDecoder::Step DeflateDecoder::decode_stored() {
  while (stored_left_ > 0) {
    if (!make_room(1)) return Step::output_full;
    // First the whole bytes the bit buffer already holds, then straight
    // from the input.
    if (bits_left_ >= 8) {
      window_[out_++] = static_cast<unsigned char>(peek(8));
      drop(8);
      --stored_left_;
      continue;
    }
    const std::size_t count =
        std::min<std::size_t>({stored_left_, kUsableBytes - out_, input_bytes_left()});
    if (count == 0) return input_last_ ? fail() : Step::need_input;
    std::memcpy(window_.data() + out_, input_.data() + input_next_, count);
    out_ += count;
    input_next_ += count;
    stored_left_ -= static_cast<std::uint32_t>(count);
  }
  state_ = State::block_start;
  return Step::ended;
}

// Section 3.2.5: literal bytes, and <length, backward distance> pairs that
// repeat earlier output, until the end-of-block code.
DeflateDecoder::Step DeflateDecoder::decode_huffman() {
  const Entry* const literal_lengths = literal_length_table_;
  const Entry* const distances = distance_table_;
  unsigned char* const window = window_.data();
  for (;;) {
    // Every symbol starts with room for the longest match, so that a match
    // is never cut in two.
    if (!make_room(kMaxMatch + kCopyOverrun)) return Step::output_full;

    // The fast loop: while the input holds more than any symbol needs and
    // the window has room for a match and the copy's overrun, it refills
    // the bit buffer a word at a time and checks neither.
    if (input_bytes_left() >= kFastInputMargin) {
      const unsigned char* in = input_.data() + input_next_;
      const unsigned char* const in_end = input_.data() + input_end_ - kFastInputMargin;
      unsigned char* out = window + out_;
      unsigned char* const out_end = window + kUsableBytes - kMaxMatch - kCopyOverrun;
      std::uint64_t bits = bit_buffer_;
      unsigned left = bits_left_;
      // Tops the bit buffer up to 56-63 bits. Bits above `left` may hold
      // the next byte's first bits: the next refill puts the same ones there.
      const auto refill = [&] {
        bits |= load_little_endian_64(in) << left;
        in += (63 - left) >> 3;
        left |= 56;
      };
      const auto next_entry = [&] {
        return first_level<kLiteralLengthBits>(literal_lengths, bits);
      };
      const auto consume = [&](unsigned count) {
        bits >>= count;
        left -= count;
      };
      bool bad = false, block_ended = false;
      // The next symbol's entry is looked up as soon as the bits before it
      // are gone, so that the look-up overlaps the work on the last symbol.
      refill();
      Entry entry = next_entry();
      while (in <= in_end && out <= out_end) {
        if (entry & kLiteral) {
          // Literals come in runs, and three fit in one refill (45 of the
          // 56 bits at least): the look-up after them needs only 11.
          consume(codeword_bits(entry));
          *out++ = static_cast<unsigned char>(value_of(entry));
          entry = next_entry();
          if (entry & kLiteral) {
            consume(codeword_bits(entry));
            *out++ = static_cast<unsigned char>(value_of(entry));
            entry = next_entry();
            if (entry & kLiteral) {
              consume(codeword_bits(entry));
              *out++ = static_cast<unsigned char>(value_of(entry));
              entry = next_entry();
            }
          }
          refill();
          continue;
        }
        if (entry & kSubtable) {
          entry = resolve<kLiteralLengthBits>(literal_lengths, entry, bits);
          if (entry & kLiteral) {
            consume(codeword_bits(entry));
            *out++ = static_cast<unsigned char>(value_of(entry));
            refill();
            entry = next_entry();
            continue;
          }
        }
        if (entry & (kEndOfBlock | kInvalid)) {
          if (entry & kInvalid) {
            bad = true;
          } else {
            consume(codeword_bits(entry));
            block_ended = true;
          }
          break;
        }
        // A length: its codeword, extra bits, then the distance's codeword
        // and extra bits, 48 bits at most, all in the buffer since the
        // last refill.
        consume(codeword_bits(entry));
        const unsigned length =
            value_of(entry) + static_cast<unsigned>(bits & ((1u << extra_bits(entry)) - 1));
        consume(extra_bits(entry));
        const Entry far = look_up<kDistanceBits>(distances, bits);
        if (far & kInvalid) {
          bad = true;
          break;
        }
        consume(codeword_bits(far));
        const std::size_t distance =
            value_of(far) + static_cast<unsigned>(bits & ((1u << extra_bits(far)) - 1));
        consume(extra_bits(far));
        refill();
        entry = next_entry();
        if (distance > static_cast<std::size_t>(out - window)) {
          bad = true;  // before the start of the data
          break;
        }
        // Copy the match. Pieces of 16 or 8 bytes are whole as long as the
        // distance is at least that: each reads only bytes written before.
        // A distance of 1 repeats one byte, stored 16 at a time.
        const unsigned char* from = out - distance;
        unsigned char* const end = out + length;
        if (distance >= 16) {
          do {
            std::memcpy(out, from, 16);
            out += 16;
            from += 16;
          } while (out < end);
        } else if (distance == 1) {
          std::array<unsigned char, 16> run;
          run.fill(*from);
          do {
            std::memcpy(out, run.data(), 16);
            out += 16;
          } while (out < end);
        } else if (distance >= 8) {
          do {
            std::memcpy(out, from, 8);
            out += 8;
            from += 8;
          } while (out < end);
        } else {
          do {
            *out++ = *from++;
          } while (out < end);
        }
        out = end;
      }
      input_next_ = static_cast<std::size_t>(in - input_.data());
      out_ = static_cast<std::size_t>(out - window);
      // Clear the bits above the count: the reader outside the loop adds
      // bytes with OR.
      bit_buffer_ = bits & ((std::uint64_t{1} << left) - 1);
      bits_left_ = left;
      if (bad) return fail();
      if (block_ended) {
        state_ = State::block_start;
        return Step::ended;
      }
      if (!make_room(kMaxMatch + kCopyOverrun)) return Step::output_full;
      if (input_bytes_left() >= kFastInputMargin) continue;
    }

    // One symbol at a time, checking every bit against the input: near the
    // input's end.
    load_bytes();
    if (!input_last_ && bits_left_ < kMaxSymbolBits) return Step::need_input;
    const Entry entry = look_up<kLiteralLengthBits>(literal_lengths, bit_buffer_);
    if ((entry & kInvalid) || codeword_bits(entry) > bits_left_) return fail();
    drop(codeword_bits(entry));
    if (entry & kLiteral) {
      window[out_++] = static_cast<unsigned char>(value_of(entry));
      continue;
    }
    if (entry & kEndOfBlock) {
      state_ = State::block_start;
      return Step::ended;
    }
    if (extra_bits(entry) > bits_left_) return fail();
    const unsigned length = value_of(entry) + peek(extra_bits(entry));
    drop(extra_bits(entry));
    const Entry far = look_up<kDistanceBits>(distances, bit_buffer_);
    if ((far & kInvalid) || codeword_bits(far) > bits_left_) return fail();
    drop(codeword_bits(far));
    if (extra_bits(far) > bits_left_) return fail();
    const std::size_t distance = value_of(far) + peek(extra_bits(far));
    drop(extra_bits(far));
    if (distance > out_) return fail();
    for (unsigned i = 0; i < length; ++i, ++out_) window[out_] = window[out_ - distance];
  }
}

}  // namespace wexen::install
