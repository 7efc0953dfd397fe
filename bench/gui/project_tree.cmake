# Reading a large project into the project tree, and the program's start-up
# to its first paint.  Both need a display: their smoke runs go through the
# GUI tests' runner on the shared virtual display.
if(TARGET qz_gui AND QZ_GUI_HARNESS_DIR)
  foreach(name bench_project_tree bench_gui_startup)
    add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE qz_gui benchmark::benchmark)
    add_test(NAME ${name}_smoke
             COMMAND ${QZ_GUI_HARNESS_DIR}/gui_test.sh ${CMAKE_BINARY_DIR}/gui-display
                     ${QZ_GUI_HARNESS_DIR}/lsan.supp $<TARGET_FILE:${name}> --benchmark_min_time=0.001)
    set_tests_properties(${name}_smoke PROPERTIES
      LABELS "bench;gui" FIXTURES_REQUIRED gui_display ENVIRONMENT "QZ_BENCH_SMOKE=1")
  endforeach()
endif()
