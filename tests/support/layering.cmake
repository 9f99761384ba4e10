# Fails when a file of a program folder (or of its tests) includes a header of a folder above it,
# or a file of the tests' support includes one of any program folder.
# Order of the folders, lowest first: records < tables < pedigree < kinship < driver.
set(layers records tables pedigree kinship driver)
set(failures "")

# Adds to `failures` every include, in the files matched by the globs `patterns`, of a header of
# one of the folders `folders`.
function(forbid_includes patterns folders)
  file(GLOB_RECURSE files ${patterns})
  list(JOIN folders "|" alternatives)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${alternatives})/")
    foreach(line ${lines})
      string(APPEND failures "${f}: ${line}\n")
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

list(LENGTH layers count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET layers ${i} layer)
  set(above "")
  if(i LESS last)
    math(EXPR first_above "${i} + 1")
    foreach(j RANGE ${first_above} ${last})
      list(GET layers ${j} upper)
      list(APPEND above ${upper})
    endforeach()
  endif()
  if(above)
    set(patterns ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.hpp
                 ${SOURCE_DIR}/tests/${layer}/*.cpp ${SOURCE_DIR}/tests/${layer}/*.hpp)
    forbid_includes("${patterns}" "${above}")
  endif()
endforeach()
# The tests' own support serves every layer, so it includes none of them.
forbid_includes("${SOURCE_DIR}/tests/support/*.cpp;${SOURCE_DIR}/tests/support/*.hpp" "${layers}")

if(failures)
  message(FATAL_ERROR "includes against the layering:\n${failures}")
endif()
