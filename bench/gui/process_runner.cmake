# A tool's output through the job runner into message lines beside a shell
# pipe into cat; the stand-in tool prints one of the outputs.  Needs no display.
if(TARGET qz_gui AND TARGET qz_standin)
  add_executable(bench_process_runner ${CMAKE_CURRENT_LIST_DIR}/bench_process_runner.cpp)
  target_include_directories(bench_process_runner PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(bench_process_runner PRIVATE qz_gui benchmark::benchmark)
  target_compile_definitions(bench_process_runner PRIVATE QZ_STANDIN="$<TARGET_FILE:qz_standin>")
  add_dependencies(bench_process_runner qz_standin)
  add_test(NAME bench_process_runner_smoke COMMAND bench_process_runner --benchmark_min_time=0.001)
  set_tests_properties(bench_process_runner_smoke PROPERTIES LABELS bench ENVIRONMENT "QZ_BENCH_SMOKE=1")
endif()
