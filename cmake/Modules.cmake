# Common compile options for every target of ours.
add_library(pb_options INTERFACE)
target_include_directories(pb_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(pb_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-missing-field-initializers>)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU")
  # GCC 12 gives false positives on coroutine frames and std::variant moves, and (once the
  # standard headers are precompiled) on std::string concatenation inlined into memcpy.
  target_compile_options(pb_options INTERFACE -Wno-maybe-uninitialized -Wno-array-bounds
                         -Wno-stringop-overflow -Wno-stringop-overread)
endif()

# Standard headers that nearly every source includes, precompiled (PB_PCH=OFF turns it off,
# e.g. to check that every file includes what it uses).
option(PB_PCH "Precompile the common standard headers" ON)
set(PB_PCH_HEADERS <algorithm> <cstdint> <functional> <map> <memory> <optional> <string>
    <string_view> <unordered_map> <utility> <vector>)
# The engine core's most-included headers, added for the modules above engine_core.
set(PB_PCH_ENGINE_HEADERS
    <engine/core/Object.h> <engine/core/Ref.h> <engine/core/Routine.h> <engine/core/Event.h>
    <engine/core/Behaviour.h> <engine/core/Component.h> <engine/core/GameObject.h>
    <engine/core/Transform.h>
    <engine/math/Mathf.h> <engine/math/Vector2.h> <engine/math/Vector3.h> <engine/math/Vector4.h>
    <engine/math/Quaternion.h> <engine/math/Matrix4x4.h> <engine/math/Color.h>
    <engine/math/Color32.h> <engine/math/Rect.h> <engine/math/Bounds.h>)

# pb_pch(target [header...]): precompiles PB_PCH_HEADERS and the given headers for target.
# Building a precompiled header costs as much as a large source, so targets that come out with
# the same headers and the same compile flags share one: the first of them builds it and the
# others reuse it. The flags are compared once the whole tree is configured (a test program
# gets libraries linked after pb_module); GCC would refuse, with a -Winvalid-pch warning, a
# header built with other macros.
function(pb_pch target)
  if(PB_PCH)
    set_property(GLOBAL APPEND PROPERTY PB_PCH_TARGETS ${target})
    set_property(TARGET ${target} PROPERTY PB_PCH_LIST ${PB_PCH_HEADERS} ${ARGN})
    get_property(deferred GLOBAL PROPERTY PB_PCH_DEFERRED)
    if(NOT deferred)
      set_property(GLOBAL PROPERTY PB_PCH_DEFERRED ON)
      cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _pb_pch_assign)
    endif()
  endif()
endfunction()

# The compile definitions and options that target gets from itself and what it links.
function(_pb_compile_flags target out)
  set(flags)
  set(seen)
  set(queue ${target})
  set(first ON)
  while(queue)
    list(POP_FRONT queue t)
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(first)
      set(props COMPILE_DEFINITIONS COMPILE_OPTIONS)
      set(links LINK_LIBRARIES)
      set(first OFF)
    else()
      set(props INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
      set(links INTERFACE_LINK_LIBRARIES)
    endif()
    foreach(p IN LISTS props)
      get_target_property(v ${t} ${p})
      if(v)
        list(APPEND flags ${v})
      endif()
    endforeach()
    get_target_property(v ${t} ${links})
    if(v)
      list(APPEND queue ${v})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES flags)
  list(SORT flags)
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

function(_pb_pch_assign)
  get_property(targets GLOBAL PROPERTY PB_PCH_TARGETS)
  set(keys)
  foreach(t IN LISTS targets)
    get_target_property(headers ${t} PB_PCH_LIST)
    _pb_compile_flags(${t} flags)
    string(SHA1 key "${headers}|${flags}")
    if(DEFINED _pb_pch_${key})
      target_precompile_headers(${t} REUSE_FROM ${_pb_pch_${key}})
    else()
      set(_pb_pch_${key} ${t})
      target_precompile_headers(${t} PRIVATE ${headers})
    endif()
  endforeach()
endfunction()

# Modules above engine_core (those that link it, directly or through another module) get its
# headers precompiled as well.
function(_pb_module_pch target)
  set(deps ${ARGN})
  set(above OFF)
  while(deps)
    list(POP_FRONT deps d)
    if(d STREQUAL "engine_core")
      set(above ON)
      break()
    endif()
    if(TARGET ${d})
      get_target_property(more ${d} INTERFACE_LINK_LIBRARIES)
      if(more)
        list(APPEND deps ${more})
      endif()
    endif()
  endwhile()
  if(above)
    pb_pch(${target} ${PB_PCH_ENGINE_HEADERS})
  else()
    pb_pch(${target})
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
    _pb_module_pch(${name} ${M_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE pb_options ${M_DEPS})
  endif()
  if(PB_TESTS AND tsrcs)
    add_executable(${name}_tests ${tsrcs})
    target_link_libraries(${name}_tests PRIVATE ${name} pb::httplib GTest::gmock GTest::gtest_main)
    _pb_module_pch(${name}_tests ${M_DEPS})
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
