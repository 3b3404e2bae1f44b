#include "install/fast_entry_stream.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <cstring>

#include <algorithm>
#include <limits>
#include <utility>

namespace wexen::install {
namespace {

// Compressed bytes read at a time: large enough that a big entry costs few
// reads, the size below which ArchiveFile serves small entries from its
// read-ahead.
constexpr std::size_t kInputBytes = 256 * 1024;

// Entries small enough to inflate in one call, from and into memory.
bool whole(const EntryDataPlace& place) {
  return place.size <= FastEntryStream::kWholeBytes &&
         place.compressed_size <= FastEntryStream::kWholeBytes;
}

std::uint32_t crc32_of(std::uint32_t crc, std::span<const char> bytes) {
  return crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace

void FastEntryStream::DecompressorFree::operator()(libdeflate_decompressor* decompressor) const {
  libdeflate_free_decompressor(decompressor);
}

FastEntryStream::FastEntryStream()
    : input_(kInputBytes), state_(std::make_unique<inflate_state>()) {}
FastEntryStream::FastEntryStream(FastEntryStream&&) noexcept = default;
FastEntryStream& FastEntryStream::operator=(FastEntryStream&&) noexcept = default;
FastEntryStream::~FastEntryStream() = default;

void FastEntryStream::start(ArchiveFile& file, const EntryDataPlace& place) {
  file_ = &file;
  place_ = place;
  next_input_ = place.offset;
  compressed_left_ = place.compressed_size;
  delivered_ = 0;
  crc_ = 0;
  ended_ = false;
  input_begin_ = input_end_ = 0;
  whole_begin_ = whole_end_ = 0;
  whole_done_ = false;
  if (place.deflated && !whole(place)) {
    isal_inflate_init(state_.get());
    // Raw deflate with the CRC-32 of the output kept, no wrapper to read.
    state_->crc_flag = ISAL_GZIP_NO_HDR;
  }
}

std::optional<std::size_t> FastEntryStream::read(std::span<char> buffer) {
  if (ended_ || buffer.empty()) return 0;
  if (!place_.deflated) return read_stored(buffer);
  return whole(place_) ? read_whole(buffer) : read_deflated(buffer);
}

std::optional<std::size_t> FastEntryStream::read_whole(std::span<char> buffer) {
  if (!whole_done_) {
    whole_done_ = true;
    if (!decompressor_) {
      decompressor_.reset(libdeflate_alloc_decompressor());
      if (!decompressor_) return std::nullopt;
    }
    const auto packed = static_cast<std::size_t>(place_.compressed_size);
    if (input_.size() < packed) input_.resize(kWholeBytes);
    const auto got = file_->read(place_.offset, {reinterpret_cast<char*>(input_.data()), packed});
    if (!got || *got != packed) return std::nullopt;
    // Straight into the caller's buffer when the entry fits it.
    const auto size = static_cast<std::size_t>(place_.size);
    char* out = buffer.data();
    if (size > buffer.size()) {
      if (whole_.size() < size) whole_.resize(kWholeBytes);
      out = whole_.data();
    }
    std::size_t unpacked = 0;
    // Unpacking to another size than declared is refused either way.
    if (libdeflate_deflate_decompress(decompressor_.get(), input_.data(), packed, out, size,
                                      &unpacked) != LIBDEFLATE_SUCCESS ||
        unpacked != size || libdeflate_crc32(0, out, size) != place_.crc) {
      return std::nullopt;
    }
    delivered_ = size;
    if (out == buffer.data()) {
      ended_ = true;
      return size;
    }
    whole_end_ = size;
  }
  const std::size_t take = std::min(buffer.size(), whole_end_ - whole_begin_);
  std::memcpy(buffer.data(), whole_.data() + whole_begin_, take);
  whole_begin_ += take;
  ended_ = whole_begin_ == whole_end_;
  return take;
}

std::optional<std::size_t> FastEntryStream::read_stored(std::span<char> buffer) {
  // Stored data is its own size; anything else is libzip's to judge.
  if (place_.compressed_size != place_.size) return std::nullopt;
  const std::uint64_t left = place_.size - delivered_;
  const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
  if (take > 0) {
    const auto got = file_->read(place_.offset + delivered_, buffer.first(take));
    if (!got || *got != take) return std::nullopt;
    crc_ = crc32_of(crc_, buffer.first(take));
    delivered_ += take;
  }
  if (delivered_ == place_.size) {
    if (crc_ != place_.crc) return std::nullopt;
    ended_ = true;  // the next read gives the end
  }
  return take;
}

bool FastEntryStream::refill() {
  const auto want =
      static_cast<std::size_t>(std::min<std::uint64_t>(input_.size(), compressed_left_));
  const auto got = file_->read(next_input_, {reinterpret_cast<char*>(input_.data()), want});
  if (!got || *got != want) return false;
  next_input_ += want;
  compressed_left_ -= want;
  input_begin_ = 0;
  input_end_ = want;
  return true;
}

std::optional<std::size_t> FastEntryStream::read_deflated(std::span<char> buffer) {
  inflate_state& state = *state_;
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    if (input_begin_ == input_end_ && compressed_left_ > 0 && !refill()) return std::nullopt;
    const std::uint64_t room = place_.size - delivered_ - filled;
    // With the declared size reached, one more byte of room tells whether
    // the data would go on; it never leaves here.
    unsigned char probe = 0;
    std::span<unsigned char> out =
        room == 0
            ? std::span<unsigned char>(&probe, 1)
            : std::span<unsigned char>(
                  reinterpret_cast<unsigned char*>(buffer.data()) + filled,
                  static_cast<std::size_t>(std::min<std::uint64_t>(
                      {buffer.size() - filled, room, std::numeric_limits<std::uint32_t>::max()})));
    state.next_in = input_.data() + input_begin_;
    state.avail_in = static_cast<std::uint32_t>(input_end_ - input_begin_);
    state.next_out = out.data();
    state.avail_out = static_cast<std::uint32_t>(out.size());
    if (isal_inflate(&state) < 0) return std::nullopt;
    const std::size_t consumed = input_end_ - input_begin_ - state.avail_in;
    const std::size_t produced = out.size() - state.avail_out;
    input_begin_ += consumed;
    if (room == 0 && produced > 0) return std::nullopt;  // more than declared
    filled += produced;
    if (state.block_state == ISAL_BLOCK_FINISH) {
      if (delivered_ + filled != place_.size || state.crc != place_.crc) return std::nullopt;
      delivered_ += filled;
      ended_ = true;  // the next read gives the end
      return filled;
    }
    // The data ended before the deflate stream did.
    if (consumed == 0 && produced == 0 && input_begin_ == input_end_ && compressed_left_ == 0) {
      return std::nullopt;
    }
  }
  delivered_ += filled;
  return filled;
}

}  // namespace wexen::install
