# One CMake library per folder of the layout, and its place among the layers.
#
#   pc_unit(<target> [FILES <file>...] [PUBLIC <target>...] [PRIVATE <target>...])
#
# builds the .cpp files of the calling folder (or only FILES, relative to it) into a static
# library and exposes the folder's headers (or the .h among FILES) to whoever links it, and
# only to them: each unit's headers are linked one by one into
# ${CMAKE_BINARY_DIR}/layers/<target>/<path from the top>/, and that folder is the unit's
# include path. So `#include "pc/bios/bios.h"` compiles only in a unit that links pc_bios
# (directly, or through a unit whose own headers expose pc_bios and link it PUBLIC); an
# include against the layers fails the build with "No such file or directory".
#
# Link the layers below PRIVATE; PUBLIC only where one of the unit's own headers includes
# the lower unit's headers. Tests under tests/<unit>/ are picked up by pc_tests by
# themselves; it links every unit.

function(pc_unit target)
  cmake_parse_arguments(PARSE_ARGV 1 UNIT "" "" "FILES;PUBLIC;PRIVATE")
  if(UNIT_FILES)
    list(TRANSFORM UNIT_FILES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
    set(files ${UNIT_FILES})
  else()
    file(GLOB files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp"
         "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  endif()
  set(sources ${files})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  set(headers ${files})
  list(FILTER headers INCLUDE REGEX "\\.h$")

  set(layer "${CMAKE_BINARY_DIR}/layers/${target}")
  file(REMOVE_RECURSE "${layer}")
  foreach(header IN LISTS headers)
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${header}")
    get_filename_component(folder "${layer}/${relative}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(CREATE_LINK "${header}" "${layer}/${relative}" SYMBOLIC)
  endforeach()

  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC "${layer}")
    target_link_libraries(${target} PUBLIC ${UNIT_PUBLIC} PRIVATE ${UNIT_PRIVATE})
  else()
    add_library(${target} INTERFACE ${headers})
    target_include_directories(${target} INTERFACE "${layer}")
    target_link_libraries(${target} INTERFACE ${UNIT_PUBLIC} ${UNIT_PRIVATE})
  endif()
  set_property(GLOBAL APPEND PROPERTY PC_UNITS ${target})
endfunction()

# A folder with its own CMakeLists.txt, added only once it exists: the units that are still
# being written drop theirs in and are built from then on.
function(pc_add_unit_folder folder)
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt")
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
    add_subdirectory(${folder} "${PROJECT_BINARY_DIR}/units/${relative}")
  endif()
endfunction()

# pc_linked_libraries(<target> <out-var>): the static libraries built here that <target>
# links, directly or through others (imported libraries and generator expressions left out).
function(pc_linked_libraries target out)
  set(pending ${target})
  set(found)
  while(pending)
    list(POP_FRONT pending current)
    get_target_property(type ${current} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${current} LINK_LIBRARIES)
    endif()
    foreach(link IN LISTS links)
      if(NOT TARGET ${link} OR link IN_LIST found)
        continue()
      endif()
      get_target_property(imported ${link} IMPORTED)
      if(imported)
        continue()
      endif()
      list(APPEND found ${link})
      list(APPEND pending ${link})
    endforeach()
  endwhile()
  set(kept)
  foreach(link IN LISTS found)
    get_target_property(type ${link} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND kept ${link})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()
