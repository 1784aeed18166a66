# Common compile options for every target of ours.
add_library(pb_options INTERFACE)
target_include_directories(pb_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(pb_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-missing-field-initializers>)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU")
  # GCC 12 gives false positives on coroutine frames and std::variant moves, and (once the
  # standard headers are precompiled) on std::string concatenation inlined into memcpy.
  target_compile_options(pb_options INTERFACE -Wno-maybe-uninitialized -Wno-array-bounds
                         -Wno-stringop-overflow)
endif()

# Standard headers that nearly every source includes, precompiled once per target
# (PB_PCH=OFF turns it off, e.g. to check that every file includes what it uses).
option(PB_PCH "Precompile the common standard headers" ON)
set(PB_PCH_HEADERS <algorithm> <cstdint> <functional> <map> <memory> <optional> <string>
    <string_view> <unordered_map> <utility> <vector>)
function(pb_pch target)
  if(PB_PCH)
    target_precompile_headers(${target} PRIVATE ${PB_PCH_HEADERS} ${ARGN})
  endif()
endfunction()

# pb_module(NAME DIR dir... DEPS ...): a static library of the dirs' *.cpp (an interface
# library while they have no sources), and NAME_tests from tests/<dir>/*.cpp of every dir.
function(pb_module name)
  cmake_parse_arguments(M "" "" "DIR;DEPS" ${ARGN})
  set(srcs)
  set(tsrcs)
  foreach(dir IN LISTS M_DIR)
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND srcs ${found})
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
    list(APPEND tsrcs ${found})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC pb_options ${M_DEPS})
    pb_pch(${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE pb_options ${M_DEPS})
  endif()
  if(PB_TESTS AND tsrcs)
    add_executable(${name}_tests ${tsrcs})
    target_link_libraries(${name}_tests PRIVATE ${name} pb::httplib GTest::gmock GTest::gtest_main)
    pb_pch(${name}_tests)
    target_compile_definitions(${name}_tests PRIVATE
      PB_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PB_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
  endif()
endfunction()

# pb_umbrella(NAME libs...): the one library of a top-level folder.
function(pb_umbrella name)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${ARGN})
endfunction()

# pb_bench(NAME DEPS ...): bench/NAME/*.cpp as the program bench_NAME.
function(pb_bench name)
  cmake_parse_arguments(B "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/${name}/*.cpp)
  if(srcs)
    add_executable(bench_${name} ${srcs})
    target_link_libraries(bench_${name} PRIVATE pb_options ${B_DEPS} benchmark::benchmark)
    target_compile_definitions(bench_${name} PRIVATE PB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
