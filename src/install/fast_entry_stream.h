#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "install/archive_file.h"
#include "install/deflate_decoder.h"

struct libdeflate_decompressor;

namespace wexen::install {

// Where an entry's data lies and what it must unpack to, as its records say.
struct EntryDataPlace {
  std::uint64_t offset = 0;  // of the first data byte in the archive file
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;  // uncompressed, as declared
  std::uint32_t crc = 0;   // CRC-32 of the uncompressed data, as declared
  bool deflated = false;   // deflate; otherwise stored
};

// Reads the data of one entry at a time straight from the archive file,
// faster than zlib on one core, in memory that does not grow with an
// entry's size:
// - a deflated entry of up to kWholeBytes, packed and unpacked, is inflated
//   in one call by libdeflate, whose whole-buffer inflate and CRC-32 are
//   the fastest there are for small files (about 2.4 times zlib's speed on
//   a game's small assets);
// - a larger one streams through DeflateDecoder (about twice zlib's speed),
//   one input buffer at a time: a whole-buffer inflate would need the
//   entry in memory, and entries of hundreds of MiB are common;
// - CRC-32s of stored data and of streamed entries are ISA-L's, the
//   fastest there are on processors with carry-less multiplication.
//
// It gives no error texts of its own: when the data is anything but sound
// (not valid deflate, ending early, unpacking to another size than declared,
// a wrong checksum, a short read) it refuses, and the caller reads the entry
// again through libzip, whose verdict and words stand. What it handed out
// before refusing is what any correct reader hands out for those bytes.
// Never hands out more than the declared size. One per worker, reused for
// entry after entry.
class FastEntryStream {
 public:
  static constexpr std::size_t kWholeBytes = 1024 * 1024;

  FastEntryStream();
  FastEntryStream(FastEntryStream&&) noexcept;
  FastEntryStream& operator=(FastEntryStream&&) noexcept;
  ~FastEntryStream();

  // Starts the entry at `place`, read through `file`, which must outlive
  // the reading.
  void start(ArchiveFile& file, const EntryDataPlace& place);

  // Fills as much of `buffer` as the entry still holds; 0 once the entry
  // has ended with its declared size and checksum. Nothing: refused.
  std::optional<std::size_t> read(std::span<char> buffer);

 private:
  std::optional<std::size_t> read_stored(std::span<char> buffer);
  std::optional<std::size_t> read_deflated(std::span<char> buffer);
  std::optional<std::size_t> read_whole(std::span<char> buffer);
  bool supply_input();

  ArchiveFile* file_ = nullptr;
  EntryDataPlace place_;
  std::uint64_t next_input_ = 0;       // archive offset of the next input byte to read
  std::uint64_t compressed_left_ = 0;  // input bytes not yet read
  std::uint64_t delivered_ = 0;
  std::uint32_t crc_ = 0;
  bool ended_ = false;
  // The streaming path.
  std::unique_ptr<DeflateDecoder> decoder_;
  bool decoder_ended_ = false;  // the deflate stream ended; output may remain
  // The whole-buffer path: the entry's data, and what it unpacked to when
  // that did not fit the caller's buffer. Allocated by the first entry that
  // needs them.
  std::vector<unsigned char> input_;
  struct DecompressorFree {
    void operator()(libdeflate_decompressor* decompressor) const;
  };
  std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor_;
  std::vector<char> whole_;
  std::size_t whole_begin_ = 0;
  std::size_t whole_end_ = 0;
  bool whole_done_ = false;  // inflated; what is left is in whole_
};

}  // namespace wexen::install
