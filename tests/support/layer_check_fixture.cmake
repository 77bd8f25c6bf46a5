# Runs the layer check on the small tree of tests/fixtures/layers, where each planted upward
# include is of another kind, and fails unless it names exactly those: each one missed and each
# line named that is not planted is listed.
#
#   cmake -DCHECK=<LayerCheck.cmake> -DFIXTURE=<tests/fixtures/layers> -P layer_check_fixture.cmake
cmake_minimum_required(VERSION 3.20)

set(planted
  # A relative path out of the including file's folder.
  "platform/io/File.h (platform) includes VorlixCommon: #include \"../../VorlixCommon/Framework/Log.h\""
  # From the root, after a step back out of the source's own layer.
  "platform/io/Path.h (platform) includes VorlixCommon: #include \"platform/../VorlixCommon/Framework/Format.h\""
  # Plain paths from the root.
  "VorlixCommon/Framework/Log.h (VorlixCommon) includes game: #include \"game/Session/Session.h\""
  "TileEditorCommon/Brush.h (TileEditorCommon) includes editor: #  include  <editor/Ordwright.h>"
  # The other program, on the same layer.
  "game/Session/Session.h (game) includes editor: #include \"editor/Ordwright.h\""
  # Paths with "." and ".." steps.
  "VorlixCommon/Framework/Dotted.h (VorlixCommon) includes game: #include \"VorlixCommon/../game/Session/Session.h\""
  "VorlixCommon/Framework/Dotted.h (VorlixCommon) includes game: #include \"./game/Session/Session.h\""
  # After a line holding an unbalanced "[".
  "VorlixCommon/Framework/Range.h (VorlixCommon) includes game: #include \"game/Session/Session.h\"")

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECK}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")
if(code EQUAL 0)
  message(FATAL_ERROR "The layer check passed a tree with upward includes:\n${report}")
endif()

set(faults "")
string(REPLACE "\n" ";" report_lines "${report}")
foreach(line IN LISTS report_lines)
  string(STRIP "${line}" line)
  if(NOT line MATCHES "^[^ ]+ \\([A-Za-z]+\\) includes ")
    continue()
  endif()
  list(FIND planted "${line}" at)
  if(at EQUAL -1)
    string(APPEND faults "  named but not planted: ${line}\n")
  endif()
endforeach()
foreach(expected IN LISTS planted)
  string(FIND "${report}" "${expected}" at)
  if(at EQUAL -1)
    string(APPEND faults "  missed: ${expected}\n")
  endif()
endforeach()
if(NOT faults STREQUAL "")
  message(FATAL_ERROR "The layer check named the wrong lines of the planted tree:\n${faults}"
    "Its report:\n${report}")
endif()
list(LENGTH planted count)
message(STATUS "The layer check named the ${count} planted includes and nothing else")
