# QM_SANITIZE: the sanitizers every target is built with, "address,undefined" or "thread"
# (empty: none). scripts/sanitize.sh builds and runs the suite with both in folders of their own.
set(QM_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, address,undefined or thread")

if(NOT QM_SANITIZE)
  return()
endif()
string(REPLACE "," ";" qm_sanitizers "${QM_SANITIZE}")
foreach(sanitizer IN LISTS qm_sanitizers)
  if(NOT sanitizer MATCHES "^(address|undefined|thread)$")
    message(FATAL_ERROR "QM_SANITIZE: unknown sanitizer '${sanitizer}' (address, undefined, thread)")
  endif()
endforeach()
if("thread" IN_LIST qm_sanitizers AND "address" IN_LIST qm_sanitizers)
  message(FATAL_ERROR "QM_SANITIZE: thread and address cannot be combined in one build")
endif()

# Frame pointers keep the reports' stacks complete in optimised code; a finding of the undefined
# behaviour sanitizer stops the program like any other, so that no test passes over one.
add_compile_options(-fsanitize=${QM_SANITIZE} -fno-omit-frame-pointer)
add_link_options(-fsanitize=${QM_SANITIZE})
if("undefined" IN_LIST qm_sanitizers)
  add_compile_options(-fno-sanitize-recover=all)
  add_link_options(-fno-sanitize-recover=all)
endif()
# GCC 12 reports libstdc++'s own std::regex as maybe uninitialised once the code is instrumented
# (GCC bug 105562); the normal build keeps the warning.
add_compile_options(-Wno-maybe-uninitialized)
message(STATUS "Sanitizers: ${QM_SANITIZE}")
