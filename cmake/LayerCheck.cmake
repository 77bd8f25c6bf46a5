# Keeps the layers of the tree apart: a source may include from its own layer and those below it,
# never from one above. Every target puts the tree's root on the include path, so nothing else
# stops "VorlixCommon/..." from reaching into game/ or editor/.
#
#   platform < VorlixCommon < TileEditorCommon < game, editor
#
# game/ and editor/ are two programs on the same layer: neither includes the other.
#
# Run as a script: cmake -DROOT=<tree> -P LayerCheck.cmake
# Fails, naming every offending line, when a source under one of the layer folders includes a
# header of a higher layer, either by its path from the root ("game/...") or by a relative path
# ("../game/...") that lands in another layer's folder. A path's "." and ".." steps are taken
# first, as the compiler takes them: "VorlixCommon/../game/..." and "./game/..." are the game's.
cmake_minimum_required(VERSION 3.20)

if(NOT DEFINED ROOT)
  message(FATAL_ERROR "LayerCheck: set ROOT to the source tree")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(layers platform VorlixCommon TileEditorCommon game editor)
set(rank_platform 0)
set(rank_VorlixCommon 1)
set(rank_TileEditorCommon 2)
set(rank_game 3)
set(rank_editor 3)

# The layer folder a path (relative to ROOT) lies in, or empty.
function(layer_of path out)
  set(result "")
  foreach(layer ${layers})
    if(path MATCHES "^${layer}/")
      set(result ${layer})
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The include directives of a source, read from the file whole: each item is a directive up to its
# closing quote or bracket, never the rest of its line. A CMake list of whole lines joined every
# line after one holding an unbalanced "[" (a comment "in [0, 1)" after an include hid the includes
# below it); "[", "]", ";" and backslashes are swapped for placeholders too, for a path holding one.
string(ASCII 1 sub_open)
string(ASCII 2 sub_close)
string(ASCII 3 sub_semicolon)
string(ASCII 4 sub_backslash)
function(read_includes file out)
  file(READ "${file}" text)
  string(REPLACE "\\" "${sub_backslash}" text "${text}")
  string(REPLACE ";" "${sub_semicolon}" text "${text}")
  string(REPLACE "[" "${sub_open}" text "${text}")
  string(REPLACE "]" "${sub_close}" text "${text}")
  string(REGEX MATCHALL "\n[ \t]*#[ \t]*include[ \t]*[<\"][^>\"\n]+[>\"]" found "\n${text}")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(restore_text text out)
  string(REPLACE "${sub_backslash}" "\\" text "${text}")
  string(REPLACE "${sub_semicolon}" ";" text "${text}")
  string(REPLACE "${sub_open}" "[" text "${text}")
  string(REPLACE "${sub_close}" "]" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A path relative to ROOT with its "." and ".." steps taken, as the compiler takes them.
function(normal_path path out)
  cmake_path(SET full NORMALIZE "${ROOT}/${path}")
  cmake_path(RELATIVE_PATH full BASE_DIRECTORY "${ROOT}" OUTPUT_VARIABLE relative)
  set(${out} "${relative}" PARENT_SCOPE)
endfunction()

set(violations "")
foreach(layer ${layers})
  if(NOT IS_DIRECTORY "${ROOT}/${layer}")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${ROOT}"
    "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.hpp" "${ROOT}/${layer}/*.cpp" "${ROOT}/${layer}/*.inl")
  foreach(source ${sources})
    read_includes("${ROOT}/${source}" lines)
    get_filename_component(folder "${source}" DIRECTORY)
    foreach(line ${lines})
      if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(quoted "${CMAKE_MATCH_1}")
      restore_text("${CMAKE_MATCH_2}" target)
      # A quoted include is found beside the including file first, as the compiler does; else
      # from the root. Either way "a/../b" and "./b" name b.
      set(resolved "")
      if(quoted STREQUAL "\"" AND EXISTS "${ROOT}/${folder}/${target}")
        normal_path("${folder}/${target}" resolved)
      endif()
      if(resolved STREQUAL "")
        normal_path("${target}" resolved)
      endif()
      layer_of("${resolved}" included)
      if(included STREQUAL "" OR included STREQUAL layer)
        continue()
      endif()
      if(NOT rank_${included} LESS rank_${layer})
        restore_text("${line}" shown)
        string(STRIP "${shown}" shown)
        string(APPEND violations "  ${source} (${layer}) includes ${included}: ${shown}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(NOT violations STREQUAL "")
  message(FATAL_ERROR "Includes from a layer above the including source's own "
    "(platform < VorlixCommon < TileEditorCommon < game, editor):\n${violations}")
endif()
message(STATUS "LayerCheck: no source includes from a layer above its own")
