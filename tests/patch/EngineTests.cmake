# Tests of the patch engine: containers, delta patcher, patch application.
qm_add_test(patch_container_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PackagePathTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ZipPackageTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LzmaContainerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MarkerContainerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DeltaPatcherTest.cpp
  LIBS qm_patch_publish)
qm_add_test(patch_engine_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PatchEngineTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PatchFixture.cpp
  LIBS qm_patch_publish)
qm_add_test(patch_publish_e2e_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PublishEndToEndTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PatchFixture.cpp
  LIBS qm_patch_publish)
add_dependencies(patch_publish_e2e_tests qmpublish)
