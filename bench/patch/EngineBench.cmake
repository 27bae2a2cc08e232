# Applying a patch step with the engine against command-line tools.
add_executable(bench_patch_apply ${CMAKE_CURRENT_LIST_DIR}/PatchApplyBench.cpp)
target_link_libraries(bench_patch_apply PRIVATE qm_patch_publish)
set_target_properties(bench_patch_apply PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_dependencies(bench bench_patch_apply)
