# Turns files into a C++ source of byte arrays so that the program carries
# them and serves them without touching the disk. Run in script mode:
#   cmake -DOUTPUT=x.cc -DFUNCTION=name -DNAMESPACE=wexen::app -DFILES="a|b" -P embed_files.cmake
# The generated function returns the files by base name, in the given order,
# as wexen::app::EmbeddedFile (app/embedded_files.h). wexen_embed_files in
# wexen.cmake runs it for a target.

string(REPLACE "|" ";" FILES "${FILES}")
set(arrays "")
set(entries "")
set(index 0)
foreach(file IN LISTS FILES)
  get_filename_component(name ${file} NAME)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # A trailing zero keeps the array non-empty for empty files.
  string(APPEND arrays "const unsigned char kFile${index}[] = {\n    ${bytes}0x00};\n")
  string(APPEND entries
    "    {\"${name}\", {reinterpret_cast<const char*>(kFile${index}), ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()

file(WRITE ${OUTPUT}.tmp
"// Generated from files of the source tree; edit those, not this.
#include <span>

#include \"app/embedded_files.h\"

namespace ${NAMESPACE} {
namespace {

${arrays}
const wexen::app::EmbeddedFile kFiles[] = {
${entries}    {\"\", {}},
};

}  // namespace

std::span<const wexen::app::EmbeddedFile> ${FUNCTION}() {
  return {kFiles, sizeof(kFiles) / sizeof(kFiles[0]) - 1};
}

}  // namespace ${NAMESPACE}
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
