#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "base/result.h"
#include "install/inflate_path.h"
#include "install/install_job.h"
#include "install/progress_reporter.h"
#include "install/stop.h"

namespace wexen::install {

struct ExtractionOptions {
  // Entries written at the same time; 0 = one per processor this process
  // may run on (its affinity, not the machine's count). Never more
  // than there are entries to write, never fewer than one.
  unsigned workers = 0;
  // Called with an entry's place in the archive just before the target of
  // that symbolic-link entry is unpacked to be checked: shows a caller (a
  // test, a benchmark) what judging the archive costs.
  std::function<void(std::uint64_t entry)> on_link_target = nullptr;
  // How entries' data is unpacked; the same result either way.
  InflatePath inflate = InflatePath::fast;
};

// Unpacks the ZIP archive at `archive` into `destination`, which exists and
// is empty. Every entry is checked (local header, name, encryption, method,
// link target, entries sharing data) before the first byte is written, and
// so is the free space for the sum of the sizes the entries declare, so an
// archive that is refused leaves nothing behind but what the caller removes
// anyway. Link targets, the only data unpacked while the entries are judged,
// are unpacked last: only once no two entries share data, and never more of
// one than the longest path any system takes. An entry whose data does not have its declared size
// fails before more than that is written. Entries under "__MACOSX" and symbolic links are not
// written; of a file listed more than once only the last copy is written, but every copy's checksum
// is checked. Reports "extracting" with the bytes unpacked so far over the sum of the entries'
// sizes, and ends with a cancel (Stop::cancel()) once `cancel` is set: it is looked at before each
// entry is judged, before each link target is unpacked, and before each entry is written or
// skipped. When several entries fail, the message is that of the first one in the archive's own
// order, whatever order the workers met them in. Memory stays a few dozen bytes per entry, whatever
// the archive declares.
Cancellable<void> extract_zip(const std::filesystem::path& archive,
                              const std::filesystem::path& destination, const CancelFlag& cancel,
                              const ProgressReporter& report,
                              const ExtractionOptions& options = {});

}  // namespace wexen::install
