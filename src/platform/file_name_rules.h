#pragma once

namespace wexen::platform {

// How this system's file system treats the names the launcher writes:
// rules that bite only on some systems, as facts the shared code asks for
// rather than assumes.
struct FileNameRules {
  // "Game.exe" and "GAME.EXE" name one file.
  bool ignores_case = false;
  // Device names (CON, NUL, COM1, ...) are not files, and a trailing "." or
  // " " is dropped from a name.
  bool windows_names = false;
};

const FileNameRules& file_name_rules();

}  // namespace wexen::platform
