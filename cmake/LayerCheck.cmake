# Keeps the layers of the tree apart: a source may include from its own layer and those below it,
# never from one above, and a layer's target may link or search only its own layer and those below.
# Every target puts the tree's root on the include path, so nothing else stops "VorlixCommon/..."
# from reaching into game/ or editor/.
#
#   platform < VorlixCommon < TileEditorCommon < game, editor
#
# game/ and editor/ are two programs on the same layer: neither includes the other.
#
# It reads what the build itself recorded, not the text of the sources, so no spelling of an
# include gets past it (a macro, a continued line, a comment before it, #include_next, #import,
# %:include, a symbolic link, a file of any extension):
# - the files the compiler read for every object of the build (Ninja's dependency records), each
#   by its real path, every link resolved;
# - the include folders of every object's compile command;
# - the targets each target links, every other item it links (a library by path or name, a link
#   folder, a link option) and the folders it offers its users, as the configure step recorded
#   them (layer_check_record below, called at the end of the top CMakeLists.txt);
# - for a header that only objects of higher layers read, what it reaches when listed alone with a
#   compile command of its own layer;
# - what a target outside the layers links and offers, for a target of a layer that links it;
# - the symbols of every object of the layers: one used that only a layer above defines counts,
#   however the object came to use it (a declaration written out, a library linked by any means),
#   and so does a weak reference, or a weak definition that a layer above defines strongly;
# - every file read that was made in the build folder, by content: a copy of a file above counts.
# The layer of an object is its target's (the folder of the CMakeLists.txt that made it), or, for a
# target outside the layers (tests, benchmarks), that of its source when the source lies in one;
# each source of a layer in a unity batch of such a target is listed alone against its layer. A
# path in the build folder lies in the layer of the folder whose CMakeLists.txt made it.
# For each upward file it names the file that included it and the line, taken from the object's
# compile command run again through the preprocessor (relative paths there are from the build
# folder, where Ninja runs every command).
#
# Configure step: include(LayerCheck.cmake), then layer_check_record() once every target exists.
# After the build: cmake -DBUILD=<build folder> -P LayerCheck.cmake
# A Ninja build only: the other generators keep no dependency records to read.
cmake_minimum_required(VERSION 3.20)

set(layer_check_layers platform VorlixCommon TileEditorCommon game editor)

if(NOT CMAKE_SCRIPT_MODE_FILE)
  # Writes <build>/layer-record.txt: the source root, every folder with its build folder, every
  # target of the project with the folder that made it and the name of the file it makes, the
  # items it links (libraries, link options and link folders, its own and those it passes on) and
  # the include folders it offers (generator expressions opened up: every name, path or flag
  # inside one counts).
  function(layer_check_record)
    set(record "root|${CMAKE_SOURCE_DIR}\n")
    set(folders "${CMAKE_SOURCE_DIR}")
    while(folders)
      list(POP_FRONT folders folder)
      get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
      list(APPEND folders ${subfolders})
      get_property(binary DIRECTORY "${folder}" PROPERTY BINARY_DIR)
      string(APPEND record "folder|${folder}|${binary}\n")
      get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
      foreach(target IN LISTS targets)
        string(APPEND record "target|${target}|${folder}\n")
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
          get_target_property(output ${target} OUTPUT_NAME)
          if(NOT output)
            set(output "${target}")
          endif()
          string(APPEND record "makes|${target}|${output}\n")
        endif()
        set(lines "")
        foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES LINK_OPTIONS INTERFACE_LINK_OPTIONS
                         LINK_DIRECTORIES INTERFACE_LINK_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES
                         SOURCES INTERFACE_SOURCES)
          get_target_property(values ${target} ${property})
          if(NOT values)
            continue()
          endif()
          set(verb "linkitem")
          if(property STREQUAL "INTERFACE_INCLUDE_DIRECTORIES")
            set(verb "offers")
          elseif(property MATCHES "SOURCES$")
            # Only the targets named there ($<TARGET_OBJECTS:...>): the files are read by the
            # compiler, and its records count them.
            set(verb "sources")
          endif()
          foreach(item IN LISTS values)
            string(REGEX REPLACE "[$<>,]+" ";" parts "${item}")
            set(flag "")
            foreach(part IN LISTS parts)
              # A generator expression's or LINKER:'s keyword before the value.
              if(NOT TARGET "${part}")
                string(REGEX REPLACE "^([A-Z_]*:)+" "" part "${part}")
              endif()
              if(part STREQUAL "")
                continue()
              elseif(part MATCHES "^-(l|L|Xlinker)$")
                set(flag "${part}")
                continue()
              endif()
              if(flag MATCHES "^-[lL]$")
                set(part "${flag}${part}")
              endif()
              set(flag "")
              if(TARGET "${part}")
                # An alias stands for its target; an imported library made by the build, for the
                # files it names.
                list(APPEND lines "link|${target}|${part}")
                get_target_property(aliased ${part} ALIASED_TARGET)
                if(aliased)
                  list(APPEND lines "alias|${part}|${aliased}")
                  set(part "${aliased}")
                endif()
                get_target_property(imported ${part} IMPORTED)
                if(imported)
                  get_target_property(configs ${part} IMPORTED_CONFIGURATIONS)
                  set(suffixes "")
                  foreach(config IN LISTS configs)
                    list(APPEND suffixes "_${config}")
                  endforeach()
                  foreach(suffix IN ITEMS "" ${suffixes})
                    get_target_property(location ${part} IMPORTED_LOCATION${suffix})
                    if(location)
                      list(APPEND lines "linkitem|${target}|${location}")
                    endif()
                  endforeach()
                endif()
              elseif(verb STREQUAL "offers" AND IS_ABSOLUTE "${part}")
                list(APPEND lines "offers|${target}|${part}")
              elseif(verb STREQUAL "sources" AND part MATCHES "\\.(o|obj|a|so)$")
                # An object or library built in by its path.
                cmake_path(ABSOLUTE_PATH part BASE_DIRECTORY "${folder}")
                list(APPEND lines "linkitem|${target}|${part}")
              elseif(verb STREQUAL "linkitem" AND NOT part MATCHES "^-[^lL]")
                list(APPEND lines "linkitem|${target}|${part}")
              endif()
            endforeach()
          endforeach()
        endforeach()
        list(REMOVE_DUPLICATES lines)
        foreach(line IN LISTS lines)
          string(APPEND record "${line}\n")
        endforeach()
      endforeach()
    endwhile()
    file(WRITE "${CMAKE_BINARY_DIR}/layer-record.txt" "${record}")
  endfunction()
  return()
endif()

if(NOT DEFINED BUILD)
  message(FATAL_ERROR "LayerCheck: set BUILD to the build folder")
endif()
get_filename_component(BUILD "${BUILD}" ABSOLUTE)
if(NOT EXISTS "${BUILD}/layer-record.txt" OR NOT EXISTS "${BUILD}/compile_commands.json"
   OR NOT EXISTS "${BUILD}/build.ninja")
  message(FATAL_ERROR "LayerCheck: ${BUILD} is no configured Ninja build of a tree that calls "
    "layer_check_record() and exports its compile commands")
endif()
if(NOT DEFINED NINJA)
  find_program(NINJA NAMES ninja ninja-build REQUIRED)
endif()

file(STRINGS "${BUILD}/layer-record.txt" record)
set(ROOT "")
set(all_targets "")
foreach(line IN LISTS record)
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 0 kind)
  if(kind STREQUAL "root")
    list(GET fields 1 ROOT)
    file(REAL_PATH "${ROOT}" ROOT)
  elseif(kind STREQUAL "target")
    list(GET fields 1 name)
    list(GET fields 2 folder)
    set("folder_of_${name}" "${folder}")
    list(APPEND all_targets "${name}")
  elseif(kind STREQUAL "alias")
    list(GET fields 1 name)
    list(GET fields 2 aliased)
    set("aliased_${name}" "${aliased}")
  elseif(kind STREQUAL "makes")
    list(GET fields 1 name)
    list(GET fields 2 output)
    set("made_by_${output}" "${name}")
  elseif(kind STREQUAL "folder")
    list(GET fields 1 folder)
    list(GET fields 2 binary)
    file(REAL_PATH "${binary}" binary)
    list(APPEND binary_folders "${binary}")
    set("source_of_${binary}" "${folder}")
  endif()
endforeach()

set(rank_platform 0)
set(rank_VorlixCommon 1)
set(rank_TileEditorCommon 2)
set(rank_game 3)
set(rank_editor 3)

# The layer a real path of the source tree lies in, or empty; with the path relative to the root
# (absolute when outside it) in <out>_path.
function(source_layer real out)
  set(layer "")
  set(shown "${real}")
  cmake_path(IS_PREFIX ROOT "${real}" NORMALIZE inside)
  if(inside)
    cmake_path(RELATIVE_PATH real BASE_DIRECTORY "${ROOT}" OUTPUT_VARIABLE shown)
    foreach(candidate IN LISTS layer_check_layers)
      if(shown MATCHES "^${candidate}/" OR shown STREQUAL candidate)
        set(layer "${candidate}")
      endif()
    endforeach()
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
  set(${out}_path "${shown}" PARENT_SCOPE)
endfunction()

# The layer a path lies in, by its real path (links resolved, relative paths from the build
# folder), or empty; with the path relative to the root in <out>_path (absolute when outside it)
# and the real path in <out>_real. A path in the build folder lies in the layer whose folder made
# it: <build>/game/... in game. Remembered per path.
function(layer_of path out)
  if(DEFINED "layer_seen_${path}")
    set(${out} "${layer_seen_${path}}" PARENT_SCOPE)
    set(${out}_path "${layer_path_${path}}" PARENT_SCOPE)
    set(${out}_real "${layer_real_${path}}" PARENT_SCOPE)
    return()
  endif()
  file(REAL_PATH "${path}" real BASE_DIRECTORY "${BUILD}")
  source_layer("${real}" layer)
  set(shown "${layer_path}")
  if(layer STREQUAL "")
    set(longest "")
    foreach(binary IN LISTS binary_folders)
      string(LENGTH "${binary}" length)
      string(LENGTH "${longest}" longest_length)
      cmake_path(IS_PREFIX binary "${real}" NORMALIZE under)
      if(under AND length GREATER longest_length)
        set(longest "${binary}")
      endif()
    endforeach()
    if(NOT longest STREQUAL "")
      file(REAL_PATH "${source_of_${longest}}" source)
      source_layer("${source}" layer)
    endif()
  endif()
  set("layer_real_${path}" "${real}" PARENT_SCOPE)
  set(${out}_real "${real}" PARENT_SCOPE)
  set("layer_seen_${path}" "${layer}" PARENT_SCOPE)
  set("layer_path_${path}" "${shown}" PARENT_SCOPE)
  set(${out} "${layer}" PARENT_SCOPE)
  set(${out}_path "${shown}" PARENT_SCOPE)
endfunction()

# True in <out> when something of layer <below> may not use something of layer <above>.
function(layer_forbidden below above out)
  set(result FALSE)
  if(NOT below STREQUAL "" AND NOT above STREQUAL "" AND NOT below STREQUAL above
     AND NOT rank_${above} LESS rank_${below})
    set(result TRUE)
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

foreach(name IN LISTS all_targets)
  layer_of("${folder_of_${name}}" "target_layer_${name}")
endforeach()

set(violations "")

# What each target links and offers, as configured. A target outside the layers that a target of
# a layer links (an interface library made in tests/, say) passes on what it links and offers:
# what it reaches counts for the layer's target, named with the way through.
set(edges "")
set(followed "")
foreach(line IN LISTS record)
  if(line MATCHES "^(link|linkitem|offers)\\|([^|]+)\\|")
    list(APPEND edges "${line}|")
    list(APPEND "edges_of_${CMAKE_MATCH_2}" "${line}")
  endif()
endforeach()
while(edges)
  list(POP_FRONT edges line)
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 0 kind)
  list(GET fields 1 name)
  list(GET fields 2 item)
  list(GET fields 3 through)
  set(own "${target_layer_${name}}")
  if(own STREQUAL "")
    continue()
  endif()
  set(note "")
  if(NOT through STREQUAL "")
    string(REPLACE "," ", target " note "${through}")
    set(note ", through target ${note}")
  endif()
  if(kind STREQUAL "link")
    set(used "${target_layer_${item}}")
    set(shown "target ${item}")
    set(reached "${item}")
    if(DEFINED "aliased_${item}")
      set(used "${target_layer_${aliased_${item}}}")
      set(shown "target ${item} (${aliased_${item}})")
      set(reached "${aliased_${item}}")
    endif()
    if(used STREQUAL "" AND NOT "${name}|${reached}" IN_LIST followed)
      list(APPEND followed "${name}|${reached}")
      set(way "${reached}")
      if(NOT through STREQUAL "")
        set(way "${through},${reached}")
      endif()
      foreach(passed IN LISTS "edges_of_${reached}")
        string(REGEX REPLACE "^([^|]+)\\|[^|]+\\|" "\\1|${name}|" passed "${passed}")
        list(APPEND edges "${passed}|${way}")
      endforeach()
    endif()
    set(verb "links")
  elseif(kind STREQUAL "linkitem")
    # A library by name (-l<name>, -l:<file>, lib<name>.a) or by path, or a folder searched for
    # libraries (-L<folder>): by the target that makes the file, else by where the path lies.
    set(verb "links")
    set(shown "${item}")
    set(used "")
    set(path "")
    set(file "")
    if(item MATCHES "^-L(.+)$")
      set(path "${CMAKE_MATCH_1}")
    elseif(item MATCHES "^-l:(.+)$")
      set(file "${CMAKE_MATCH_1}")
    elseif(item MATCHES "^-l(.+)$")
      set(file "lib${CMAKE_MATCH_1}.a")
    else()
      cmake_path(GET item FILENAME file)
      if(IS_ABSOLUTE "${item}" OR item MATCHES "/")
        set(path "${item}")
      endif()
    endif()
    set(maker "")
    if(file MATCHES "^(lib)?(.+)\\.(a|so)(\\.[0-9.]+)?$")
      set(maker "${made_by_${CMAKE_MATCH_2}}")
    endif()
    if(NOT maker STREQUAL "")
      set(used "${target_layer_${maker}}")
      set(shown "${item} (target ${maker})")
    elseif(NOT path STREQUAL "")
      layer_of("${path}" used)
    endif()
  else()
    layer_of("${item}" used)
    set(shown "${used_path}")
    set(verb "offers")
  endif()
  layer_forbidden("${own}" "${used}" bad)
  if(bad)
    string(APPEND violations "  target ${name} (${own}) ${verb} ${used}: ${shown}${note}\n")
  endif()
endwhile()

# The target an object of the build belongs to, by its path <folder>/CMakeFiles/<target>.dir/...
function(target_of object out)
  set(result "")
  if(object MATCHES "(^|/)CMakeFiles/([^/]+)\\.dir/")
    set(result "${CMAKE_MATCH_2}")
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Every compile command: its object, the folder it runs in, the folders it searches.
file(READ "${BUILD}/compile_commands.json" commands_text)
string(REPLACE ";" "\\;" commands_text "${commands_text}")
string(REGEX MATCHALL "\"directory\": \"[^\"]*\",[ \t\r\n]*\"command\": \"([^\"\\\\]|\\\\.)*\""
  entries "${commands_text}")
string(REGEX MATCHALL "\"command\":" command_keys "${commands_text}")
list(LENGTH command_keys expected)
list(LENGTH entries found)
if(NOT found EQUAL expected)
  message(FATAL_ERROR "LayerCheck: read ${found} of the ${expected} compile commands of ${BUILD}")
endif()
set(searched_reported "")
set(layer_objects "")
set(symbol_objects "")
set(outside_symbol_objects "")
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^\"directory\": \"([^\"]*)\",[ \t\r\n]*\"command\": \"(.*)\"$")
    continue()
  endif()
  set(directory "${CMAKE_MATCH_1}")
  string(REPLACE "\\\"" "\"" command "${CMAKE_MATCH_2}")
  string(REPLACE "\\\\" "\\" command "${command}")
  if(NOT command MATCHES " -o ([^ ]+)")
    continue()
  endif()
  set(object "${CMAKE_MATCH_1}")
  string(MAKE_C_IDENTIFIER "${object}" key)
  set("command_${key}" "${command}")
  set("directory_${key}" "${directory}")
  target_of("${object}" name)
  set(own "${target_layer_${name}}")
  if(own STREQUAL "")
    # A source of a layer compiled alone by a target outside the layers (a test program built
    # from it): its symbols count for its layer, once it is built.
    if(NOT object MATCHES "\\.(gch|pch)$" AND command MATCHES " -c ([^ ]+)")
      layer_of("${CMAKE_MATCH_1}" source)
      if(NOT source STREQUAL "" AND NOT source_path MATCHES "/Unity/unity_[^/]*$")
        list(APPEND outside_symbol_objects "${source}|${object}|${source_path}")
      endif()
    endif()
    continue()
  endif()
  list(APPEND layer_objects "${object}")
  if(NOT object MATCHES "\\.(gch|pch)$" AND command MATCHES " -c ([^ ]+)")
    layer_of("${CMAKE_MATCH_1}" source)
    string(APPEND symbol_objects "${own}\t${object}\t${source_path}\n")
  endif()
  if(NOT DEFINED "layer_command_${own}" AND NOT object MATCHES "\\.gch$")
    set("layer_command_${own}" "${command}")
    set("layer_directory_${own}" "${directory}")
  endif()
  set(search_flags "-(I|isystem|iquote|idirafter|-include-directory-after|-include-directory)[= ]?")
  string(REGEX MATCHALL "(^| )${search_flags}[^ ]+" flags "${command}")
  foreach(flag IN LISTS flags)
    string(REGEX REPLACE "^ ?${search_flags}" "" folder "${flag}")
    layer_of("${folder}" used)
    layer_forbidden("${own}" "${used}" bad)
    if(bad AND NOT "${name}|${used_path}" IN_LIST searched_reported)
      list(APPEND searched_reported "${name}|${used_path}")
      string(APPEND violations "  target ${name} (${own}) searches ${used}: ${used_path}\n")
    endif()
  endforeach()
endforeach()

# The file that included <header> into <object>, and the line, from the object's compile command
# run through the preprocessor alone: "<file>:<line>", or empty when it cannot tell.
function(included_where object header out)
  set(${out} "" PARENT_SCOPE)
  string(MAKE_C_IDENTIFIER "${object}" key)
  if(NOT DEFINED "command_${key}")
    return()
  endif()
  set(command "${command_${key}}")
  string(REPLACE " -o ${object}" " " command "${command}")
  separate_arguments(arguments UNIX_COMMAND "${command}")
  set(preprocessed "${BUILD}/layer-check-preprocessed.ii")
  execute_process(COMMAND ${arguments} -E -o "${preprocessed}"
    WORKING_DIRECTORY "${directory_${key}}" RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET)
  if(NOT code EQUAL 0 OR NOT EXISTS "${preprocessed}")
    return()
  endif()
  file(STRINGS "${preprocessed}" markers REGEX "^# [0-9]+ \"")
  file(REMOVE "${preprocessed}")
  set(stack "")
  set(includer "")
  foreach(marker IN LISTS markers)
    if(NOT marker MATCHES "^# ([0-9]+) \"([^\"]*)\"(.*)$")
      continue()
    endif()
    set(number "${CMAKE_MATCH_1}")
    set(file "${CMAKE_MATCH_2}")
    set(flags " ${CMAKE_MATCH_3} ")
    if(flags MATCHES " 1 ")
      list(LENGTH stack depth)
      if(includer STREQUAL "" AND depth GREATER 0)
        layer_of("${file}" entered)
        if(entered_path STREQUAL header)
          list(GET stack -1 includer)
        endif()
      endif()
      list(APPEND stack "${file}")
    elseif(flags MATCHES " 2 ")
      list(POP_BACK stack)
      list(POP_BACK stack)
      list(APPEND stack "${file}")
      if(NOT includer STREQUAL "" AND file STREQUAL includer AND includer STREQUAL "<command-line>")
        # -include on the command line (its own flags, CMAKE_CXX_FLAGS, a toolchain file).
        set(${out} "${object}:-include" PARENT_SCOPE)
        return()
      elseif(NOT includer STREQUAL "" AND file STREQUAL includer)
        math(EXPR line "${number} - 1")
        layer_of("${file}" includer)
        set(${out} "${includer_path}:${line}" PARENT_SCOPE)
        return()
      endif()
    else()
      list(POP_BACK stack)
      list(APPEND stack "${file}")
    endif()
  endforeach()
endfunction()

# What the compiler read for every object.
execute_process(COMMAND "${NINJA}" -C "${BUILD}" -t deps
  RESULT_VARIABLE code OUTPUT_VARIABLE deps_text ERROR_VARIABLE deps_error)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "LayerCheck: ninja -t deps failed: ${deps_error}")
endif()
# System headers lie in no layer: dropped before the walk, which then has the tree's own files.
string(REGEX REPLACE "\n    /usr/[^\n]*" "" deps_text "${deps_text}")
string(REPLACE ";" "\\;" deps_text "${deps_text}")
string(REPLACE "\n" ";" deps_lines "${deps_text}")
set(objects 0)
set(object "")
set(files_read "")
set(outside_batches "")
set(generated_files "")
string(REPLACE ";" "|" layers_pattern "${layer_check_layers}")
foreach(line IN LISTS deps_lines)
  if(line MATCHES "^([^ ].*): #deps [0-9]+")
    set(object "${CMAKE_MATCH_1}")
    math(EXPR objects "${objects} + 1")
    string(MAKE_C_IDENTIFIER "${object}" key)
    set("recorded_${key}" TRUE)
    target_of("${object}" name)
    set(own "${target_layer_${name}}")
    set(first TRUE)
    continue()
  endif()
  if(NOT line MATCHES "^    (.+)$" OR object STREQUAL "")
    continue()
  endif()
  set(read "${CMAKE_MATCH_1}")
  layer_of("${read}" used)
  if(first)
    # The object's own source: its layer counts for a target outside the layers. A unity batch
    # of such a target may gather sources of several layers and of none: each is listed alone
    # below.
    set(first FALSE)
    if(own STREQUAL "" AND used_path MATCHES "/Unity/unity_[^/]*$")
      list(APPEND outside_batches "${object}|${used_real}")
    elseif(own STREQUAL "")
      set(own "${used}")
    endif()
  endif()
  # A file made in the build folder (or read from outside the tree): compared below with the
  # files of the layers, to find a copy of one above.
  if(NOT own STREQUAL "" AND NOT used_path MATCHES "^(${layers_pattern})/"
     AND NOT used_path MATCHES "\\.(gch|pch)$")
    string(MAKE_C_IDENTIFIER "${used_real}" file_key)
    if(NOT DEFINED "generated_${file_key}")
      set("generated_${file_key}" "${used_path}")
      list(APPEND generated_files "${used_real}")
    endif()
    if(NOT "${own}|" IN_LIST "readers_layers_${file_key}")
      list(APPEND "readers_layers_${file_key}" "${own}|")
      list(APPEND "readers_${file_key}" "${own}|${object}")
    endif()
  endif()
  if(NOT used STREQUAL "")
    string(MAKE_C_IDENTIFIER "${used_path}" file_key)
    if(NOT DEFINED "read_${file_key}")
      set("read_${file_key}" TRUE)
      list(APPEND files_read "${used_path}")
    endif()
    if(own STREQUAL used)
      set("read_in_layer_${file_key}" TRUE)
    endif()
  endif()
  layer_forbidden("${own}" "${used}" bad)
  if(bad)
    included_where("${object}" "${used_path}" where)
    if(where STREQUAL "")
      set(where "${object}")
    endif()
    string(APPEND violations "  ${where} (${own}) includes ${used}: ${used_path}\n")
  endif()
endforeach()
# A header that only objects of higher layers read: what it includes itself, from a compile
# command of its own layer turned to a dependency listing. System headers are left out (and taken
# for missing, which the listing allows), so it stays quick: the headers of a layer are listed
# together first, and one by one only when that listing fails or reaches above, to name the header
# and the file it reaches.
function(list_includes layer headers out_code out_reached)
  list_includes_with("${layer_command_${layer}}" "${layer_directory_${layer}}" "${layer}"
    "${headers}" code above)
  set(${out_code} "${code}" PARENT_SCOPE)
  set(${out_reached} "${above}" PARENT_SCOPE)
endfunction()
# The same with a given compile command, run in <directory>, for files of <layer> (relative to
# the root, or absolute).
function(list_includes_with command directory layer headers out_code out_reached)
  separate_arguments(arguments UNIX_COMMAND "${command}")
  set(listing_command "")
  set(skip FALSE)
  foreach(argument IN LISTS arguments)
    if(skip)
      set(skip FALSE)
    elseif(argument MATCHES "^-(o|c|include|isystem|x|MF|MT|MQ)$")
      set(skip TRUE)
    elseif(NOT argument MATCHES "^-(Winvalid-pch|MD|MMD)$")
      list(APPEND listing_command "${argument}")
    endif()
  endforeach()
  set(source "${BUILD}/layer-check-${layer}.cpp")
  set(text "")
  foreach(header IN LISTS headers)
    cmake_path(ABSOLUTE_PATH header BASE_DIRECTORY "${ROOT}")
    string(APPEND text "#include \"${header}\"\n")
  endforeach()
  file(WRITE "${source}" "${text}")
  execute_process(COMMAND ${listing_command} -nostdinc -nostdinc++ -M -MG "${source}"
    WORKING_DIRECTORY "${directory}" RESULT_VARIABLE code OUTPUT_VARIABLE listing
    ERROR_QUIET)
  file(REMOVE "${source}")
  string(REPLACE "\\\n" " " listing "${listing}")
  string(REGEX REPLACE "^[^:]*:" "" listing "${listing}")
  separate_arguments(reached UNIX_COMMAND "${listing}")
  set(above "")
  foreach(file IN LISTS reached)
    layer_of("${file}" used)
    layer_forbidden("${layer}" "${used}" bad)
    if(bad)
      list(APPEND above "${used}|${used_path}")
    endif()
  endforeach()
  set(${out_code} "${code}" PARENT_SCOPE)
  set(${out_reached} "${above}" PARENT_SCOPE)
endfunction()

# Adds to the violations what a listing of <file> (of <layer>) found: <code> and <above> as
# list_includes gives them, <note> after each line.
macro(report_listing file layer code above note)
  if(NOT "${code}" EQUAL 0)
    string(APPEND violations "  ${file} (${layer}): its includes could not be listed\n")
  endif()
  foreach(item IN ITEMS ${above})
    string(REPLACE "|" ";" item "${item}")
    list(GET item 0 used)
    list(GET item 1 used_path)
    string(APPEND violations "  ${file} (${layer}) includes ${used}: ${used_path}${note}\n")
  endforeach()
endmacro()

foreach(layer IN LISTS layer_check_layers)
  set(headers "")
  foreach(header IN LISTS files_read)
    string(MAKE_C_IDENTIFIER "${header}" file_key)
    if(read_in_layer_${file_key} OR NOT header MATCHES "^${layer}/" OR header MATCHES "\\.(c|cc|cpp|cxx)$")
      continue()
    endif()
    list(APPEND headers "${header}")
  endforeach()
  if(NOT headers OR NOT DEFINED "layer_command_${layer}")
    continue()
  endif()
  list_includes("${layer}" "${headers}" code above)
  if(code EQUAL 0 AND NOT above)
    continue()
  endif()
  foreach(header IN LISTS headers)
    list_includes("${layer}" "${header}" code above)
    report_listing("${header}" "${layer}" "${code}" "${above}" "")
  endforeach()
endforeach()

# A unity batch of a target outside the layers: each source of a layer in it, listed alone with
# the batch's command, against its own layer.
foreach(batch IN LISTS outside_batches)
  string(REPLACE "|" ";" batch "${batch}")
  list(GET batch 0 object)
  list(GET batch 1 unity)
  string(MAKE_C_IDENTIFIER "${object}" key)
  file(STRINGS "${unity}" lines REGEX "^#include \"")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^#include \"([^\"]+)\"")
      continue()
    endif()
    layer_of("${CMAKE_MATCH_1}" source)
    if(source STREQUAL "")
      continue()
    endif()
    list_includes_with("${command_${key}}" "${directory_${key}}" "${source}" "${source_real}"
      code above)
    report_listing("${source_path}" "${source}" "${code}" "${above}" ", in the unity batch ${object}")
  endforeach()
endforeach()

# A file made in the build folder that is a copy of a file of a layer above the object reading
# it: by content, against every file of the layers' folders.
if(generated_files)
  set(tree_files "")
  foreach(layer IN LISTS layer_check_layers)
    file(GLOB_RECURSE found LIST_DIRECTORIES false "${ROOT}/${layer}/*")
    foreach(file IN LISTS found)
      # A link to a folder is listed, not followed.
      if(NOT IS_DIRECTORY "${file}")
        list(APPEND tree_files "${file}")
      endif()
    endforeach()
  endforeach()
  execute_process(COMMAND sha1sum ${tree_files} RESULT_VARIABLE code OUTPUT_VARIABLE sums
    ERROR_VARIABLE sums_error)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "LayerCheck: sha1sum of the tree's files failed: ${sums_error}")
  endif()
  foreach(generated IN LISTS generated_files)
    string(MAKE_C_IDENTIFIER "${generated}" file_key)
    file(SHA1 "${generated}" sum)
    string(REGEX MATCHALL "(^|\n)${sum}  [^\n]+" copies "${sums}")
    if(NOT copies)
      continue()
    endif()
    set(copy_layers "")
    set(copy_paths "")
    foreach(copy IN LISTS copies)
      string(REGEX REPLACE "^\n?[0-9a-f]+  " "" copy "${copy}")
      layer_of("${copy}" original)
      list(APPEND copy_layers "${original}")
      list(APPEND copy_paths "${original_path}")
    endforeach()
    foreach(reader IN LISTS "readers_${file_key}")
      string(REPLACE "|" ";" reader "${reader}")
      list(GET reader 0 own)
      list(GET reader 1 object)
      # A copy of a file of the reader's own layer or one below is as good as that file.
      set(allowed FALSE)
      foreach(original IN LISTS copy_layers)
        layer_forbidden("${own}" "${original}" bad)
        if(NOT bad)
          set(allowed TRUE)
        endif()
      endforeach()
      if(allowed)
        continue()
      endif()
      list(GET copy_layers 0 used)
      list(GET copy_paths 0 used_path)
      included_where("${object}" "${generated_${file_key}}" where)
      if(where STREQUAL "")
        set(where "${object}")
      endif()
      string(APPEND violations "  ${where} (${own}) includes ${used}: ${generated_${file_key}}, "
        "a copy of ${used_path}\n")
    endforeach()
  endforeach()
endif()

# An object of a layer that was never built has no record, and nothing could be said of it.
set(unbuilt "")
foreach(object IN LISTS layer_objects)
  string(MAKE_C_IDENTIFIER "${object}" key)
  if(NOT recorded_${key})
    string(APPEND unbuilt "  ${object}\n")
  endif()
endforeach()
if(NOT unbuilt STREQUAL "")
  message(FATAL_ERROR "LayerCheck: objects of the layers that the build has no record of (build "
    "everything first):\n${unbuilt}")
endif()

# <file> when it is no unity batch; else the sources in the batch whose text names <symbol> (a
# name as c++filt shows it), with the batch.
function(sources_naming file symbol out)
  set(${out} "${file}" PARENT_SCOPE)
  if(NOT file MATCHES "/Unity/unity_[^/]*$")
    return()
  endif()
  string(REGEX REPLACE "^(vtable|typeinfo name|typeinfo|VTT|guard variable) for " "" name "${symbol}")
  string(REGEX REPLACE "\\(.*$" "" name "${name}")
  string(REGEX REPLACE "^.*::" "" name "${name}")
  string(REGEX REPLACE "[<\\[ ].*$" "" name "${name}")
  if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    return()
  endif()
  cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${ROOT}" OUTPUT_VARIABLE batch)
  file(STRINGS "${batch}" lines REGEX "^#include \"")
  set(naming "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^#include \"([^\"]+)\"")
      set(source "${CMAKE_MATCH_1}")
      file(STRINGS "${source}" found REGEX "(^|[^A-Za-z0-9_])${name}([^A-Za-z0-9_]|$)" LIMIT_COUNT 1)
      if(found)
        layer_of("${source}" named)
        list(APPEND naming "${named_path}")
      endif()
    endif()
  endforeach()
  if(naming)
    list(JOIN naming ", " naming)
    set(${out} "${naming} (in the unity batch ${file})" PARENT_SCOPE)
  endif()
endfunction()

# What the objects use, however it reached them (an include, a declaration written out, a
# library linked by any means): each symbol an object of a layer leaves undefined that no object
# of its own layer or one below defines, and an object of a layer above does. (Inline and template
# code is defined, weakly, in every object that uses it, so it is never left undefined.)
foreach(outside IN LISTS outside_symbol_objects)
  string(REPLACE "|" ";" outside "${outside}")
  list(GET outside 1 object)
  string(MAKE_C_IDENTIFIER "${object}" key)
  if(recorded_${key})
    list(JOIN outside "\t" outside)
    string(APPEND symbol_objects "${outside}\n")
  endif()
endforeach()
set(objects_file "${BUILD}/layer-check-objects.txt")
file(WRITE "${objects_file}" "${symbol_objects}")
string(REGEX MATCHALL "\t[^\t\n]+\t" symbol_object_list "${symbol_objects}")
string(REPLACE "\t" "" symbol_object_list "${symbol_object_list}")
set(uses_program [==[
BEGIN {
  rank["platform"] = 0; rank["VorlixCommon"] = 1; rank["TileEditorCommon"] = 2
  rank["game"] = 3; rank["editor"] = 3
}
FNR == NR { split($0, f, "\t"); layer[f[2]] = f[1]; shown[f[2]] = f[3]; next }
{
  object = $1; sub(/:$/, "", object)
  own = layer[object]
  if (own == "" || NF < 3) next
  name = $2; type = $3
  # Undefined, or a weak reference (w, v: undefined unless something else defines it).
  if (type ~ /^[Uwv]$/) { n++; user[n] = object; used[n] = name; next }
  if (type ~ /^[a-z]$/ && type != "u") next
  defined[name, own] = 1
  if (type ~ /^[WV]$/) {
    # A weak definition gives way to a strong one of a layer above: the object's own calls
    # then run the upper layer's code.
    if (!((name, own) in weak)) { weak[name, own] = object; n++; user[n] = object; used[n] = name }
  } else {
    strong[name, own] = 1
    if (!((name, own) in maker)) maker[name, own] = object
  }
  if (!((name, own, "any") in maker)) maker[name, own, "any"] = object
}
END {
  for (i = 1; i <= n; i++) {
    own = layer[user[i]]; name = used[i]; fine = 0; held = 0
    for (l in rank)
      if (l == own || rank[l] < rank[own]) {
        if ((name, l) in strong) fine = 1
        else if ((name, l) in defined) held = 1
      }
    if (fine) continue
    for (l in rank)
      if (l != own && rank[l] >= rank[own]) {
        if ((name, l) in maker)
          printf "  %s (%s) uses %s: %s, defined in %s\n", shown[user[i]], own, l, name, shown[maker[name, l]]
        else if (!held && ((name, l, "any") in maker))
          printf "  %s (%s) uses %s: %s, defined in %s\n", shown[user[i]], own, l, name, shown[maker[name, l, "any"]]
      }
  }
}
]==])
if(symbol_object_list)
  execute_process(COMMAND nm -A -P ${symbol_object_list}
    COMMAND awk "${uses_program}" "${objects_file}" -
    COMMAND c++filt
    COMMAND sort -u
    WORKING_DIRECTORY "${BUILD}" RESULTS_VARIABLE codes OUTPUT_VARIABLE uses ERROR_VARIABLE uses_error)
  if(NOT codes MATCHES "^0;0;0;0$")
    message(FATAL_ERROR "LayerCheck: reading the objects' symbols failed (${codes}): ${uses_error}")
  endif()
  # A unity batch is named by the sources in it whose text names the symbol.
  string(REPLACE ";" "\\;" uses "${uses}")
  string(REPLACE "\n" ";" uses "${uses}")
  foreach(line IN LISTS uses)
    if(line MATCHES "^  ([^ ]+) (\\([A-Za-z]+\\) uses [A-Za-z]+: (.*), defined in )([^ ]+)$")
      set(user "${CMAKE_MATCH_1}")
      set(middle "${CMAKE_MATCH_2}")
      set(symbol "${CMAKE_MATCH_3}")
      set(maker "${CMAKE_MATCH_4}")
      sources_naming("${user}" "${symbol}" user)
      sources_naming("${maker}" "${symbol}" maker)
      string(APPEND violations "  ${user} ${middle}${maker}\n")
    elseif(NOT line STREQUAL "")
      string(APPEND violations "${line}\n")
    endif()
  endforeach()
endif()
file(REMOVE "${objects_file}")

if(NOT violations STREQUAL "")
  message(FATAL_ERROR "Includes, links, include folders or symbols from a layer above the user's "
    "own (platform < VorlixCommon < TileEditorCommon < game, editor):\n${violations}")
endif()
message(STATUS "LayerCheck: none of ${objects} objects reads a file of a layer above its own or a "
  "copy of one, or uses a symbol only one defines; no target links or searches one")
