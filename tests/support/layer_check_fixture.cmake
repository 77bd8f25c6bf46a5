# Configures and builds the small tree of tests/fixtures/layers, where each way of reaching a layer
# above is planted once, runs the layer check on that build and fails unless it names exactly the
# planted ones: each one missed and each one named that is not planted is listed.
#
#   cmake -DCHECK=<LayerCheck.cmake> -DFIXTURE=<tests/fixtures/layers> -DWORK=<scratch folder>
#         -DNINJA=<ninja> -P layer_check_fixture.cmake
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(REAL_PATH "${WORK}" work)
set(planted
  # A relative path out of the including file's folder.
  "platform/io/File.cpp:1 (platform) includes VorlixCommon: VorlixCommon/Framework/Format.h"
  # From the root, after a step back out of the source's own layer.
  "platform/io/Path.cpp:1 (platform) includes VorlixCommon: VorlixCommon/Framework/Format.h"
  # A plain path from the root, after includes of the source's own layer and the one below.
  "VorlixCommon/Framework/Log.cpp:4 (VorlixCommon) includes game: game/Session/Session.h"
  # Angle brackets and spaces.
  "TileEditorCommon/Brush.cpp:2 (TileEditorCommon) includes editor: editor/Ordwright.h"
  # The other program, on the same layer.
  "game/Session/Session.cpp:4 (game) includes editor: editor/Ordwright.h"
  # Paths with "." and ".." steps.
  "VorlixCommon/Framework/Dotted.cpp:2 (VorlixCommon) includes game: game/Session/Session.h"
  "VorlixCommon/Framework/DotSlash.cpp:1 (VorlixCommon) includes game: game/Session/Session.h"
  # After a line holding an unbalanced "[".
  "VorlixCommon/Framework/Range.cpp:3 (VorlixCommon) includes game: game/Session/Session.h"
  # A header named by a macro.
  "VorlixCommon/Framework/Macro.cpp:2 (VorlixCommon) includes game: game/Session/Session.h"
  # A directive continued over a backslash and a newline: named by its last line.
  "VorlixCommon/Framework/Continued.cpp:2 (VorlixCommon) includes game: game/Session/Session.h"
  # A comment before the directive on its line.
  "VorlixCommon/Framework/Noted.cpp:1 (VorlixCommon) includes game: game/Session/Session.h"
  # #include_next in a header of the layer.
  "VorlixCommon/Framework/Next.h:1 (VorlixCommon) includes game: game/Session/Session.h"
  # #import.
  "VorlixCommon/Framework/Imported.cpp:1 (VorlixCommon) includes game: game/Session/Session.h"
  # The digraph spelling %:include.
  "VorlixCommon/Framework/Digraph.cpp:1 (VorlixCommon) includes game: game/Session/Session.h"
  # A path through a symbolic link inside the layer that points into the game's folder.
  "VorlixCommon/Framework/ThroughLink.cpp:1 (VorlixCommon) includes game: game/Session/Session.h"
  # A file of another extension, included by a source of the layer.
  "VorlixCommon/Framework/Table.def:1 (VorlixCommon) includes game: game/Session/Session.h"
  # A header of the layer that only the game's sources include: named, not its line.
  "VorlixCommon/Framework/OnlyAbove.h (VorlixCommon) includes game: game/Session/Session.h"
  # The build's own: the game's folder on the engine's include path, the game's library linked.
  "target VorlixCommon (VorlixCommon) searches game: game"
  "target VorlixCommon (VorlixCommon) links game: target VandrelGame"
  # The game's library by its path, by a folder and a name, by a link option.
  "target VorlixCommon (VorlixCommon) links game: ${work}/game/libVandrelGame.a (target VandrelGame)"
  "target VorlixCommon (VorlixCommon) links game: -L${work}/game"
  "target VorlixCommon (VorlixCommon) links game: -lVandrelGame (target VandrelGame)"
  "target VorlixCommon (VorlixCommon) links game: -l:libVandrelGame.a (target VandrelGame)"
  # The game's library through an alias, and through an imported library naming its file.
  "target VorlixCommon (VorlixCommon) links game: target GameAlias (VandrelGame)"
  "target VorlixCommon (VorlixCommon) links game: ${work}/game/imported/libVandrelGame.a (target VandrelGame)"
  # The objects of a library of the game built into the engine's.
  "target VorlixCommon (VorlixCommon) links game: target GameObjects"
  # A function of the game declared by hand, with no include: found by the objects' symbols.
  "VorlixCommon/Framework/Declared.cpp (VorlixCommon) uses game: startSession(), defined in game/Session/Start.cpp (in the unity batch ${work}/game/CMakeFiles/VandrelGame.dir/Unity/unity_0_cxx.cxx)"
  # A weak reference to a function of the game, and a weak definition the game's strong one
  # replaces.
  "VorlixCommon/Framework/Weak.cpp (VorlixCommon) uses game: weakSession(), defined in game/Session/Start.cpp (in the unity batch ${work}/game/CMakeFiles/VandrelGame.dir/Unity/unity_0_cxx.cxx)"
  "VorlixCommon/Framework/Overridden.cpp (VorlixCommon) uses game: sessionHook(), defined in game/Session/Start.cpp (in the unity batch ${work}/game/CMakeFiles/VandrelGame.dir/Unity/unity_0_cxx.cxx)"
  # An object of the game built into the engine's library by its path.
  "target VorlixCommon (VorlixCommon) links game: ${work}/game/CMakeFiles/GamePathObjects.dir/Session/ByPath.cpp.o"
  # The game's library through an interface library made outside the layers.
  "target VorlixCommon (VorlixCommon) links game: target VandrelGame, through target layer_bridge"
  # A source of the engine built alone into a program outside the layers that links the game.
  "VorlixCommon/Framework/Both.cpp (VorlixCommon) uses game: startSession(), defined in game/Session/Start.cpp (in the unity batch ${work}/game/CMakeFiles/VandrelGame.dir/Unity/unity_0_cxx.cxx)"
  # The editor's header forced in by -include in the compiler's flags of a folder.
  "TileEditorCommon/Flags/CMakeFiles/TileEditorFlags.dir/Flags.cpp.o:-include (TileEditorCommon) includes editor: editor/Ordwright.h"
  # The editor's folder searched through --include-directory.
  "target TileEditorFlags (TileEditorCommon) searches editor: editor"
  # A copy of a header of the game made in the engine's build folder, found by its content.
  "VorlixCommon/Framework/Generated.cpp:1 (VorlixCommon) includes game: ${work}/VorlixCommon/generated/Session.h, a copy of game/Session/Session.h"
  # A source of the engine in a unity batch of a target outside the layers, beside a source of
  # that target which may include the game.
  "VorlixCommon/Framework/Batched.cpp (VorlixCommon) includes game: game/Session/Session.h, in the unity batch tools/CMakeFiles/layer_tool.dir/Unity/unity_0_cxx.cxx.o")

execute_process(COMMAND ${CMAKE_COMMAND} -S "${FIXTURE}" -B "${WORK}" -G Ninja
    "-DCMAKE_MAKE_PROGRAM=${NINJA}" "-DLAYER_CHECK=${CHECK}"
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "The planted tree did not configure:\n${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${WORK}" --parallel 2
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "The planted tree did not build:\n${out}${err}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} "-DBUILD=${WORK}" "-DNINJA=${NINJA}" -P "${CHECK}"
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")
if(code EQUAL 0)
  message(FATAL_ERROR "The layer check passed a tree with upward includes:\n${report}")
endif()

set(faults "")
string(REPLACE "\n" ";" report_lines "${report}")
foreach(line IN LISTS report_lines)
  string(STRIP "${line}" line)
  if(NOT line MATCHES "^[^ ]+ \\([A-Za-z]+\\) (includes|uses) " AND NOT line MATCHES "^target [^ ]+ \\(")
    continue()
  endif()
  list(FIND planted "${line}" at)
  if(at EQUAL -1)
    string(APPEND faults "  named but not planted: ${line}\n")
  endif()
endforeach()
foreach(expected IN LISTS planted)
  string(FIND "${report}" "${expected}\n" at)
  if(at EQUAL -1)
    string(APPEND faults "  missed: ${expected}\n")
  endif()
endforeach()
if(NOT faults STREQUAL "")
  message(FATAL_ERROR "The layer check named the wrong lines of the planted tree:\n${faults}"
    "Its report:\n${report}")
endif()
list(LENGTH planted count)
message(STATUS "The layer check named the ${count} planted escapes and nothing else")
