# A second instance writing the settings store, started twice at once by the
# store's test.
add_executable(qz_settings_writer ${CMAKE_CURRENT_LIST_DIR}/settings_writer.cpp)
target_link_libraries(qz_settings_writer PRIVATE qz_gui_base)
target_compile_definitions(gui_base_config_utils_test PRIVATE QZ_SETTINGS_WRITER="$<TARGET_FILE:qz_settings_writer>")
add_dependencies(gui_base_config_utils_test qz_settings_writer)
