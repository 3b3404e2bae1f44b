# The core's libraries for Windows: static libraries cross-built by
# scripts/windows-deps.sh into WEXEN_WINDOWS_DEPS (libzip, libdeflate, ISA-L,
# libcurl, libsodium, ICU), Debian's mingw zlib, the
# Windows SDK libraries of mingw-w64, and GoogleTest built here from
# Debian's sources with the cross compiler.
if(NOT WEXEN_WINDOWS_DEPS OR NOT EXISTS "${WEXEN_WINDOWS_DEPS}/.complete")
  message(FATAL_ERROR "WEXEN_WINDOWS_DEPS must name the folder scripts/windows-deps.sh printed")
endif()
set(deps_include ${WEXEN_WINDOWS_DEPS}/include)

function(wexen_static_library var name)
  find_library(${var} NAMES lib${name}.a PATHS ${WEXEN_WINDOWS_DEPS}/lib /usr/${WEXEN_MINGW_HOST}/lib
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
endfunction()
wexen_static_library(WEXEN_ZLIB_LIB z)
wexen_static_library(WEXEN_ZIP_LIB zip)
wexen_static_library(WEXEN_DEFLATE_LIB deflate)
wexen_static_library(WEXEN_ISAL_LIB isal)
wexen_static_library(WEXEN_CURL_LIB curl)
wexen_static_library(WEXEN_SODIUM_LIB sodium)
wexen_static_library(WEXEN_ICUUC_LIB sicuuc)
wexen_static_library(WEXEN_ICUDT_LIB sicudt)

foreach(dep IN ITEMS json zip inflate curl icu sodium sha256 platform)
  add_library(wexen_dep_${dep} INTERFACE)
endforeach()
target_include_directories(wexen_dep_zip INTERFACE ${deps_include})
target_link_libraries(wexen_dep_zip INTERFACE ${WEXEN_ZIP_LIB} ${WEXEN_ZLIB_LIB})
target_include_directories(wexen_dep_inflate INTERFACE ${deps_include})
target_link_libraries(wexen_dep_inflate INTERFACE ${WEXEN_DEFLATE_LIB} ${WEXEN_ISAL_LIB})
target_include_directories(wexen_dep_curl INTERFACE ${deps_include})
target_compile_definitions(wexen_dep_curl INTERFACE CURL_STATICLIB)
target_link_libraries(wexen_dep_curl INTERFACE ${WEXEN_CURL_LIB} ${WEXEN_ZLIB_LIB}
                      ws2_32 crypt32 bcrypt secur32 advapi32 iphlpapi)
target_include_directories(wexen_dep_icu INTERFACE ${deps_include})
target_compile_definitions(wexen_dep_icu INTERFACE U_STATIC_IMPLEMENTATION)
target_link_libraries(wexen_dep_icu INTERFACE ${WEXEN_ICUUC_LIB} ${WEXEN_ICUDT_LIB})
target_include_directories(wexen_dep_sodium INTERFACE ${deps_include})
target_compile_definitions(wexen_dep_sodium INTERFACE SODIUM_STATIC)
target_link_libraries(wexen_dep_sodium INTERFACE ${WEXEN_SODIUM_LIB})
target_link_libraries(wexen_dep_sha256 INTERFACE bcrypt)
# Known folders (-luuid for their identifiers), the shell's open action and
# folder windows, user tokens and security identifiers.
target_link_libraries(wexen_dep_platform INTERFACE shell32 ole32 uuid advapi32)
# Every Windows header is asked for its UTF-16 functions and nothing older
# than Windows 10.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

# nlohmann/json is header-only and platform-free: Debian's copy is used
# through a folder that holds only it, since all of /usr/include would hand
# the cross compiler glibc's headers.
set(json_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${json_headers})
if(NOT EXISTS ${json_headers}/nlohmann)
  file(CREATE_LINK /usr/include/nlohmann ${json_headers}/nlohmann SYMBOLIC)
endif()
target_include_directories(wexen_dep_json SYSTEM INTERFACE ${json_headers})

# GoogleTest from the googletest package's sources.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# (Its own CMake files name the GTest:: targets already.)

# Test programs run under Wine in a prefix of this build's own, with its
# debug chatter off and without the prompts to install Wine's Mono and Gecko.
set(WEXEN_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/wine-run.sh CONTENT "#!/bin/sh
export WINEPREFIX='${WEXEN_WINEPREFIX}'
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml='
exec '${WEXEN_WINE}' \"$@\"
")
file(CHMOD ${CMAKE_BINARY_DIR}/wine-run.sh PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
