# "List all" in files beside a bare editing control's search loop.  It needs
# a display: its smoke run goes through the GUI tests' runner.
if(TARGET qz_gui AND QZ_GUI_HARNESS_DIR)
  add_executable(bench_editor_find_all ${CMAKE_CURRENT_LIST_DIR}/bench_editor_find_all.cpp)
  target_include_directories(bench_editor_find_all PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(bench_editor_find_all PRIVATE qz_gui benchmark::benchmark)
  add_test(NAME bench_editor_find_all_smoke
           COMMAND ${QZ_GUI_HARNESS_DIR}/gui_test.sh ${CMAKE_BINARY_DIR}/gui-display
                   ${QZ_GUI_HARNESS_DIR}/lsan.supp $<TARGET_FILE:bench_editor_find_all> --benchmark_min_time=0.001)
  set_tests_properties(bench_editor_find_all_smoke PROPERTIES
    LABELS "bench;gui" FIXTURES_REQUIRED gui_display ENVIRONMENT "QZ_BENCH_SMOKE=1")
endif()
