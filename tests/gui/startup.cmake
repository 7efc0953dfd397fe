# The start-up tests run the built program as a child for the usage cases.
target_compile_definitions(gui_startup_test PRIVATE QZ_PROGRAM="$<TARGET_FILE:qzgui>")
add_dependencies(gui_startup_test qzgui)
