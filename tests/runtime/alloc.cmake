# The allocator's own tests run once more, as a whole, against the pooled
# runtime (`make test-pool`).  That program keeps GoogleTest's own main: the
# runtime's start-up holds pooled blocks for good, and the tests count the
# pooled bytes in use from zero.  A build that passes every request to the
# system heap runs no pooled test, so it does not build the program either.
if(NOT QZ_ALLOC_PASSTHROUGH)
  add_executable(runtime_alloc_pool_test ${CMAKE_CURRENT_SOURCE_DIR}/runtime/alloc_test.cpp)
  target_link_libraries(runtime_alloc_pool_test PRIVATE qz_testsupport qz_runtime GTest::gtest GTest::gtest_main)
  qz_pooled_test(runtime_alloc_pool_test)
endif()
