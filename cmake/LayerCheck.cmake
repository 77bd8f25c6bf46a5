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
# ("../game/...") that lands in another layer's folder.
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

set(violations "")
foreach(layer ${layers})
  if(NOT IS_DIRECTORY "${ROOT}/${layer}")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${ROOT}"
    "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.hpp" "${ROOT}/${layer}/*.cpp" "${ROOT}/${layer}/*.inl")
  foreach(source ${sources})
    file(STRINGS "${ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    get_filename_component(folder "${source}" DIRECTORY)
    foreach(line ${lines})
      if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
        continue()
      endif()
      set(target "${CMAKE_MATCH_1}")
      # A quoted include is found beside the including file first, as the compiler does.
      set(resolved "")
      if(line MATCHES "include[ \t]*\"" AND EXISTS "${ROOT}/${folder}/${target}")
        get_filename_component(full "${ROOT}/${folder}/${target}" ABSOLUTE)
        file(RELATIVE_PATH resolved "${ROOT}" "${full}")
      endif()
      if(resolved STREQUAL "")
        set(resolved "${target}")
      endif()
      layer_of("${resolved}" included)
      if(included STREQUAL "" OR included STREQUAL layer)
        continue()
      endif()
      if(NOT rank_${included} LESS rank_${layer})
        string(STRIP "${line}" shown)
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
