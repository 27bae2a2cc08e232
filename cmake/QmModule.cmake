# Layers the compiler enforces. Every library owns one folder of the tree, and the folder is
# reachable for #include only through the library: the library's include root
# (build/include/<target>) holds a single link, <folder> -> the source folder, and the root is
# handed on to whoever links the library. A file can therefore include "patch/IniReader.h" only
# when its target links qm_patch (directly or through a library that does): an include against the
# layers fails to compile instead of holding by habit.

# qm_module_folder(TARGET FOLDER [PRIVATE]): TARGET owns FOLDER (relative to the source root).
# PRIVATE for programs, whose folders nobody else includes.
function(qm_module_folder target folder)
  set(scope PUBLIC)
  if(ARGN STREQUAL "PRIVATE")
    set(scope PRIVATE)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()
