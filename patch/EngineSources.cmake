# Patch engine: zip packages, LZMA and marker containers, the delta patcher and patch application.
# Included from patch/CMakeLists.txt after the qm_patch library is defined.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

target_sources(qm_patch PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PackagePath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZipPackage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LzmaContainer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MarkerContainer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RvPatcher_xdelta.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RvPatchUser.cpp)
# The engine tells the window about a missing delta tool through the Qt-free message box entry.
target_link_libraries(qm_patch PUBLIC qm_launcher_app qm_platform qm_build_config qm_message_box_hook
  PkgConfig::ZZIP PkgConfig::LZMA)

# The publishing side of the formats (zip writing, LZMA containers), for the publisher tool,
# tests and benches; the launcher does not link it.
add_library(qm_patch_publish STATIC
  ${CMAKE_CURRENT_LIST_DIR}/LzmaContainerWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZipPackageWriter.cpp)
target_link_libraries(qm_patch_publish PUBLIC qm_patch PkgConfig::LIBZIP PkgConfig::LZMA ZLIB::ZLIB)
target_sources(qm_patch_publish PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PublishFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PublishPayload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PatchStepBuilder.cpp)
