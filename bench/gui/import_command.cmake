# Import UML through the main window's command on a model of 200 classes,
# beside generating the same files directly.  Needs a display: its smoke run
# goes through the GUI tests' runner on their shared virtual display.
if(TARGET qz_gui AND QZ_GUI_HARNESS_DIR)
  add_executable(bench_import_command ${CMAKE_CURRENT_LIST_DIR}/bench_import_command.cpp)
  target_include_directories(bench_import_command PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(bench_import_command PRIVATE qz_gui benchmark::benchmark)
  add_test(NAME bench_import_command_smoke
           COMMAND ${QZ_GUI_HARNESS_DIR}/gui_test.sh ${CMAKE_BINARY_DIR}/gui-display
                   ${QZ_GUI_HARNESS_DIR}/lsan.supp $<TARGET_FILE:bench_import_command> --benchmark_min_time=0.001)
  set_tests_properties(bench_import_command_smoke PROPERTIES
    LABELS "bench;gui" FIXTURES_REQUIRED gui_display ENVIRONMENT "QZ_BENCH_SMOKE=1")
endif()
