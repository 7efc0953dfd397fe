# The entry tests run a probe program linked with the real process entry.
add_executable(oslib_main_probe ${CMAKE_CURRENT_SOURCE_DIR}/oslib/main_probe.cpp)
target_link_libraries(oslib_main_probe PRIVATE qz_entry qz_oslib)
target_compile_definitions(oslib_entry_test PRIVATE QZ_MAIN_PROBE="$<TARGET_FILE:oslib_main_probe>")
add_dependencies(oslib_entry_test oslib_main_probe)
