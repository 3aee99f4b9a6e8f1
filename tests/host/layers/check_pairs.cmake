# Preprocesses one header of each library that LIBRARY may not use, with the include directories
# LIBRARY is really built with: every one of them must be missing. Its own header must be found, so
# a compiler that fails for some other reason cannot pass for a boundary that holds.
#
#   cmake -DCXX=<compiler> -DLIBRARY=<folder> -DINCLUDES=<dir>|<dir>... -DOWN=<folder>/<name>.h
#         -DFORBIDDEN=<folder>/<name>.h|... -DSCRATCH=<folder> -P check_pairs.cmake
#   cmake -DLIBRARY=<folder> -DMISSING_RULE=ON -P check_pairs.cmake
cmake_minimum_required(VERSION 3.25)

if(MISSING_RULE)
  message(FATAL_ERROR "host library ${LIBRARY} has no rule in tests/host/layers/layers.cmake: "
                      "add what its README lets it use")
endif()

string(REPLACE "|" ";" includes "${INCLUDES}")
string(REPLACE "|" ";" forbidden "${FORBIDDEN}")
set(flags)
foreach(dir ${includes})
  list(APPEND flags "-I${dir}")
endforeach()
file(MAKE_DIRECTORY "${SCRATCH}")
string(REPLACE "/" "_" name "${LIBRARY}")

# found(<header> <out>): TRUE when the compiler finds the header, FALSE when it is missing.
function(found header out)
  set(probe "${SCRATCH}/${name}.cpp")
  file(WRITE "${probe}" "#include \"${header}\"\n")
  execute_process(COMMAND "${CXX}" -std=c++23 -E -x c++ ${flags} "${probe}" -o /dev/null
                  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
  string(REPLACE "." "\\." pattern "${header}")
  if(status EQUAL 0)
    set(${out} TRUE PARENT_SCOPE)
  elseif(errors MATCHES "${pattern}'?(: No such file| file not found)")
    set(${out} FALSE PARENT_SCOPE)
  else()
    # Found, but it fails to preprocess: still seen.
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

found("${OWN}" own)
if(NOT own)
  message(FATAL_ERROR "${LIBRARY} does not see its own ${OWN}, so this check proves nothing")
endif()

set(seen 0)
foreach(header ${forbidden})
  found("${header}" visible)
  if(visible)
    message("${LIBRARY} sees ${header}, though its README does not let it use that library")
    math(EXPR seen "${seen} + 1")
  endif()
endforeach()
list(LENGTH forbidden count)
if(seen GREATER 0)
  message(FATAL_ERROR "${LIBRARY} sees ${seen} of the ${count} libraries it may not use")
endif()
message("${LIBRARY} sees its own headers and none of the ${count} libraries it may not use")
