# Each library is used through a view of the source tree: a folder in the build tree that holds
# links to the library's own headers and nothing else. A target sees the views of itself and
# of what it links, and no project folder is on any include path, so a header of a library
# that a target does not link is not found: an include against the allowed direction fails
# the build.
function(kelpra_header_view target folder)
  set(view "${PROJECT_BINARY_DIR}/views/${target}")
  file(REMOVE_RECURSE "${view}")
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE "${PROJECT_SOURCE_DIR}"
       "${PROJECT_SOURCE_DIR}/${folder}/*.h")
  foreach(header IN LISTS headers)
    get_filename_component(directory "${view}/${header}" DIRECTORY)
    file(MAKE_DIRECTORY "${directory}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${header}" "${view}/${header}" SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC "${view}")
endfunction()
