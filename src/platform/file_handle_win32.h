#pragma once

#include <windows.h>

#include <filesystem>
#include <span>

#include "base/result.h"

namespace wexen::platform {

// C runtime descriptors over Windows file handles, for the Windows twins of
// classes that keep an `int` descriptor: the file is opened with
// CreateFileW (UTF-16 name, no inheritance by child processes, the
// system's own error codes) and read and written through its handle.

// Wraps an open handle into a descriptor; the descriptor then owns it.
// Failure: the handle is closed and the OS error text returned.
Result<int> descriptor_of(HANDLE handle);

// The handle behind a descriptor made by descriptor_of.
HANDLE handle_of(int fd);

// Writes all of `bytes`. Failure: the OS error text.
Status write_all(HANDLE handle, std::span<const char> bytes);
Status write_all(int fd, std::span<const char> bytes);

// Closes the descriptor and its handle. Failure: the OS error text.
Status close_descriptor(int fd);

}  // namespace wexen::platform
