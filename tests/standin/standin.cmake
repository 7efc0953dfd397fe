# The suite's stand-in compiler/verifier (qz_standin) and its own test.  Other
# test programs run it as their tool through $<TARGET_FILE:qz_standin>.
add_executable(qz_standin ${CMAKE_CURRENT_LIST_DIR}/standin.cpp)

add_executable(standin_test ${CMAKE_CURRENT_LIST_DIR}/standin_test.cpp)
target_link_libraries(standin_test PRIVATE GTest::gtest_main)
target_compile_definitions(standin_test PRIVATE QZ_STANDIN="$<TARGET_FILE:qz_standin>")
add_dependencies(standin_test qz_standin)
gtest_discover_tests(standin_test
  PROPERTIES LABELS standin ENVIRONMENT "LANG=C.UTF-8"
  DISCOVERY_TIMEOUT 60)

# The editor stand-in of the external editor commands' tests: it writes the
# arguments it receives to a file.  It is started hundreds of times, and a
# sanitizer's start-up would cost more than its whole run.
add_executable(qz_argdump ${CMAKE_CURRENT_LIST_DIR}/argdump.cpp)
target_compile_options(qz_argdump PRIVATE -fno-sanitize=all)
target_link_options(qz_argdump PRIVATE -fno-sanitize=all)
