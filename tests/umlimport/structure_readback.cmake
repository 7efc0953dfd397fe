# Generated files read back with the editor's Zorvane lexer: a program of
# its own, the only one of the importer's tests that links the editor.
if(TARGET qz_editor)
  qz_add_test(umlimport_structure_readback_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/umlimport/structure_readback.cpp
              LIBS qz_umlimport qz_editor LABELS umlimport)
endif()
