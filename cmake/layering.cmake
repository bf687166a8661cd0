# Each library shows the targets that link it its own headers and no
# others: its include root, in the build tree, holds links to just those
# paths, under the names the sources include them by ("text/codepage.h").
# An #include of a subsystem's header then compiles only where that
# subsystem is linked, so the build keeps the layers apart.
#
# machinecode_headers(<target> <path>...): the paths (files or folders,
# relative to the project root) that <target> shows.
function(machinecode_headers target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(path IN LISTS ARGN)
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${root}/${path})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# A library of this project: mc_<name>, known to the others as mc::<name>.
#
# machinecode_library(<name> STATIC|INTERFACE <source>...). A STATIC one is
# compiled as the OBJECT library mc_<name>, which takes its sources,
# include roots and links, and archived whole by the static library that
# mc::<name> names, which the others link. libmachinecode's own archive then
# takes the objects of each library it rests on ($<TARGET_OBJECTS:mc_<name>>).
function(machinecode_library name type)
  if(type STREQUAL "STATIC")
    add_library(mc_${name} OBJECT ${ARGN})
    add_library(mc_${name}_archive STATIC)
    target_link_libraries(mc_${name}_archive PUBLIC mc_${name})
    set_target_properties(mc_${name}_archive PROPERTIES OUTPUT_NAME mc_${name})
    add_library(mc::${name} ALIAS mc_${name}_archive)
  else()
    add_library(mc_${name} ${type} ${ARGN})
    add_library(mc::${name} ALIAS mc_${name})
  endif()
endfunction()
