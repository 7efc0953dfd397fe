# Tool output into the Results window of the main window (a flood of a
# compiler run, a job's messages in ten open files, and tens of messages on
# each of a few lines followed by a second job) beside a bare text control.  Runs the stand-in tool; needs a display: its smoke run goes
# through the GUI tests' runner on the shared virtual display.
if(TARGET qz_gui AND TARGET qz_standin AND QZ_GUI_HARNESS_DIR)
  add_executable(bench_results_window ${CMAKE_CURRENT_LIST_DIR}/bench_results_window.cpp)
  target_include_directories(bench_results_window PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                             ${CMAKE_SOURCE_DIR}/tests/gui)
  target_link_libraries(bench_results_window PRIVATE qz_gui benchmark::benchmark)
  target_compile_definitions(bench_results_window PRIVATE QZ_STANDIN="$<TARGET_FILE:qz_standin>")
  add_dependencies(bench_results_window qz_standin)
  add_test(NAME bench_results_window_smoke
           COMMAND ${QZ_GUI_HARNESS_DIR}/gui_test.sh ${CMAKE_BINARY_DIR}/gui-display
                   ${QZ_GUI_HARNESS_DIR}/lsan.supp $<TARGET_FILE:bench_results_window> --benchmark_min_time=0.001)
  set_tests_properties(bench_results_window_smoke PROPERTIES
    LABELS "bench;gui" FIXTURES_REQUIRED gui_display ENVIRONMENT "QZ_BENCH_SMOKE=1")
endif()
