#pragma once

namespace wexen::test {

// The system's own error codes for the failures tests provoke, so that an
// expected message is built with platform::os_error_text as the launcher
// builds it, on every system.
struct OsCodes {
  int missing_file;        // opening a file that does not exist
  int missing_folder;      // creating a file in a folder that does not exist
  int access_denied;       // no right to the file
  int exists;              // making a folder where a file is
  int below_a_file;        // making a folder inside what is a file
  int is_folder;           // writing or renaming a file onto a folder
  int connection_refused;  // connecting to a loopback port nobody listens on
  int connection_reset;    // the peer resetting a connection
};

const OsCodes& os_codes();

// What this build must report of itself: the Linux build a Debian package,
// the Windows build an MSI package, both for x86-64.
struct ExpectedFacts {
  const char* os;
  const char* package_kind;
};
const ExpectedFacts& expected_facts();

// Whether this system keeps Unix permission bits (execute bits included)
// on the files the launcher writes.
bool keeps_unix_modes();

// Whether file names are bytes that need not be UTF-8 (Linux); Windows
// names are UTF-16.
bool names_are_bytes();

}  // namespace wexen::test
