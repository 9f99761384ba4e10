# Checks of a replay executable's arguments, run by ctest from the project folder:
#   cmake -DREPLAY=<replay_run> -DSOURCE_DIR=<project folder> -DCASE=<case> -P replay_check.cmake
# missing:  an argument that does not exist fails the replay with a message naming it, before
#           any input runs.
# file:     a file argument is replayed itself, every byte of it.
# relative: relative paths: every seed of a folder and then a file, each with all its bytes,
#           although the target changes its working folder at the first input.
set(seeds tests/fuzz/seeds/run)
file(GLOB names LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR}/${seeds} ${SOURCE_DIR}/${seeds}/*)
list(SORT names)
list(LENGTH names count)
if(count LESS 2)
  message(FATAL_ERROR "${seeds} should hold at least two seeds")
endif()
list(GET names 0 first)

# Runs the replay in the project folder with the arguments given.
macro(replay)
  execute_process(COMMAND ${REPLAY} ${ARGN} WORKING_DIRECTORY ${SOURCE_DIR}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
endmacro()

# The replay ended well, having replayed exactly the files given (relative to the project
# folder), in that order, each by an absolute path and with every byte.
function(expect_replayed)
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "replay ended with ${rc}:\n${err}")
  endif()
  string(REGEX MATCHALL "replay [^\n]*\n" lines "${err}")
  set(got "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^replay (/[^\n]*) \\(([0-9]+) bytes\\)\n$")
      message(FATAL_ERROR "unexpected line: ${line}")
    endif()
    get_filename_component(file "${CMAKE_MATCH_1}" NAME)
    list(APPEND got "${file} ${CMAKE_MATCH_2}")
  endforeach()
  set(want "")
  foreach(path IN LISTS ARGN)
    file(SIZE ${SOURCE_DIR}/${path} size)
    get_filename_component(file "${path}" NAME)
    list(APPEND want "${file} ${size}")
  endforeach()
  list(LENGTH ARGN n)
  if(NOT got STREQUAL want OR NOT err MATCHES "\nreplayed ${n} inputs\n")
    message(FATAL_ERROR "replayed (name, bytes): ${got}\nexpected: ${want}\n${err}")
  endif()
endfunction()

if(CASE STREQUAL "missing")
  replay(${seeds} ${seeds}/no-such-input)
  if(NOT rc STREQUAL "1" OR NOT err MATCHES "no-such-input" OR err MATCHES "replay /")
    message(FATAL_ERROR "replay ended with ${rc}, not 1 before any input ran:\n${err}")
  endif()
elseif(CASE STREQUAL "file")
  replay(${SOURCE_DIR}/${seeds}/${first})
  expect_replayed(${seeds}/${first})
elseif(CASE STREQUAL "relative")
  replay(${seeds} ${seeds}/${first})
  list(TRANSFORM names PREPEND ${seeds}/)
  expect_replayed(${names} ${seeds}/${first})
else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
