# The runner and output tests start the stand-in tool.
foreach(test gui_process_runner_test gui_output_lines_test gui_results_window_test)
  if(TARGET ${test})
    target_compile_definitions(${test} PRIVATE QZ_STANDIN="$<TARGET_FILE:qz_standin>")
    add_dependencies(${test} qz_standin)
  endif()
endforeach()
