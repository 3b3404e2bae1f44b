# Helpers shared by the area folders, so that adding a source or test file
# never means editing a list in another folder.

set(WEXEN_PLATFORM_SUFFIX linux)
set(WEXEN_OTHER_PLATFORM_SUFFIXES win32 macos)

# wexen_area(NAME [DEPENDS targets...])
# Builds the static library wexen_NAME from every *.cc file of the calling
# folder. Files ending in _<platform>.cc are taken only for this platform.
function(wexen_area name)
  cmake_parse_arguments(A "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  foreach(other IN LISTS WEXEN_OTHER_PLATFORM_SUFFIXES)
    list(FILTER sources EXCLUDE REGEX "_${other}\\.cc$")
  endforeach()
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

# wexen_tests(LIBS targets... [LABELS labels...] [PROPERTIES ...])
# Every *_test.cc file of the calling folder becomes one GoogleTest
# executable whose cases CTest runs one by one.
function(wexen_tests)
  cmake_parse_arguments(T "" "TIMEOUT" "LIBS;LABELS;SOURCES;PROPERTIES" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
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
      DISCOVERY_MODE PRE_TEST
      PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}" ${T_PROPERTIES})
  endforeach()
endfunction()
