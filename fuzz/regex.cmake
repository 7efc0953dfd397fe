# The regular-expression engine on any pattern (and subject).
qz_add_fuzz(regex LIBS qz_regex)
target_include_directories(regex_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../tests/regex)
