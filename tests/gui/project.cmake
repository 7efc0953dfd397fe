# The project tests start the stand-in tool as a running job.
foreach(test gui_frame_project_test)
  if(TARGET ${test})
    target_compile_definitions(${test} PRIVATE QZ_STANDIN="$<TARGET_FILE:qz_standin>")
    add_dependencies(${test} qz_standin)
  endif()
endforeach()
