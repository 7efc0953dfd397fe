# The Zorvane lexer's core over any bytes.  The editor layer is a GUI layer
# that the fuzz build leaves out, so the target compiles the lexer's own
# sources, which use no toolkit type.
qz_add_fuzz(zorvane_lex)
target_sources(zorvane_lex_fuzz PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/../editor/src/ZorvaneLexer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/../editor/src/keyword_lists.cpp)
target_include_directories(zorvane_lex_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../editor/include)
