# Tool output assembled into Results window lines and message records.  The
# line code has no toolkit dependency and is compiled in from the GUI layer.
if(TARGET qz_model)
  qz_add_fuzz(output_lines LIBS qz_model)
  target_sources(output_lines_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../gui/src/OutputLines.cpp)
  target_include_directories(output_lines_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../gui/include)
endif()
