# A job's messages on few lines beside the same number spread over as many
# lines, into the Results window and the editor's boxes of a main window.
# Runs the stand-in tool; needs a display: its smoke run goes through the GUI
# tests' runner on the shared virtual display.
if(TARGET qz_gui AND TARGET qz_standin AND QZ_GUI_HARNESS_DIR)
  add_executable(bench_message_boxes ${CMAKE_CURRENT_LIST_DIR}/bench_message_boxes.cpp)
  target_include_directories(bench_message_boxes PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(bench_message_boxes PRIVATE qz_gui benchmark::benchmark)
  target_compile_definitions(bench_message_boxes PRIVATE QZ_STANDIN="$<TARGET_FILE:qz_standin>")
  add_dependencies(bench_message_boxes qz_standin)
  add_test(NAME bench_message_boxes_smoke
           COMMAND ${QZ_GUI_HARNESS_DIR}/gui_test.sh ${CMAKE_BINARY_DIR}/gui-display
                   ${QZ_GUI_HARNESS_DIR}/lsan.supp $<TARGET_FILE:bench_message_boxes> --benchmark_min_time=0.001)
  set_tests_properties(bench_message_boxes_smoke PROPERTIES
    LABELS "bench;gui" FIXTURES_REQUIRED gui_display ENVIRONMENT "QZ_BENCH_SMOKE=1")
endif()
