#include "install/fast_entry_stream.h"

#include <isa-l/crc.h>
#include <libdeflate.h>

#include <cstring>

#include <algorithm>

namespace wexen::install {
namespace {

// Compressed bytes a whole-buffer entry's read starts with; the buffer grows
// to kWholeBytes for the first entry that needs more.
constexpr std::size_t kInputBytes = 256 * 1024;

// Entries small enough to inflate in one call, from and into memory.
bool whole(const EntryDataPlace& place) {
  return place.size <= FastEntryStream::kWholeBytes &&
         place.compressed_size <= FastEntryStream::kWholeBytes;
}

std::uint32_t crc32_of(std::uint32_t crc, std::span<const char> bytes) {
  return crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::uint32_t crc32_of(std::uint32_t crc, std::span<const unsigned char> bytes) {
  return crc32_gzip_refl(crc, bytes.data(), bytes.size());
}

}  // namespace

void FastEntryStream::DecompressorFree::operator()(libdeflate_decompressor* decompressor) const {
  libdeflate_free_decompressor(decompressor);
}

FastEntryStream::FastEntryStream() = default;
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
  whole_begin_ = whole_end_ = 0;
  whole_done_ = false;
  decoder_ended_ = false;
  if (place.deflated && !whole(place)) {
    // Made by the first large entry: most games' workers never need one.
    if (!decoder_) decoder_ = std::make_unique<DeflateDecoder>();
    decoder_->reset();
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
    if (input_.empty() || input_.size() < packed) {
      input_.resize(packed <= kInputBytes ? kInputBytes : kWholeBytes);
    }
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

bool FastEntryStream::supply_input() {
  const auto room = decoder_->input_room();
  const auto want =
      static_cast<std::size_t>(std::min<std::uint64_t>(room.size(), compressed_left_));
  const auto got = file_->read(next_input_, {reinterpret_cast<char*>(room.data()), want});
  if (!got || *got != want) return false;
  next_input_ += want;
  compressed_left_ -= want;
  decoder_->supply(want, compressed_left_ == 0);
  return true;
}

std::optional<std::size_t> FastEntryStream::read_deflated(std::span<char> buffer) {
  DeflateDecoder& decoder = *decoder_;
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    // Hand out what the decoder holds, never past the declared size.
    if (const auto ready = decoder.output(); !ready.empty()) {
      if (ready.size() > place_.size - delivered_) return std::nullopt;
      const std::size_t take = std::min(ready.size(), buffer.size() - filled);
      std::memcpy(buffer.data() + filled, ready.data(), take);
      crc_ = crc32_of(crc_, ready.first(take));
      decoder.take(take);
      filled += take;
      delivered_ += take;
      continue;
    }
    if (decoder_ended_) {
      if (delivered_ != place_.size || crc_ != place_.crc) return std::nullopt;
      ended_ = true;  // the next read gives the end
      break;
    }
    switch (decoder.decode()) {
      case DeflateDecoder::Step::need_input:
        if (!supply_input()) return std::nullopt;
        break;
      case DeflateDecoder::Step::output_full:
        break;
      case DeflateDecoder::Step::ended:
        decoder_ended_ = true;
        break;
      case DeflateDecoder::Step::bad_data:
        return std::nullopt;
    }
  }
  return filled;
}

}  // namespace wexen::install
