# The benchmark of the modeless notice.  It needs a display: its smoke run
# goes through the GUI tests' runner on their shared virtual display.
if(TARGET qz_dialogs AND QZ_GUI_HARNESS_DIR)
  add_executable(bench_notice ${CMAKE_CURRENT_LIST_DIR}/bench_notice.cpp)
  target_include_directories(bench_notice PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(bench_notice PRIVATE qz_dialogs benchmark::benchmark)
  add_test(NAME bench_notice_smoke
           COMMAND ${QZ_GUI_HARNESS_DIR}/gui_test.sh ${CMAKE_BINARY_DIR}/gui-display
                   ${QZ_GUI_HARNESS_DIR}/lsan.supp $<TARGET_FILE:bench_notice> --benchmark_min_time=0.001)
  set_tests_properties(bench_notice_smoke PROPERTIES
    LABELS "bench;gui" FIXTURES_REQUIRED gui_display ENVIRONMENT "QZ_BENCH_SMOKE=1")
endif()
