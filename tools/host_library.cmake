# Each host folder builds into one target. The target, and every target linking it, sees the
# folder's headers as "<folder>/<name>.h" through an include root of its own that holds only that
# folder, so a file can include only its own folder and the folders of the libraries it links: an
# include that points upwards fails to compile.

# fv_host_headers(<target>): gives <target> the include root of the calling folder.
function(fv_host_headers target)
  file(RELATIVE_PATH folder "${FV_HOST_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(root "${CMAKE_BINARY_DIR}/include/${target}")
  get_filename_component(parent "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(NOT IS_SYMLINK "${root}/${folder}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${folder}" SYMBOLIC)
  endif()
  # The layer checks of tests/host/layers go through every library recorded here.
  set_property(GLOBAL APPEND PROPERTY FV_HOST_LIBRARIES "${folder}=${target}")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()

# fv_host_library(<target> [USES <libraries>...]): a static library of the calling folder's .cpp
# files that may include the headers of the libraries it USES (and of theirs).
function(fv_host_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES")
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(${target} STATIC ${sources})
  fv_host_headers(${target})
  target_link_libraries(${target} PUBLIC ${arg_USES})
endfunction()
