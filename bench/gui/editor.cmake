# The editor benchmarks (colouring, loading and saving; the editor notebook).
# They need a display: their smoke runs go through the GUI tests' runner on
# the shared virtual display.
foreach(bench editor_lex editor_notebook)
  set(lib qz_editor)
  if(bench STREQUAL "editor_notebook")
    set(lib qz_gui)
  endif()
  if(TARGET ${lib} AND QZ_GUI_HARNESS_DIR)
    add_executable(bench_${bench} ${CMAKE_CURRENT_LIST_DIR}/bench_${bench}.cpp)
    target_include_directories(bench_${bench} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(bench_${bench} PRIVATE ${lib} benchmark::benchmark)
    add_test(NAME bench_${bench}_smoke
             COMMAND ${QZ_GUI_HARNESS_DIR}/gui_test.sh ${CMAKE_BINARY_DIR}/gui-display
                     ${QZ_GUI_HARNESS_DIR}/lsan.supp $<TARGET_FILE:bench_${bench}> --benchmark_min_time=0.001)
    set_tests_properties(bench_${bench}_smoke PROPERTIES
      LABELS "bench;gui" FIXTURES_REQUIRED gui_display ENVIRONMENT "QZ_BENCH_SMOKE=1")
  endif()
endforeach()
