#!/usr/bin/env bash
# Lists every C++ file under src/, tests/, bench/ and fuzz/ that clang-format
# would change under the project's .clang-format, and fails when there is
# one. Usage: check_format.sh <clang-format> <source dir>
set -euo pipefail

clang_format=$1
root=$2
cd "$root"

folders=(src tests bench fuzz)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # The files of the change being tested, not build output or leftovers.
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- "${folders[@]}" |
    grep -E '\.(cc|h)$' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
else
  mapfile -t files < <(find "${folders[@]}" -type f \( -name '*.cc' -o -name '*.h' \) | sort)
fi

if [ ${#files[@]} -eq 0 ]; then
  echo "format: no C++ files found under ${folders[*]}" >&2
  exit 1
fi

# One run over all files; each file that would change is named once.
differing=$("$clang_format" --dry-run --Werror "${files[@]}" 2>&1 |
  sed -nE 's/^([^:]+):[0-9]+:[0-9]+: (warning|error):.*/\1/p' | sort -u || true)

if [ -n "$differing" ]; then
  count=$(echo "$differing" | wc -l)
  echo "format: $count of ${#files[@]} files differ from .clang-format" \
    "(fix with: clang-format -i <file>):"
  echo "$differing"
  exit 1
fi
echo "format: all ${#files[@]} files follow .clang-format"
