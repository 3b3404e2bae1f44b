# Helpers shared by the area folders, so that adding a source or test file
# never means editing a list in another folder.

# Platform code lives in files named by suffix (name_linux.cc, name_win32.cc);
# each build takes its own platform's files and none of the others.
if(WIN32)
  set(WEXEN_PLATFORM_SUFFIX win32)
  set(WEXEN_OTHER_PLATFORM_SUFFIXES linux macos)
else()
  set(WEXEN_PLATFORM_SUFFIX linux)
  set(WEXEN_OTHER_PLATFORM_SUFFIXES win32 macos)
endif()

# Finding a test's cases means running it; under Wine the first start of a
# program takes seconds rather than milliseconds.
if(CMAKE_CROSSCOMPILING)
  set(WEXEN_DISCOVERY_TIMEOUT 120)
else()
  set(WEXEN_DISCOVERY_TIMEOUT 5)
endif()

# The files of `files` that belong to this platform: those ending in another
# platform's suffix (name_win32.cc, name_win32_test.cc) are dropped.
function(wexen_platform_files out_var)
  set(files ${ARGN})
  foreach(other IN LISTS WEXEN_OTHER_PLATFORM_SUFFIXES)
    list(FILTER files EXCLUDE REGEX "_${other}(_test)?\\.cc$")
  endforeach()
  set(${out_var} ${files} PARENT_SCOPE)
endfunction()

# wexen_area(NAME [DEPENDS targets...])
# Builds the static library wexen_NAME from every *.cc file of the calling
# folder. Files ending in _<platform>.cc are taken only for this platform.
function(wexen_area name)
  cmake_parse_arguments(A "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  wexen_platform_files(sources ${sources})
  # A misspelt or not yet defined area would otherwise link as a plain
  # library name and fail much later, or not at all.
  set(depends ${A_DEPENDS})
  foreach(dep IN LISTS A_DEPENDS)
    if(dep MATCHES "^wexen_" AND NOT TARGET ${dep})
      message(FATAL_ERROR "wexen_${name} depends on ${dep}, which is not a target (yet)")
    endif()
  endforeach()
  if(NOT sources)
    add_library(wexen_${name} INTERFACE)
    target_link_libraries(wexen_${name} INTERFACE wexen_base ${depends})
    return()
  endif()
  add_library(wexen_${name} STATIC ${sources})
  target_include_directories(wexen_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(wexen_${name} PUBLIC wexen_base ${depends})
endfunction()

# wexen_tests(LIBS targets... [LABELS labels...] [PROPERTIES ...]
#             [LINUX_ONLY stems...])
# Every *_test.cc file of the calling folder becomes one GoogleTest
# executable whose cases CTest runs one by one. A file ending in another
# platform's suffix (name_win32_test.cc) is left out, and so are the stems
# named LINUX_ONLY when building for another system: tests of Linux itself
# or of Linux programs.
function(wexen_tests)
  cmake_parse_arguments(T "" "TIMEOUT" "LIBS;LABELS;SOURCES;PROPERTIES;LINUX_ONLY" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
  wexen_platform_files(tests ${tests})
  if(NOT WEXEN_PLATFORM_SUFFIX STREQUAL "linux")
    foreach(stem IN LISTS T_LINUX_ONLY)
      list(FILTER tests EXCLUDE REGEX "/${stem}\\.cc$")
    endforeach()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  foreach(test_source IN LISTS tests)
    get_filename_component(stem ${test_source} NAME_WE)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" prefix ${rel})
    set(target ${prefix}_${stem})
    add_executable(${target} ${test_source} ${T_SOURCES})
    target_link_libraries(${target} PRIVATE ${T_LIBS} wexen_test_support
                          GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${WEXEN_DISCOVERY_TIMEOUT}
      PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}" ${T_PROPERTIES})
  endforeach()
endfunction()

# wexen_embed_files(TARGET target FUNCTION name NAMESPACE ns FILES files...)
# Compiles the files into `target` as byte arrays, returned by base name from
# `ns::name()` (a std::span of wexen::app::EmbeddedFile, declared by the
# caller), so that the program serves them without the disk. Call it in the
# folder that defines the target.
function(wexen_embed_files)
  cmake_parse_arguments(E "" "TARGET;FUNCTION;NAMESPACE" "FILES" ${ARGN})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/${E_FUNCTION}.cc)
  # "|" between names: a ";" list would be split into separate arguments.
  string(REPLACE ";" "|" file_arg "${E_FILES}")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DFUNCTION=${E_FUNCTION} -DNAMESPACE=${E_NAMESPACE}
            "-DFILES=${file_arg}" -P ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
    DEPENDS ${E_FILES} ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
    COMMENT "Embedding ${E_FUNCTION}"
    VERBATIM)
  target_sources(${E_TARGET} PRIVATE ${output})
endfunction()
