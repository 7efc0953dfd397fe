# The Zorvane lexer's core over any bytes.  The editor layer is a GUI layer
# that the fuzz build leaves out, so the target compiles the lexer's own
# sources, which use no toolkit type, with the table of the language's words
# that the lexer shares with the UML importer.
qz_add_fuzz(zorvane_lex)
target_sources(zorvane_lex_fuzz PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/../editor/src/ZorvaneLexer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/../editor/src/keyword_lists.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/../umlimport/src/zorvane_words_table.cpp)
target_include_directories(zorvane_lex_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../editor/include
                           ${CMAKE_CURRENT_SOURCE_DIR}/../umlimport/include)
