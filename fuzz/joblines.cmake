# Locations in tool output lines.
if(TARGET qz_model)
  qz_add_fuzz(joblines LIBS qz_model)
endif()
