# The job tests run the stand-in tool as compiler/verifier and preprocessor.
if(TARGET gui_jobs_test)
  target_compile_definitions(gui_jobs_test PRIVATE QZ_STANDIN="$<TARGET_FILE:qz_standin>")
  add_dependencies(gui_jobs_test qz_standin)
endif()
