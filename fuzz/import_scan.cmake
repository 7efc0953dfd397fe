# The import and include scanner's byte-level part, which uses no toolkit
# type: the target compiles its source on its own (the fuzz build leaves the
# editor layer out).
qz_add_fuzz(import_scan)
target_sources(import_scan_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../editor/src/ImportScanner.cpp)
target_include_directories(import_scan_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../editor/include)
