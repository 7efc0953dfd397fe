# Project files read from memory.
if(TARGET qz_model)
  qz_add_fuzz(project_load LIBS qz_model)
endif()
