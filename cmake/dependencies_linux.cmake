# The core's libraries on Linux: Debian's own development packages.
find_package(PkgConfig REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc)
find_package(nlohmann_json REQUIRED)
find_package(GTest REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
# The extraction's inflate and CRC-32: libdeflate inflates small entries
# (large ones stream through the launcher's own decoder), ISA-L computes
# CRC-32s.
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(ISAL REQUIRED IMPORTED_TARGET libisal)
# GIO for the file manager's D-Bus interface (the opener's reveal).
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)

foreach(dep IN ITEMS json zip inflate curl icu sodium sha256 platform)
  add_library(wexen_dep_${dep} INTERFACE)
endforeach()
target_link_libraries(wexen_dep_json INTERFACE nlohmann_json::nlohmann_json)
target_link_libraries(wexen_dep_zip INTERFACE PkgConfig::LIBZIP ZLIB::ZLIB)
target_link_libraries(wexen_dep_inflate INTERFACE PkgConfig::LIBDEFLATE PkgConfig::ISAL)
target_link_libraries(wexen_dep_curl INTERFACE CURL::libcurl)
target_link_libraries(wexen_dep_icu INTERFACE ICU::uc)
target_link_libraries(wexen_dep_sodium INTERFACE PkgConfig::SODIUM)
target_link_libraries(wexen_dep_sha256 INTERFACE OpenSSL::Crypto)
target_link_libraries(wexen_dep_platform INTERFACE PkgConfig::GIO)
