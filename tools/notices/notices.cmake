# The component notices of the build: the interface's list of npm packages (written by its build
# into the built interface) joined with the Debian packages the host executables link against.
# Included before the assets, which pack the result into the executables under the interface's
# own name for it; the result also stays in notices/ for packaging (target fv_notices).
#
# The libraries are read from the targets themselves once all are defined, so a library added to
# any host target is listed without a change here; one that cannot be traced to a file stops the
# configuration, and a package without a copyright file stops the build.

set(FV_NOTICES_DIR ${CMAKE_BINARY_DIR}/notices)
set(FV_NOTICES_FILE ${FV_NOTICES_DIR}/component-notices.json)
set(FV_NOTICES_LINK_LIST ${FV_NOTICES_DIR}/host-files.txt)
# Licences of the packages whose copyright files are free-form, read from those files by hand.
set(FV_NOTICES_LICENSES
    "libc6-dev=LGPL-2.1-or-later"
    "libcairo2=LGPL-2.1-only OR MPL-1.1"
    "libcairo-gobject2=LGPL-2.1-only OR MPL-1.1"
    "libgcc-12-dev=GPL-3.0-or-later WITH GCC-exception-3.1"
    "libstdc++6=GPL-3.0-or-later WITH GCC-exception-3.1"
    "libzip4=BSD-3-Clause")

# A plain library name ("m", "stdc++") as the file the linker would take.
function(_fv_notices_find_library name out)
  find_library(FV_NOTICES_LIB_${name} NAMES ${name} HINTS ${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES} NO_CACHE)
  if(NOT FV_NOTICES_LIB_${name})
    message(FATAL_ERROR "component notices: cannot find the library ${name}")
  endif()
  set(${out} ${FV_NOTICES_LIB_${name}} PARENT_SCOPE)
endfunction()

# The files behind one imported target that the top directory cannot see: the variables its
# find module set in the directory that found it.
function(_fv_notices_hidden_import item dir out)
  string(REGEX MATCH "^([^:]+)::(.*)$" _ ${item})
  set(prefix ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  string(TOUPPER ${prefix} upper)
  string(TOUPPER ${name} upper_name)
  if(prefix STREQUAL "PkgConfig")
    set(candidates ${name}_LINK_LIBRARIES)
  else()
    set(candidates ${upper}_${upper_name}_LIBRARY ${upper}_LIBRARIES ${prefix}_LIBRARIES)
  endif()
  foreach(variable ${candidates})
    get_directory_property(value DIRECTORY ${dir} DEFINITION ${variable})
    if(value)
      set(${out} ${value} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "component notices: cannot trace ${item} (linked in ${dir}) to its files")
endfunction()

# Every library file the given targets link, directly or through the libraries they use.
function(fv_notices_link_files out)
  set(files ${CMAKE_CXX_IMPLICIT_LINK_LIBRARIES})
  set(queue)
  foreach(target ${ARGN})
    list(APPEND queue "${target}|${CMAKE_SOURCE_DIR}")
  endforeach()
  set(seen)
  while(queue)
    list(POP_FRONT queue entry)
    string(REGEX MATCH "^(.*)\\|([^|]*)$" _ "${entry}")
    set(item ${CMAKE_MATCH_1})
    set(dir ${CMAKE_MATCH_2})
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item STREQUAL "" OR item MATCHES "^-" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(TARGET ${item})
      get_target_property(imported ${item} IMPORTED)
      set(links)
      if(imported)
        get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
        set(location)
        foreach(property IMPORTED_LOCATION IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_RELWITHDEBINFO
                         IMPORTED_LOCATION_NOCONFIG)
          get_target_property(location ${item} ${property})
          if(location)
            break()
          endif()
        endforeach()
        string(REGEX REPLACE "::.*$" "" package ${item})
        if(location)
          list(APPEND files ${location})
        elseif(DEFINED ${package}_CONFIG)
          # A header-only package: its installed CMake file stands for it.
          list(APPEND files ${${package}_CONFIG})
        else()
          # A target made of flags only (the threads of the C library) brings nothing; one with
          # headers of its own must be traced.
          get_target_property(headers ${item} INTERFACE_INCLUDE_DIRECTORIES)
          if(headers AND NOT links)
            message(FATAL_ERROR "component notices: ${item} has no file to trace")
          endif()
        endif()
      else()
        get_target_property(type ${item} TYPE)
        get_target_property(links ${item} LINK_LIBRARIES)
        get_target_property(interface_links ${item} INTERFACE_LINK_LIBRARIES)
        list(APPEND links ${interface_links})
        get_target_property(dir ${item} SOURCE_DIR)
      endif()
      foreach(link ${links})
        if(link)
          list(APPEND queue "${link}|${dir}")
        endif()
      endforeach()
    elseif(item MATCHES "::")
      _fv_notices_hidden_import(${item} ${dir} found)
      foreach(link ${found})
        list(APPEND queue "${link}|${dir}")
      endforeach()
    else()
      list(APPEND files ${item})
    endif()
  endwhile()
  set(result)
  foreach(file ${files})
    if(NOT IS_ABSOLUTE ${file})
      _fv_notices_find_library(${file} file)
    endif()
    list(APPEND result ${file})
  endforeach()
  list(REMOVE_DUPLICATES result)
  list(SORT result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(_fv_notices_write_link_list)
  set(targets)
  foreach(target folvane-docs folvane-docs-server)
    if(TARGET ${target})
      list(APPEND targets ${target})
    endif()
  endforeach()
  fv_notices_link_files(files ${targets})
  list(JOIN files "\n" text)
  file(CONFIGURE OUTPUT ${FV_NOTICES_LINK_LIST} CONTENT "${text}\n" @ONLY)
endfunction()
cmake_language(DEFER CALL _fv_notices_write_link_list)

find_program(FV_NODE node)
if(FV_NODE)
  # The interface's half, when it has been built; the glob of the assets notices its arrival.
  set(FV_NOTICES_NPM ${FV_UI_DIST}/component-notices.json)
  set(FV_NOTICES_INPUTS ${FV_NOTICES_LINK_LIST} ${CMAKE_SOURCE_DIR}/tools/notices/hostNotices.mjs
                        ${CMAKE_SOURCE_DIR}/ui/tools/notices/collectNotices.mjs)
  if(EXISTS ${FV_NOTICES_NPM})
    list(APPEND FV_NOTICES_INPUTS ${FV_NOTICES_NPM})
  endif()
  set(FV_NOTICES_LICENSE_ARGS)
  foreach(entry ${FV_NOTICES_LICENSES})
    list(APPEND FV_NOTICES_LICENSE_ARGS --license ${entry})
  endforeach()
  add_custom_command(OUTPUT ${FV_NOTICES_FILE}
                     COMMAND ${FV_NODE} ${CMAKE_SOURCE_DIR}/tools/notices/hostNotices.mjs --files ${FV_NOTICES_LINK_LIST}
                             --npm ${FV_NOTICES_NPM} --out ${FV_NOTICES_FILE}
                             ${FV_NOTICES_LICENSE_ARGS}
                     DEPENDS ${FV_NOTICES_INPUTS}
                     VERBATIM
                     COMMENT "Listing the component notices")
  add_custom_target(fv_notices ALL DEPENDS ${FV_NOTICES_FILE})
else()
  message(WARNING "node not found: the component notices list only the interface's packages")
  set(FV_NOTICES_FILE)
endif()

if(FV_NODE AND FV_BUILD_TESTS)
  add_test(NAME component_notices_of_the_host COMMAND ${FV_NODE} --test ${CMAKE_SOURCE_DIR}/tools/notices/hostNotices.test.mjs)
endif()
