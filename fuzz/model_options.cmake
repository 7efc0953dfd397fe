# Option values read from storage streams.
if(TARGET qz_model)
  qz_add_fuzz(model_options LIBS qz_model)
endif()
