# What keeps a clean build plus the test run within CI's time on two cores: precompiled headers
# per target, unity batches, a fast linker and debug info that does not pass through the linker.
# Each can be switched off to check a change the slow way (a missing include hides behind a
# precompiled header or a unity batch; build once with both off before relying on a new header).

option(VORLIX_UNITY_BUILD "Compile each library's and test program's sources in batches" ON)
set(VORLIX_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")
# Precompiled headers follow CMake's own switch: -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON.

# A batch gathers up to VORLIX_UNITY_BATCH_SIZE sources of one folder, so a source added or
# removed elsewhere leaves the batches of other folders as they were (and in the cache), and
# private names need only differ between sources of the same folder. A source that cannot share
# a batch is marked SKIP_UNITY_BUILD_INCLUSION beside the target and is compiled on its own.
function(vorlix_unity_build target)
  if(NOT VORLIX_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(sourceDir ${target} SOURCE_DIR)
  foreach(source ${sources})
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${sourceDir} OUTPUT_VARIABLE path)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${sourceDir} OUTPUT_VARIABLE relative)
    cmake_path(GET relative PARENT_PATH folder)
    string(MAKE_C_IDENTIFIER "f_${folder}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR batch "${count_${key}} / ${VORLIX_UNITY_BATCH_SIZE}")
    math(EXPR count_${key} "${count_${key}} + 1")
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${key}_${batch}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# Library headers that most engine sources reach through the engine's own headers. Parsing them
# once per target instead of once per source is most of what precompiled headers save here.
set(VORLIX_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cstdint> <cstring> <deque> <fstream> <functional> <list>
  <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <unordered_map>
  <unordered_set> <utility> <vector>)
set(VORLIX_PCH_ENGINE
  ${VORLIX_PCH_STD}
  <json/json.h>
  <btBulletDynamicsCommon.h>
  <BulletCollision/CollisionDispatch/btGhostObject.h>
  <glm/glm.hpp> <glm/gtc/quaternion.hpp> <glm/gtc/matrix_transform.hpp>
  <lua.hpp>)
set(VORLIX_PCH_TESTS ${VORLIX_PCH_ENGINE} <gtest/gtest.h> <gmock/gmock.h>)

# The linker reads every object of the engine for each of the thirty-odd programs; the default
# one spends most of a link on debug sections.
if(NOT DEFINED VORLIX_LINKER)
  find_program(VORLIX_MOLD mold)
  find_program(VORLIX_LLD ld.lld)
  if(VORLIX_MOLD)
    set(VORLIX_LINKER mold)
  elseif(VORLIX_LLD)
    set(VORLIX_LINKER lld)
  else()
    set(VORLIX_LINKER "")
  endif()
  set(VORLIX_LINKER "${VORLIX_LINKER}" CACHE STRING "Linker passed to -fuse-ld (empty: the compiler's default)")
endif()
if(VORLIX_LINKER)
  add_link_options(-fuse-ld=${VORLIX_LINKER})
endif()

# Test, fuzz-replay and benchmark sources are built for line tables only: full debug info of
# their GoogleTest and template-heavy bodies doubles their compile time, and a failure's
# backtrace still has every function and line. Test and replay code also needs no more than -O1;
# the engine they exercise keeps the build type's flags. The fuzz build keeps its own flags.
if(NOT VORLIX_FUZZ)
  set(VORLIX_TEST_COMPILE_OPTIONS "$<$<CONFIG:RelWithDebInfo>:-O1;-g1>")
  set(VORLIX_BENCH_COMPILE_OPTIONS "$<$<CONFIG:RelWithDebInfo>:-g1>")
endif()
