# The library boundaries of host/, checked against the READMEs of its folders.

# What each library may use, as its README says; what those use comes with them. A library that has
# no line here fails its check until its rule is written down.
set(fv_uses_common "")
set(fv_uses_workspace common)
set(fv_uses_cloud/archive common workspace)
set(fv_uses_cloud/vault common)
set(fv_uses_cloud/http common)
set(fv_uses_cloud/signin common cloud/vault cloud/http)
set(fv_uses_cloud/backup common workspace cloud/archive cloud/signin)
set(fv_uses_commands common workspace cloud/archive cloud/vault cloud/http cloud/signin cloud/backup)
set(fv_uses_assets common)
set(fv_uses_channel commands assets)
set(fv_uses_app channel commands)
set(fv_uses_server channel commands)

set(FV_LAYERS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(FV_LAYERS_SCRATCH ${CMAKE_BINARY_DIR}/layer-checks)

# fv_layers_header(<folder> <out>): one header of a library, as the libraries above include it.
function(fv_layers_header folder out)
  file(GLOB headers RELATIVE "${FV_HOST_DIR}" "${FV_HOST_DIR}/${folder}/*.h")
  list(SORT headers)
  list(LENGTH headers count)
  if(count GREATER 0)
    list(GET headers 0 header)
    set(${out} "${header}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

get_property(fv_libraries GLOBAL PROPERTY FV_HOST_LIBRARIES)
set(fv_folders)
foreach(entry ${fv_libraries})
  string(REGEX REPLACE "=.*" "" folder "${entry}")
  list(APPEND fv_folders "${folder}")
endforeach()

foreach(entry ${fv_libraries})
  string(REGEX REPLACE "=.*" "" folder "${entry}")
  string(REGEX REPLACE ".*=" "" target "${entry}")
  string(REPLACE "/" "_" name "${folder}")
  set(test host_library_${name}_uses_only_what_its_readme_allows)
  if(NOT DEFINED fv_uses_${folder})
    add_test(NAME ${test} COMMAND ${CMAKE_COMMAND} -DLIBRARY=${folder} -DMISSING_RULE=ON
                                  -P ${FV_LAYERS_DIR}/check_pairs.cmake)
    continue()
  endif()
  # Everything the library may reach: its own uses, then theirs.
  set(allowed ${fv_uses_${folder}})
  set(index 0)
  list(LENGTH allowed count)
  while(index LESS count)
    list(GET allowed ${index} used)
    foreach(further ${fv_uses_${used}})
      if(NOT further IN_LIST allowed)
        list(APPEND allowed ${further})
      endif()
    endforeach()
    math(EXPR index "${index} + 1")
    list(LENGTH allowed count)
  endwhile()
  set(forbidden)
  foreach(other ${fv_folders})
    if(NOT other STREQUAL folder AND NOT other IN_LIST allowed)
      fv_layers_header(${other} header)
      if(header)
        list(APPEND forbidden ${header})
      endif()
    endif()
  endforeach()
  fv_layers_header(${folder} own)
  list(JOIN forbidden "|" forbidden)
  add_test(NAME ${test}
           COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DLIBRARY=${folder} -DOWN=${own}
                   "-DINCLUDES=$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,|>"
                   "-DFORBIDDEN=${forbidden}" -DSCRATCH=${FV_LAYERS_SCRATCH} -P ${FV_LAYERS_DIR}/check_pairs.cmake)
endforeach()

# The check itself catches a library that sees more than it may: here the workspace library given
# the commands library's include root as well, as a link its README forbids would give it.
if(TARGET fvworkspace AND TARGET fvcommands)
  fv_layers_header(workspace fv_workspace_header)
  fv_layers_header(commands fv_commands_header)
  add_test(NAME host_library_check_catches_a_forbidden_library
           COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DLIBRARY=workspace -DOWN=${fv_workspace_header}
                   "-DINCLUDES=$<JOIN:$<TARGET_PROPERTY:fvworkspace,INCLUDE_DIRECTORIES>;${CMAKE_BINARY_DIR}/include/fvcommands,|>"
                   "-DFORBIDDEN=${fv_commands_header}" -DSCRATCH=${FV_LAYERS_SCRATCH}/sample
                   -P ${FV_LAYERS_DIR}/check_pairs.cmake)
  string(REPLACE "." "\\." fv_commands_pattern "${fv_commands_header}")
  set_tests_properties(host_library_check_catches_a_forbidden_library PROPERTIES
                       PASS_REGULAR_EXPRESSION "workspace sees ${fv_commands_pattern}, though its README")
endif()

# The workspace library sees its own headers and those of common, and an include of the commands
# above it is not found.
set(FV_LAYER_CHECK_FLAGS -std=c++23 -fsyntax-only -I${CMAKE_BINARY_DIR}/include/fvworkspace
    -I${CMAKE_BINARY_DIR}/include/fvcommon)
add_test(NAME host_libraries_see_their_own_and_lower_headers
         COMMAND ${CMAKE_CXX_COMPILER} ${FV_LAYER_CHECK_FLAGS} -x c++ ${FV_LAYERS_DIR}/lower.inc
         COMMAND_EXPAND_LISTS)
add_test(NAME host_libraries_refuse_an_upward_include
         COMMAND ${CMAKE_CXX_COMPILER} ${FV_LAYER_CHECK_FLAGS} -x c++ ${FV_LAYERS_DIR}/upward.inc
         COMMAND_EXPAND_LISTS)
set_tests_properties(host_libraries_refuse_an_upward_include PROPERTIES
                     PASS_REGULAR_EXPRESSION "commands/command\\.h'?(: No such file| file not found)")

# No include climbs past the include roots: not beside the including file ("../commands/reply.h"),
# not through a root's folder link ("workspace/../commands/reply.h").
add_test(NAME host_includes_stay_inside_their_library
         COMMAND ${CMAKE_COMMAND} -DROOT=${FV_HOST_DIR} -P ${FV_LAYERS_DIR}/check_includes.cmake)
# The scan flags each way of climbing in the sample tree, and lets an include within a library pass.
add_test(NAME host_include_scan_flags_every_climbing_include
         COMMAND ${CMAKE_COMMAND} -DROOT=${FV_LAYERS_DIR}/climbing -P ${FV_LAYERS_DIR}/check_includes.cmake)
set_tests_properties(host_include_scan_flags_every_climbing_include PROPERTIES
                     PASS_REGULAR_EXPRESSION
                     "workspace/angled\\.cpp: #include <\\.\\./commands/reply\\.h> climbs out of the include roots.*workspace/beside\\.cpp: #include \"\\.\\./commands/reply\\.h\" climbs out of its library workspace.*workspace/through_root\\.cpp: #include \"workspace/\\.\\./commands/reply\\.h\" climbs back out.*3 include\\(s\\) climb out"
                     FAIL_REGULAR_EXPRESSION "sizes\\.h|linked\\.cpp")
