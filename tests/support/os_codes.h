#pragma once

namespace wexen::test {

// The system's own error codes for the failures tests provoke, so that an
// expected message is built with platform::os_error_text as the launcher
// builds it, on every system.
struct OsCodes {
  int missing_file;    // opening a file that does not exist
  int missing_folder;  // creating a file in a folder that does not exist
  int access_denied;   // no right to the file
};

const OsCodes& os_codes();

// Whether this system keeps Unix permission bits (execute bits included)
// on the files the launcher writes.
bool keeps_unix_modes();

}  // namespace wexen::test
