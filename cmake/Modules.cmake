# Common compile options for every target of ours.
add_library(pb_options INTERFACE)
target_include_directories(pb_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(pb_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-missing-field-initializers>)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU")
  # GCC 12 gives false positives on coroutine frames and std::variant moves.
  target_compile_options(pb_options INTERFACE -Wno-maybe-uninitialized)
endif()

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
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE pb_options ${M_DEPS})
  endif()
  if(PB_TESTS AND tsrcs)
    add_executable(${name}_tests ${tsrcs})
    target_link_libraries(${name}_tests PRIVATE ${name} pb::httplib GTest::gmock GTest::gtest_main)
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
